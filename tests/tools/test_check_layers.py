"""The include-graph check: the tree passes, and each kind of crossing is named."""
import os
import subprocess
import sys
import tempfile
import unittest

ROOT = os.path.join(os.path.dirname(__file__), "..", "..")
CHECK = os.path.join(ROOT, "tools", "check_layers.py")


class CheckLayersTest(unittest.TestCase):
    def run_check(self, root):
        return subprocess.run([sys.executable, CHECK, root], capture_output=True, text=True)

    def test_the_tree_has_no_crossing(self):
        result = self.run_check(ROOT)
        self.assertEqual(result.stdout, "")
        self.assertEqual(result.returncode, 0)

    def test_each_crossing_is_named(self):
        cases = [
            # (files of a small tree, the line the check must print; None: allowed)
            ({"catalog/access/A.h": "platform/P.h", "service/s/S.cpp": "catalog/access/A.h"}, None),
            ({"catalog/access/A.h": "service/s/S.h"},
             "catalog/access/A.h includes service/s/S.h: catalog lies below service"),
            ({"frame/F.h": "Db/Tbl/x.h", "platform/P.h": "Db/Tbl/x.h"},
             "platform/P.h includes Db/Tbl/x.h: platform lies below catalog"),
            ({"keys/K.cpp": "service/s/S.h", "service/s/S.cpp": "keys/K.h"},
             "keys and service include each other: keys/K.cpp includes service/s/S.h; "
             "service/s/S.cpp includes keys/K.h"),
            ({"service/s/S.cpp": "catalog/bodies/B.h"},
             "service/s/S.cpp includes catalog/bodies/B.h, a private header of the catalogue's bodies"),
            ({"catalog/access/A.cpp": "catalog/bodies/B.h"},
             "catalog/access/A.cpp includes catalog/bodies/B.h, a private header of the catalogue's bodies"),
        ]
        for files, expected in cases:
            with tempfile.TemporaryDirectory() as root:
                for path, included in files.items():
                    os.makedirs(os.path.dirname(os.path.join(root, path)), exist_ok=True)
                    with open(os.path.join(root, path), "w") as source:
                        source.write(f'#pragma once\n#include "{included}"\n')
                result = self.run_check(root)
                self.assertEqual(result.stdout, expected + "\n" if expected else "", files)
                self.assertEqual(result.returncode, 1 if expected else 0, files)


if __name__ == "__main__":
    unittest.main()
