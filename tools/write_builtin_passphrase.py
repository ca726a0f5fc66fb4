#!/usr/bin/env python3
"""Creates the key files of the two built-in pass-phrases (mode 0600, never
over an existing file). The first protects built-in master keys and the
default form of clients' RSA private keys, and every key text the catalogue
keeps is wrapped under a key derived from it; the second the form of a client's
private key that synthetic-full jobs open; every server and client of a
deployment must hold the same texts, so the values below are the ones the
clients are shipped with.

    tools/write_builtin_passphrase.py [path [synthetic-full path]]

The paths default to the settings the library reads: Security/BUILTIN_PASSPHRASE_FILE,
else builtin-passphrase.key in the data folder ($HOME/.local/share/archmgr,
/var/lib/archmgr without a home folder), and Security/SYNTHFULL_PASSPHRASE_FILE,
else synthfull-passphrase.key beside the first file.
"""
import os
import sys

PASSPHRASE = ("e1f0a9b8c7d6e5f4a3b2c1d0e9f8a7b6c5d4e3f2a1b0c9d8e7a6f5b4c3d2e1f0"
              "b9a8d7c6f5e4b3a2d1c0f9e8b7a6d5c4f3e2b1a0d8c9f7e6b5a4")
SYNTHFULL_PASSPHRASE = ("5a4b3c2d1e0f5a4b3c2d1e0f6a7b8c9e0d1f6a7b8c9e0d1f2a3b4c5d6e7f2a3b4c5d6e7f"
                        "8a9b0c1d2e3f8a9b0c1d2e3f4a5b6c7d8e9f4a5b6c7d")


def default_path():
    home = os.environ.get("HOME")
    folder = os.path.join(home, ".local/share/archmgr") if home else "/var/lib/archmgr"
    return os.path.join(folder, "builtin-passphrase.key")


def write_key_file(path, text):
    os.makedirs(os.path.dirname(os.path.abspath(path)), mode=0o700, exist_ok=True)
    try:
        fd = os.open(path, os.O_WRONLY | os.O_CREAT | os.O_EXCL | os.O_NOFOLLOW, 0o600)
    except FileExistsError:
        print(f"{path} exists already; left as it is", file=sys.stderr)
        return 1
    try:
        os.write(fd, text.encode())
        os.fsync(fd)
    except OSError:
        os.close(fd)
        os.unlink(path)
        raise
    os.close(fd)
    print(f"wrote {path}")
    return 0


def main():
    path = sys.argv[1] if len(sys.argv) > 1 else default_path()
    synthfull_path = (sys.argv[2] if len(sys.argv) > 2
                      else os.path.join(os.path.dirname(os.path.abspath(path)), "synthfull-passphrase.key"))
    first = write_key_file(path, PASSPHRASE)
    second = write_key_file(synthfull_path, SYNTHFULL_PASSPHRASE)
    return first or second


if __name__ == "__main__":
    sys.exit(main())
