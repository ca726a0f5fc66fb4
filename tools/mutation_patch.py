"""Patching a source file in place for the C++ pass of tools/mutate, with the
file put back on every path.

One pass patches a tree at a time (a lock file beside the build folders). The
original is copied into the pass's folder and named in a journal before the
file is changed; the file is put back when the patch ends, by an exception,
by Ctrl-C or by SIGTERM or SIGHUP (turned into an exception here). A pass
killed outright leaves the journal, and the next pass puts the file back
before anything else.
"""
import contextlib
import fcntl
import json
import os
import shutil
import signal


class Stopped(Exception):
    """SIGTERM or SIGHUP arrived."""


def _stop(signum, frame):
    raise Stopped(signal.Signals(signum).name)


class Patcher:
    def __init__(self, root, work, lock_path):
        self.root = root
        self.journal = os.path.join(work, "patched.json")
        self.saved = os.path.join(work, "original")
        os.makedirs(work, exist_ok=True)
        os.makedirs(os.path.dirname(lock_path), exist_ok=True)
        self.lock = open(lock_path, "w")
        try:
            fcntl.flock(self.lock, fcntl.LOCK_EX | fcntl.LOCK_NB)
        except BlockingIOError:
            self.lock.close()
            raise SystemExit(f"mutate: another pass patches this tree ({lock_path} is held)")
        self.recover()
        for signum in (signal.SIGTERM, signal.SIGHUP):
            signal.signal(signum, _stop)

    def recover(self):
        """Puts back a file that a pass killed outright left patched."""
        if os.path.exists(self.journal):
            with open(self.journal) as f:
                path = json.load(f)["file"]
            print(f"mutate: putting back {path}, left patched by a pass that was killed", flush=True)
            self.put_back(path)

    def put_back(self, path):
        # A copy, not a rename: a fresh time stamp makes the next build compile the file again.
        shutil.copyfile(self.saved, os.path.join(self.root, path))
        os.remove(self.journal)

    @contextlib.contextmanager
    def patched(self, path, content):
        """The file at path (from the root) holds content inside the block."""
        shutil.copyfile(os.path.join(self.root, path), self.saved)
        with open(self.journal, "w") as f:
            json.dump({"file": path}, f)
        try:
            with open(os.path.join(self.root, path), "w") as f:
                f.write(content)
            yield
        finally:
            self.put_back(path)
