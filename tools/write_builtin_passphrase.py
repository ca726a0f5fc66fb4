#!/usr/bin/env python3
"""Creates the key file of the built-in pass-phrase (mode 0600, never over an
existing file). The pass-phrase protects built-in master keys and the default
form of RSA private keys; every server and client of a deployment must hold
the same text, so the value below is the one the clients are shipped with.

    tools/write_builtin_passphrase.py [path]

The path defaults to the setting the library reads: Security/BUILTIN_PASSPHRASE_FILE,
else builtin-passphrase.key in the data folder ($HOME/.local/share/archmgr,
/var/lib/archmgr without a home folder).
"""
import os
import sys

PASSPHRASE = ("e1f0a9b8c7d6e5f4a3b2c1d0e9f8a7b6c5d4e3f2a1b0c9d8e7a6f5b4c3d2e1f0"
              "b9a8d7c6f5e4b3a2d1c0f9e8b7a6d5c4f3e2b1a0d8c9f7e6b5a4")


def default_path():
    home = os.environ.get("HOME")
    folder = os.path.join(home, ".local/share/archmgr") if home else "/var/lib/archmgr"
    return os.path.join(folder, "builtin-passphrase.key")


def main():
    path = sys.argv[1] if len(sys.argv) > 1 else default_path()
    os.makedirs(os.path.dirname(os.path.abspath(path)), mode=0o700, exist_ok=True)
    try:
        fd = os.open(path, os.O_WRONLY | os.O_CREAT | os.O_EXCL | os.O_NOFOLLOW, 0o600)
    except FileExistsError:
        print(f"{path} exists already; left as it is", file=sys.stderr)
        return 1
    try:
        os.write(fd, PASSPHRASE.encode())
        os.fsync(fd)
    except OSError:
        os.close(fd)
        os.unlink(path)
        raise
    os.close(fd)
    print(f"wrote {path}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
