"""The shared-values check: the tree passes, and a second definition is named."""
import os
import subprocess
import sys
import tempfile
import unittest

ROOT = os.path.join(os.path.dirname(__file__), "..", "..")
CHECK = os.path.join(ROOT, "tools", "check_values.py")


class CheckValuesTest(unittest.TestCase):
    def run_check(self, root):
        return subprocess.run([sys.executable, CHECK, root], capture_output=True, text=True)

    def test_the_tree_defines_each_shared_value_once(self):
        result = self.run_check(ROOT)
        self.assertEqual(result.stdout, "")
        self.assertEqual(result.returncode, 0)

    def test_a_second_definition_is_named(self):
        cases = [
            # (file, its line, what the check prints; None: allowed)
            ("platform/base/LocalDeployment.h", "constexpr int kLocalDeployment = 2;", None),
            ("frame/records/Status.h", "constexpr int kStatusFailed = 2;", None),
            ("cloud/Tarnel.cpp", "constexpr int kMaxRetryableFailures = 2;", None),
            ("catalog/bodies/B.cpp", "constexpr long long kLocalDeployment = 2;",
             "catalog/bodies/B.cpp:1: the local deployment id is defined again "
             "(constexpr long long kLocalDeployment = 2;); its home is platform/base/LocalDeployment.h"),
            ("keys/K.h", "    static constexpr uint32_t kQuadrelOfJob = 2;",
             "keys/K.h:1: the local deployment id is defined again "
             "(static constexpr uint32_t kQuadrelOfJob = 2;); its home is platform/base/LocalDeployment.h"),
            ("service/s/S.cpp", "constexpr int kReadFailed = 2;",
             "service/s/S.cpp:1: status 2 is defined again (constexpr int kReadFailed = 2;); "
             "its home is frame/records/Status.h"),
            ("catalog/values/ArchFileCopyFlags.h", "constexpr int kAgedCopyFlag = 0x100;", None),
            # the aged bit of a job's data statistics is another column's
            ("catalog/bodies/B.cpp", "constexpr long long kAged = 256;", None),
            ("service/s/S.cpp", "constexpr uint64_t kAgedCopyBit = 0x100;",
             "service/s/S.cpp:1: the aged archive file copy flag is defined again "
             "(constexpr uint64_t kAgedCopyBit = 0x100;); its home is catalog/values/ArchFileCopyFlags.h"),
            ("retention/R.cpp", "constexpr int kDedupStore = 0x40000;",
             "retention/R.cpp:1: the dedup copy flag is defined again "
             "(constexpr int kDedupStore = 0x40000;); its home is catalog/values/CopyFlags.h"),
            ("chunkhandlers/C.h", "    static constexpr int kHandOutLockError = 102;",
             "chunkhandlers/C.h:1: a chunk handler value is defined again "
             "(static constexpr int kHandOutLockError = 102;); its home is chunkhandlers/ChunkHandlerValues.h"),
        ]
        for path, line, expected in cases:
            with tempfile.TemporaryDirectory() as root:
                os.makedirs(os.path.dirname(os.path.join(root, path)))
                with open(os.path.join(root, path), "w") as source:
                    source.write(line + "\n")
                result = self.run_check(root)
                self.assertEqual(result.stdout, expected + "\n" if expected else "", path)
                self.assertEqual(result.returncode, 1 if expected else 0, path)


if __name__ == "__main__":
    unittest.main()
