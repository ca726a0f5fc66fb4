// The sizes of archive-file copies, the archive files of a job with their
// sizes, the transferred dedup sizes of a copy and the validity mark.
#include <vector>

#include "frame/ArchiveManagerHX.h"
#include "platform/db/DBtran.h"
#include "service/afilecopyinfo/CopyInfoMsgs.h"
#include "tests/service/afilecopyinfo/CopyInfoFixture.h"

namespace {

using copyinfotest::CopyInfoTest;
using zk::db::faults::injectNext;
using zk::db::faults::Point;

// Covers four operations on archive-file copies: reading one copy's sizes, listing a job's files
// with their sizes, storing transferred dedup sizes, and marking a copy valid. The first three are
// posted as request codes and judged by their reply, the stored rows and the log. Marking is
// called directly with an argument record that may carry the caller's transaction. Across them,
// status 2 stands for a failure, and look-alike rows on other copies or in other deployments check
// that only the addressed row is read or changed.
constexpr uint64_t kCopySize = 0x0D000099;
constexpr uint64_t kLoadSizes = 0x0D000142;
constexpr uint64_t kSetDedupSize = 0x0D000146;
// Unlike the three codes above, this one is not posted: it is the code expected on the reply that
// marking sends.
constexpr uint64_t kMarkValidReply = 0x0D000046;
constexpr int kDiskIoError = 2010;

// A missing copy and a failed read give the same answer, status 2 with both sizes 0. Copy 101 of
// file 600 does hold 4096 and 8192, so the zeros in the fault case show that no stored size slips
// out.
TEST_F(CopyInfoTest, ACopySizeIsAnsweredOrFailsWithStatus2) {
    const struct {
        const char* what;
        uint64_t archFileId, copyId;
        bool fault;
        int64_t physical, logical;
        uint64_t status;
    } cases[] = {
        {"a copy", 600, 102, false, 4000, 8000, 0},
        {"no such copy", 602, 101, false, 0, 0, 2},
        {"a failed read", 600, 101, true, 0, 0, 2},
    };
    for (const auto& c : cases) {
        if (c.fault) injectNext(Point::Fetch, kDiskIoError);
        const auto reply = post<ZKA_GetAfileCopySizeResp_t>(kCopySize, ZKA_GetAfileCopySizeReq_t{2, 0, c.archFileId,
                                                                                                 c.copyId});
        EXPECT_EQ(reply.physicalSize, c.physical) << c.what;
        EXPECT_EQ(reply.logicalSize, c.logical) << c.what;
        EXPECT_EQ(reply.status, c.status) << c.what;
    }
    // Under diagnostic logging the sizes sent are named in the log.
    zk::settings::set("Hubrix", "ARCHIVE_DIAGNOSTIC_LOGGING", "1");
    ArchiveManagerHX::diagnosticLogging = -1;  // read the switch again at the next request
    post<ZKA_GetAfileCopySizeResp_t>(kCopySize, ZKA_GetAfileCopySizeReq_t{2, 0, 600, 102});
    zk::settings::set("Hubrix", "ARCHIVE_DIAGNOSTIC_LOGGING", "0");
    // The cached switch is static and outlives this test, so it is dropped again after the setting
    // is restored; otherwise later tests would go on logging.
    ArchiveManagerHX::diagnosticLogging = -1;
    EXPECT_TRUE(capture.contains(
        "archFileId [600] quadrelId [2] archCopyId [102] has physicalSize [4000] logicalSize [8000]"));
}

// The archive file in the request serves to find the policy and through it the default copy, here
// 602, policy 10 and copy 101. The files listed are then those of the requested job on that copy,
// so 602 can lead the way without being listed itself.
TEST_F(CopyInfoTest, TheSizesOfAJobAreItsValidArchiveFilesOnTheDefaultCopyOldestFirst) {
    std::vector<std::vector<uint64_t>> entries;
    post<ZKA_LoadArchFileSizesResp_t>(kLoadSizes, ZKA_LoadArchFileSizesReq_t{70, 602, 2},
                                      [&](const ZKA_LoadArchFileSizesResp_t& reply) {
                                          EXPECT_EQ(reply.status, 0u);
                                          EXPECT_EQ(reply.jobId, 70u);
                                          EXPECT_EQ(reply.quadrelId, 2u);
                                          for (uint32_t i = 0; i < reply.count; ++i) {
                                              const ArchFileInfoMsg_t& e = reply.entries[i];
                                              entries.push_back({e.archFileId, e.cTime, e.physicalSize,
                                                                 e.logicalSize});
                                          }
                                      });
    // Ordered by cTime and not by id: 601 with 900 comes before 600 with 1000.
    EXPECT_EQ(entries, (std::vector<std::vector<uint64_t>>{{601, 900, 100, 200}, {600, 1000, 4096, 8192}}))
        << "602 is not on the default copy, 604 is not valid";
}

// The reply's jobId is the job of the archive file, not the requested one: asking for job 71 with
// file 600 answers 70. It stays 0 when the archive file could not be read, and it is already
// filled in when a later step fails, as with 603 and its absent policy.
TEST_F(CopyInfoTest, LoadingSizesAnswersNothingOrAFailure) {
    const struct {
        const char* what;
        uint32_t jobId, archFileId;
        int fetchesBeforeFault;  // -1: none fails
        uint32_t status, jobOfFile;
        const char* line;
    } cases[] = {
        {"a job without archive files on the default copy", 71, 600, -1, 0, 70, nullptr},
        {"an unknown archive file", 70, 699, -1, 2, 0, "Encountered a DB error for archFileId [699] quadrelId [2]"},
        {"a policy that does not exist", 71, 603, -1, 2, 71, "Encountered a DB error for archGroupId [99]"},
        {"a failed read of the archive file", 70, 600, 0, 2, 0,
         "Encountered a DB error for archFileId [600] quadrelId [2]"},
        {"a failed read of the job's copies", 70, 600, 2, 2, 70,
         "Encountered a DB error for archFileId [600] quadrelId [2]"},
    };
    for (const auto& c : cases) {
        capture.clear();
        // The number is how many fetches succeed first. With 0 the read of the archive file fails;
        // with 2 that read is done, so the reply already names job 70 when the fault strikes.
        if (c.fetchesBeforeFault >= 0) zk::db::faults::injectAfter(Point::Fetch, c.fetchesBeforeFault, kDiskIoError);
        const auto reply = post<ZKA_LoadArchFileSizesResp_t>(kLoadSizes, ZKA_LoadArchFileSizesReq_t{c.jobId,
                                                                                                   c.archFileId, 2});
        EXPECT_EQ(reply.status, c.status) << c.what;
        EXPECT_EQ(reply.count, 0u) << c.what;
        // This reply is a byte copy taken out of the callback, so its pointer may be compared with
        // null but not followed.
        EXPECT_EQ(reply.entries, nullptr) << c.what;
        EXPECT_EQ(reply.jobId, c.jobOfFile) << c.what;
        if (c.line) {
            EXPECT_TRUE(capture.contains(c.line)) << c.what;
        }
    }
}

TEST_F(CopyInfoTest, SizesThatCannotBeSentAreLogged) {
    InProcessNetwork net("ma1");
    // The send itself fails, so no reply can be read back and the log line is the only trace. That
    // is why the request is posted by hand here and not through the fixture's helper.
    net.setFailSends(true);
    ZkSessionSend session(&net);
    ArchiveManagerHX hx(&session);
    ZKA_LoadArchFileSizesReq_t request{70, 602, 2};
    zksDatabuf buffer{sizeof request, sizeof request, 0, &request};
    hx.post(kLoadSizes, 0, &buffer);
    EXPECT_TRUE(capture.contains("Error sending response: ["));
}

TEST_F(CopyInfoTest, TheSizesAreOfTheArchiveFileInTheAskedDeployment) {
    // Archive file 600 now exists in two deployments. In deployment 2 it has job 70, cTime 1000
    // and 4096 bytes; in deployment 3 it has job 80, 1700 and 50. A lookup by id alone could mix
    // the two.
    sql("INSERT INTO archFile (id, name, quadrelId, archGroupId, appId, fileType, cTime, jobId, isValid) VALUES"
        " (600, 'f600', 3, 10, 500, 1, 1700, 80, 1);"
        "INSERT INTO archFileCopy (archFileId, quadrelId, archCopyId, isValid, physicalSize, logicalSize) VALUES"
        " (600, 3, 101, 1, 50, 60)");
    std::vector<uint64_t> entry;
    post<ZKA_LoadArchFileSizesResp_t>(kLoadSizes, ZKA_LoadArchFileSizesReq_t{80, 600, 3},
                                      [&](const ZKA_LoadArchFileSizesResp_t& reply) {
                                          EXPECT_EQ(reply.status, 0u);
                                          EXPECT_EQ(reply.jobId, 80u);
                                          EXPECT_EQ(reply.quadrelId, 3u);
                                          // Inside the callback a failed assertion leaves only the
                                          // callback. The entry then stays empty and the
                                          // comparison after the post fails as well.
                                          ASSERT_EQ(reply.count, 1u);
                                          entry = {reply.entries[0].archFileId, reply.entries[0].cTime,
                                                   reply.entries[0].physicalSize};
                                      });
    EXPECT_EQ(entry, (std::vector<uint64_t>{600, 1700, 50}));
}

TEST_F(CopyInfoTest, TransferredDedupSizesChangeOnlyAnExistingRow) {
    // The rows of the same archive file on another copy and in another
    // deployment keep their sizes.
    sql("INSERT INTO archFileCopyDedup (archFileId, quadrelId, archCopyId, SIDBStoreId, primaryObjSize)"
        " VALUES (600, 2, 101, 7, 55), (600, 2, 102, 7, 0), (600, 3, 101, 7, 0)");
    const struct {
        const char* what;
        uint32_t archFileId;
        uint32_t status;
    } cases[] = {
        {"a copy with its dedup row", 600, 0},
        {"a copy without one", 601, 1},
    };
    for (const auto& c : cases) {
        // The transferred size is above 2^32 on purpose: cut to 32 bits, 5000000000 would be
        // stored as 705032704.
        ZKA_SetTransDedupDataSizeReq_t req{70, c.archFileId, 2, 101, 0, 5000000000LL, 123};
        const auto reply = post<ZKA_SetTransDedupDataSizeResp_t>(kSetDedupSize, req);
        EXPECT_EQ(reply.status, c.status) << c.what;
    }
    EXPECT_EQ(catalog.scalar("SELECT transDataSize FROM archFileCopyDedup WHERE archFileId = 600"), 5000000000LL);
    EXPECT_EQ(catalog.scalar("SELECT savedDataSize FROM archFileCopyDedup WHERE archFileId = 600"), 123);
    // Only the two sizes in the request may change, so the object size already in the row has to
    // survive the update.
    EXPECT_EQ(catalog.scalar("SELECT primaryObjSize FROM archFileCopyDedup WHERE archFileId = 600"), 55);
    EXPECT_EQ(catalog.scalar("SELECT COUNT(*) FROM archFileCopyDedup"), 3) << "no row is made";
    // Three rows share archive file 600, and exactly one may hold new sizes, which proves that the
    // update is limited by copy and deployment too.
    EXPECT_EQ(catalog.scalar("SELECT COUNT(*) FROM archFileCopyDedup WHERE transDataSize <> 0 OR savedDataSize <> 0"),
              1);
    EXPECT_TRUE(capture.contains("No archFileCopyDedup table entry for archFileId [601] quadrelId [2] archCopyId [101]"));
}

TEST_F(CopyInfoTest, ATransferredDedupSizeThatCannotBeWrittenAnswers2) {
    // Without the table the statement itself fails, which is answered with 2, whereas an update
    // that merely finds no row is answered with 1.
    sql("DROP TABLE archFileCopyDedup");
    ZKA_SetTransDedupDataSizeReq_t req{70, 600, 2, 101, 0, 1, 1};
    EXPECT_EQ(post<ZKA_SetTransDedupDataSizeResp_t>(kSetDedupSize, req).status, 2u);
    EXPECT_TRUE(capture.contains("Encountered a DB error for archFileId [600] quadrelId [2] archCopyId [101]"));
}

// A 32-bit word from 2^31 up names the row of its signed image, the number
// its column holds (archive file -600 of job 77, job -70, copy -101 here).
TEST_F(CopyInfoTest, IdWordsFrom2To31NameTheRowsOfTheirSignedImages) {
    // The conversion wraps modulo 2^32, so -600 travels as 4294966696 and -70 as 4294967226.
    const auto word = [](int image) { return static_cast<uint32_t>(image); };
    sql("INSERT INTO archFile (id, name, quadrelId, archGroupId, appId, fileType, cTime, jobId, isValid) VALUES"
        " (-600, 'neg', 2, 10, 500, 1, 1500, 77, 1), (606, 'f606', 2, 10, 500, 1, 1600, -70, 1);"
        "INSERT INTO archFileCopy (archFileId, quadrelId, archCopyId, isValid, physicalSize, logicalSize) VALUES"
        " (606, 2, 101, 1, 5, 5);"
        "INSERT INTO archFileCopyDedup (archFileId, quadrelId, archCopyId, SIDBStoreId) VALUES"
        " (-600, 2, 101, 7), (600, 2, -101, 7)");
    // The first case finds policy 10 through file -600 and lists job 70's files 600 and 601. The
    // second finds it through file 600, whose job is 70, and lists the single file 606 of job -70.
    const struct {
        const char* name;
        ZKA_LoadArchFileSizesReq_t request;
        uint32_t jobOfFile, files;
    } loads[] = {
        {"archive file", {70, word(-600), 2}, 77, 2},
        {"job", {word(-70), 600, 2}, 70, 1},
    };
    for (const auto& c : loads) {
        const auto reply = post<ZKA_LoadArchFileSizesResp_t>(kLoadSizes, c.request);
        EXPECT_EQ(reply.status, 0u) << c.name;
        EXPECT_EQ(reply.jobId, c.jobOfFile) << c.name;
        EXPECT_EQ(reply.count, c.files) << c.name;
    }
    const struct {
        const char* name;
        ZKA_SetTransDedupDataSizeReq_t request;
        const char* row;
    } dedupSizes[] = {
        {"archive file", {70, word(-600), 2, 101, 0, 11, 12}, "archFileId = -600 AND archCopyId = 101"},
        {"copy", {70, 600, 2, word(-101), 0, 11, 12}, "archFileId = 600 AND archCopyId = -101"},
    };
    for (const auto& c : dedupSizes) {
        EXPECT_EQ(post<ZKA_SetTransDedupDataSizeResp_t>(kSetDedupSize, c.request).status, 0u) << c.name;
        EXPECT_EQ(catalog.scalar(std::string("SELECT transDataSize FROM archFileCopyDedup WHERE ") + c.row), 11)
            << c.name;
    }
}

// Copy 102 is chosen because 601 is not valid there in the fixture, so a mark is visible. Without
// a transaction in the record the method starts and commits its own.
MarkAfileCopyValidArgs_t markArgs(uint64_t archFileId, DBtran* tran = nullptr) {
    MarkAfileCopyValidArgs_t args;
    args.archFileId = archFileId;
    args.quadrelId = 2;
    args.copyId = 102;
    args.tran = tran;
    return args;
}

TEST_F(CopyInfoTest, MarkingACopyValidCommitsOrLeavesNothingOpen) {
    // A validAfter of -1 skips the look at the row. The wide id is 2^32 + 601 = 4294967897, whose
    // low 32 bits are 601: it must be refused, since cutting it down would mark the wrong file's
    // copy.
    const struct {
        const char* what;
        uint64_t archFileId;
        Point faultAt;
        bool fault;
        int result;
        int validAfter;
    } cases[] = {
        {"a copy", 601, Point::Start, false, 0, 1},
        {"a copy that does not exist", 699, Point::Start, false, 2, -1},
        {"an id too wide for its column", (uint64_t{1} << 32) | 601, Point::Start, false, 2, 0},
        {"a transaction that does not start", 601, Point::Start, true, 2, 0},
        {"a failed commit", 601, Point::Commit, true, 2, 0},
    };
    // The same archive file on another copy and in another deployment: never marked.
    sql("UPDATE archFileCopy SET isValid = 0 WHERE archFileId = 601 AND archCopyId = 101;"
        "INSERT INTO archFileCopy (archFileId, quadrelId, archCopyId, isValid) VALUES (601, 3, 102, 0)");
    for (const auto& c : cases) {
        // Puts the row back to invalid each turn, because the first case marks it and the later
        // ones expect to find it unmarked.
        sql("UPDATE archFileCopy SET isValid = 0 WHERE archFileId = 601 AND quadrelId = 2 AND archCopyId = 102");
        capture.clear();
        if (c.fault) injectNext(c.faultAt, kDiskIoError);
        ArchiveManagerHX hx(nullptr);
        auto args = markArgs(c.archFileId);
        EXPECT_EQ(hx.markAfileCopyValid(&args, nullptr), c.result) << c.what;
        if (c.validAfter >= 0) {
            EXPECT_EQ(catalog.scalar("SELECT isValid FROM archFileCopy WHERE archFileId = 601 AND quadrelId = 2 AND"
                                     " archCopyId = 102"),
                      c.validAfter)
                << c.what;
        }
    }
    // The last case ends in a failed commit, so no row of 601 may be valid now: neither the
    // addressed one nor those on copy 101 and in deployment 3.
    EXPECT_EQ(catalog.scalar("SELECT COUNT(*) FROM archFileCopy WHERE archFileId = 601 AND isValid = 1"), 0);
    EXPECT_TRUE(capture.contains("Error committing transaction in AMHX::markAfileCopyValid(): [2010"));
    // The failed commit left no transaction open: another writer gets in at once.
    DBtran writer;
    ASSERT_EQ(writer.startTran(), 0);
    EXPECT_EQ(writer.commitTran(), 0);
}

TEST_F(CopyInfoTest, MarkingACopyValidJoinsTheCallersTransaction) {
    {
        // The inner block ends the transaction object before the row is read again below.
        DBtran tran;
        ASSERT_EQ(tran.startTran(), 0);
        ArchiveManagerHX hx(nullptr);
        auto args = markArgs(601, &tran);
        // Success here means only that the mark was made inside the caller's transaction. Had the
        // method committed it, the rollback on the next line could no longer undo it.
        EXPECT_EQ(hx.markAfileCopyValid(&args, nullptr), 0);
        EXPECT_EQ(tran.rollbackTran(), 0);
    }
    EXPECT_EQ(catalog.scalar("SELECT isValid FROM archFileCopy WHERE archFileId = 601 AND archCopyId = 102"), 0)
        << "the caller's rollback takes the mark back";
}

TEST_F(CopyInfoTest, MarkingACopyValidRepliesOnlyWithASession) {
    InProcessNetwork net("ma1");
    ZkSessionSend session(&net);
    ArchiveManagerHX withSession(&session);
    // A copy that does not exist is used, so the same result 2 can be checked both as the return
    // value and as the status in the reply sent.
    auto args = markArgs(699);
    EXPECT_EQ(withSession.markAfileCopyValid(&args, nullptr), 2);
    ASSERT_EQ(net.replies().size(), 1u);
    EXPECT_EQ(net.replies()[0].code, kMarkValidReply);
    EXPECT_EQ(net.replies()[0].as<ZKA_MarkAfileCopyValidResp_t>().status, 2u);
}

}  // namespace
