"""The shared-values check: the tree passes, and a second definition or a bare\nspelling of a shared value is named, and so is an id cut to 32 bits."""
import os
import subprocess
import sys
import tempfile
import unittest

ROOT = os.path.join(os.path.dirname(__file__), "..", "..")
CHECK = os.path.join(ROOT, "tools", "check_values.py")
ID_CUT = ("an id cut to 32 bits ({line}); write amhx::column32 or columns32 (catalog/access/CatalogReads.h): "
          "an id too wide for its column names no row")


def cut(path, line):
    """A line the check refuses as an id cut, with what it says of it."""
    return (path, line, f"{path}:1: " + ID_CUT.format(line=line))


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
             "(static constexpr int kHandOutLockError = 102;); its home is chunkhandlers/base/ChunkHandlerValues.h"),
            ("service/masterkeys/M.cpp", "constexpr int kStatusCatalogue = 2;",
             "service/masterkeys/M.cpp:1: status 2 is defined again (constexpr int kStatusCatalogue = 2;); "
             "its home is frame/records/Status.h"),
            ("service/s/S.cpp", "        return 2;",
             "service/s/S.cpp:1: a bare return 2 (return 2;); "
             "write kStatusFailed (frame/records/Status.h) or a constant named for what 2 means"),
            ("catalog/access/OwnTransaction.h", "        return 2;", None),
            ("service/s/S.cpp", "        return 20;", None),
            ("service/chunks/C.cpp", "constexpr int kStatusNoHostName = 33;",
             "service/chunks/C.cpp:1: a shared status is defined again (constexpr int kStatusNoHostName = 33;); "
             "its home is frame/records/Status.h"),
            ("keys/K.cpp", "constexpr int kOutOfMemory = 0x1000000A;",
             "keys/K.cpp:1: a shared status is defined again (constexpr int kOutOfMemory = 0x1000000A;); "
             "its home is frame/records/Status.h"),
            ("keys/P.h", "    static constexpr int kStatusRevokeFailed = 180;",
             "keys/P.h:1: the key providers' revoke status is defined again "
             "(static constexpr int kStatusRevokeFailed = 180;); its home is keys/providers/KeyProvider.h"),
            ("service/masterkeys/C.cpp", "constexpr int kNoKeyProvider = 184;",
             "service/masterkeys/C.cpp:1: a master-key status is defined again (constexpr int kNoKeyProvider = 184;); "
             "its home is service/masterkeys/RsaPairTexts.h"),
            ("retention/P.cpp", "constexpr int kNoRow = -2;",
             "retention/P.cpp:1: a picker's pass or look-up status is defined again (constexpr int kNoRow = -2;); "
             "its home is retention/picker/PickerProperty.h"),
            ("chunkhandlers/C.cpp", "constexpr int kDetailLevel = 5;",
             "chunkhandlers/C.cpp:1: a debug level is defined again (constexpr int kDetailLevel = 5;); "
             "its home is platform/log/DebugLevels.h"),
            ("chunkhandlers/L.cpp", "constexpr int kLockLogLevel = 99;", None),
            ("service/s/S.cpp", '    log().DebugJobLvl(kTag, 3, jobId, "text");',
             'service/s/S.cpp:1: a debug level written as a number (log().DebugJobLvl(kTag, 3, jobId, "text");); '
             "write a level of platform/log/DebugLevels.h"),
            ("service/s/S.cpp", '    log().DebugJobLvl(kTag, kDebugDetail, jobId, "text");', None),
            ("keys/K.cpp", "constexpr int kPendingCauseMessageType = 300;",
             "keys/K.cpp:1: a shared event id is defined again (constexpr int kPendingCauseMessageType = 300;); "
             "its home is frame/records/EventIds.h"),
            ("chunkhandlers/H.h", "    static constexpr int kSkippedAgedDataEvent = 0x0D0000B1;",
             "chunkhandlers/H.h:1: a shared event id is defined again "
             "(static constexpr int kSkippedAgedDataEvent = 0x0D0000B1;); its home is frame/records/EventIds.h"),
            ("chunkhandlers/H.h", "    static constexpr int kSkippedAgedDataEvent = amhx::kEventSkippedAgedData;",
             None),
            ("service/s/S.cpp", "constexpr int kTextSize = 2048;",
             "service/s/S.cpp:1: the size of a platform error text is defined again (constexpr int kTextSize = 2048;); "
             "its home is platform/base/ErrorTextSize.h"),
            # a procedure's answer that its body and its caller both read
            ("catalog/bodies/keys/K.cpp", "constexpr int kInvalidKeyProvider = 167;",
             "catalog/bodies/keys/K.cpp:1: a master-key pair operation or answer is defined again "
             "(constexpr int kInvalidKeyProvider = 167;); its home is catalog/values/MasterKeyPairAnswers.h"),
            ("service/chunks/T.cpp", "constexpr int kDataAgingDisabledRow = -1000;",
             "service/chunks/T.cpp:1: an extra chunk deletion's answer is defined again "
             "(constexpr int kDataAgingDisabledRow = -1000;); its home is catalog/values/ExtraChunkAnswers.h"),
            ("catalog/bodies/streams/S.cpp", "constexpr long long kBadCopy = 9;",
             "catalog/bodies/streams/S.cpp:1: the bad copy answer is defined again "
             "(constexpr long long kBadCopy = 9;); its home is catalog/values/CopyAnswers.h"),
            ("frame/records/Status.h", "constexpr int kStatusBadCopy = 9;", None),
            ("service/db2logs/M.h", "constexpr uint64_t kDB2IncludeAgedData = 0x10;",
             "service/db2logs/M.h:1: an aged-data choice bit is defined again "
             "(constexpr uint64_t kDB2IncludeAgedData = 0x10;); its home is frame/records/AgedDataFlags.h"),
            # the MySQL log list's own flag word
            ("service/listmessages/L.cpp", "constexpr uint64_t kIncludeAged = 0x2;", None),
            ("keys/providers/A.cpp", "constexpr uint32_t kErrorFailed = COxError::kErrorBit | 774;",
             "keys/providers/A.cpp:1: the platform's plain failure is defined again "
             "(constexpr uint32_t kErrorFailed = COxError::kErrorBit | 774;); its home is platform/base/COxError.h"),
            ("platform/cloudauth/L.h", "    static constexpr uint32_t kErrorFailed = COxError::kErrorFailed;", None),
            # an id cut to 32 bits would name the row of its low half
            cut("service/policyupdates/P.cpp", 'copy.setWhere("id = %d", low32(m_args.archCopyId));'),
            cut("chunkhandlers/C.cpp", "proc.setValues(static_cast<int>(jobId), 0);"),
            cut("service/datapath/D.cpp", "wait(static_cast<int>(static_cast<uint32_t>(req->jobId)));"),
            cut("keys/K.cpp", "const int copy = (int)req.copyId;"),
            cut("chunkhandlers/H.cpp", "m_archGroupId = static_cast<int>(task.getPolicyId());"),
            cut("service/s/S.cpp", "log(static_cast<int>(listed.jobs[i].jobQDId));"),
            cut("retention/R.cpp", "read((int)id);"),
            # the forms that hid cuts: int32_t, an indexed member, a cast through uint32_t
            cut("service/l/L.cpp", "job.jobId = static_cast<int32_t>(req.jobs[i].jobId);"),
            cut("service/l/L.cpp", "job.quadrelId = static_cast<std::int32_t>(req.jobs[i + 1].quadrelId);"),
            cut("service/d/D.cpp", "return static_cast<long long>(static_cast<uint32_t>(req.jobId));"),
            cut("keys/K.cpp", "list(static_cast<int>(request->archFileIds[i]));"),
            cut("keys/K.cpp", "const auto copy = (uint32_t)req.copyId;"),
            # narrowed without a cast: into a 32-bit variable declared with it, or declared 32-bit in the file
            cut("service/s/S.cpp", "const int copy = req->copyId;"),
            cut("service/s/S.cpp", "int32_t job{args.jobId};"),
            cut("service/s/S.cpp", "static uint32_t policy(m_args.archGroupIds[i]);"),
            ("service/s/S.cpp", "int job = 0;\nif (found) job = request.jobId;",
             "service/s/S.cpp:2: " + ID_CUT.format(line="if (found) job = request.jobId;")),
            ("service/s/S.cpp", "void take(int& copyId, const Req& req) {\ncopyId = req.copyId;",
             "service/s/S.cpp:2: " + ID_CUT.format(line="copyId = req.copyId;")),
            # ids checked against their columns, and values that are no ids
            ("service/s/S.cpp", "proc.setValues(amhx::column32(args->jobId).value_or(0));", None),
            ("service/s/S.cpp", "const long long job = static_cast<long long>(req->jobId);", None),
            ("service/s/S.cpp", "const int level = low32(request.backupLevel);", None),
            ("service/s/S.cpp", "const int type = static_cast<int>(req->fileType);", None),
            ("service/s/S.cpp", "if (static_cast<int>(row.isValid) == 1) return;", None),
            ("service/s/S.cpp", "const int count = static_cast<int>(req->jobIdCount);", None),
            ("service/s/S.cpp", "const int n = (int)ids.size();", None),
            ("service/s/S.cpp", "const auto count = static_cast<uint32_t>(req.jobs[i].count);", None),
            ("service/s/S.cpp", "const long long job = static_cast<long long>(static_cast<int64_t>(req->jobId));", None),
            ("chunkhandlers/V.cpp", "const int kinds = static_cast<int>(kindWord);", None),
            ("service/s/S.cpp", "const long long job = req->jobId;", None),
            ("service/s/S.cpp", "const int type = req->fileType;", None),
            ("service/s/S.cpp", "long long job = 0;\njob = request.jobId;", None),
            ("service/s/S.cpp", "const int copy = amhx::column32(req->copyId).value_or(0);", None),
            # a file listed in tools/known_id_cuts.txt keeps the cuts it had, and no more
            ("platform/clients/Subclient.cpp", "cursor.setValues(static_cast<int>(m_appId));", None),
            ("platform/clients/Subclient.cpp",
             "cursor.setValues(static_cast<int>(m_appId));\nname.setValues(static_cast<int>(m_clientId));",
             "platform/clients/Subclient.cpp:1: "
             + ID_CUT.format(line="cursor.setValues(static_cast<int>(m_appId));")
             + "\nplatform/clients/Subclient.cpp:2: "
             + ID_CUT.format(line="name.setValues(static_cast<int>(m_clientId));")),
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
