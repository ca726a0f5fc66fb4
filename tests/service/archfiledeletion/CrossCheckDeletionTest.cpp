// The cross-check deletion of one archive file: what the procedure removes,
// and its retries on lock time-outs and deadlocks with the sleep seam.
#include <string>
#include <vector>

#include "frame/ArchiveManagerHX.h"
#include "platform/db/DBProcRegistry.h"
#include "platform/seams/Seams.h"
#include "tests/service/archfiledeletion/DeletionTestKit.h"

namespace {

class CrossCheckDeletionTest : public deletiontest::DeletionTest {
protected:
    void SetUp() override {
        DeletionTest::SetUp();
        sql("INSERT INTO archFileCopy (archFileId, quadrelId, archCopyId) VALUES (5, 2, 201), (5, 2, 202), (7, 2, 201);"
            "INSERT INTO archChunkMapping (archChunkId, archFileId, quadrelId, archCopyId, chunkQuadrelId) VALUES"
            " (300, 5, 2, 201, 2), (301, 5, 2, 202, 2), (300, 7, 2, 201, 2);"
            "INSERT INTO archFileSIDBKeys (archFileId, quadrelId, archCopyId, SIDBStoreId) VALUES (5, 2, 201, 9),"
            " (7, 2, 201, 9);"
            "INSERT INTO archFile (id, name, quadrelId, archGroupId, appId, jobId, isValid) VALUES"
            " (9, 'afile9', 3, 20, 700, 52, 1), (5, 'afile5', 3, 20, 700, 52, 1);"
            // Deployment 3's archive file 5, with a copy, a piece and a key of its own.
            "INSERT INTO archFileCopy (archFileId, quadrelId, archCopyId) VALUES (5, 3, 201);"
            "INSERT INTO archChunkMapping (archChunkId, archFileId, quadrelId, archCopyId, chunkQuadrelId) VALUES"
            " (302, 5, 3, 201, 3);"
            "INSERT INTO archFileSIDBKeys (archFileId, quadrelId, archCopyId, SIDBStoreId) VALUES (5, 3, 201, 9);");
        zk::seams::setSleeper([this](uint64_t ms) { sleeps.push_back(ms); });
        zk::seams::setRandom([] { return 5007u; });
        attempts = 0;
    }
    void TearDown() override {
        zk::seams::resetAll();
        DeletionTest::TearDown();
    }

    int64_t deleteByCrossCheck(uint64_t archFileId) {
        net.clearReplies();
        ZKA_DeleteAfileByCrossCheckReq_t request{archFileId, 2};
        post(0x0D00013E, request);
        return onlyReply<ZKA_DeleteAfileByCrossCheckResp_t>(0x0D00013F).status;
    }
    long long rowsOf(int archFileId) {
        const std::string id = std::to_string(archFileId);
        return catalog.scalar("SELECT (SELECT count(*) FROM archFile WHERE id = " + id +
                              ") + (SELECT count(*) FROM archFileCopy WHERE archFileId = " + id +
                              ") + (SELECT count(*) FROM archChunkMapping WHERE archFileId = " + id +
                              ") + (SELECT count(*) FROM archFileSIDBKeys WHERE archFileId = " + id + ")");
    }

    static inline int attempts = 0;
    static inline int failure = 0;  // the stand-in's result: a code, or a retVal when above 100000
    static int failingBody(zk::db::ProcCall& call) {
        ++attempts;
        if (failure > 100000) {
            call.yield({static_cast<long long>(failure - 100000), std::string("refused")});
            return zk::db::DB_OK;
        }
        return failure;
    }
    void standIn(int result) {
        failure = result;
        real = zk::db::replaceProcedure("archDeleteOracleCCArchiveFiles", &failingBody);
    }
    void restore() { zk::db::replaceProcedure("archDeleteOracleCCArchiveFiles", real); }

    std::vector<uint64_t> sleeps;
    zk::db::ProcBody real = nullptr;
};

TEST_F(CrossCheckDeletionTest, RemovesTheFileWithItsCopiesKeysAndMappings) {
    EXPECT_EQ(rowsOf(5), 10);
    EXPECT_EQ(deleteByCrossCheck(5), 0);
    EXPECT_EQ(resultText, "");
    EXPECT_EQ(rowsOf(5), 4);  // deployment 3's archive file 5 keeps its rows
    EXPECT_EQ(catalog.scalar("SELECT count(*) FROM archFileSIDBKeys WHERE archFileId = 5 AND quadrelId = 3"), 1);
    EXPECT_EQ(rowsOf(7), 4);  // another file of the same chunk keeps its rows

    // A file the catalogue does not have is a failure of the procedure.
    EXPECT_EQ(deleteByCrossCheck(5), 2);
    EXPECT_TRUE(capture.contains("AMHX::deleteAfileByCrossCheck(): Stored procedure ArchDeleteOracleCCArchiveFiles failed."));
    EXPECT_TRUE(capture.contains("AMHX::deleteAfileByCrossCheck(): Failed to delete archive file [5]: retCode:[1]"));
    capture.clear();
    EXPECT_EQ(deleteByCrossCheck(9), 2);  // only deployment 3 has a file 9
    EXPECT_TRUE(capture.contains("Failed to delete archive file [9]: retCode:[1]"));
    EXPECT_EQ(rowsOf(9), 1);

    // An id too wide for its input names no archive file.
    EXPECT_EQ(deleteByCrossCheck((1ull << 32) + 7), 2);
    EXPECT_EQ(rowsOf(7), 4);
    EXPECT_TRUE(sleeps.empty());
}

TEST_F(CrossCheckDeletionTest, RetriesLockTimeOutsAndDeadlocksOnly) {
    const struct {
        const char* bound;  // the retry setting; null: not set
        int result;
        int attempts;
    } cases[] = {
        {nullptr, 1205, 4},  // the default bound 3: four attempts
        {"0", 1205, 2},      // at least one retry
        {"2", 1222, 3},
        {"1", 1000, 2},
        {"-4", 1025, 4},     // a negative bound counts as the default
        {nullptr, 2011, 1},  // not a lock time-out
        {nullptr, 100007, 1},  // the procedure's retVal 7
    };
    zk::settings::set("Hubrix", "ARCHIVE_DIAGNOSTIC_LOGGING", "1");
    ArchiveManagerHX::diagnosticLogging = -1;  // read the switch again at the next request
    for (const auto& c : cases) {
        if (c.bound)
            zk::settings::set("Hubrix", "ARCHIVE_DB_MAX_RETRY_TIMES", c.bound);
        else
            zk::settings::erase("Hubrix", "ARCHIVE_DB_MAX_RETRY_TIMES");
        sleeps.clear();
        capture.clear();
        attempts = 0;
        standIn(c.result);
        EXPECT_EQ(deleteByCrossCheck(5), 2) << c.result;
        restore();
        EXPECT_EQ(attempts, c.attempts) << c.result;
        // A pause between attempts, none after the last.
        EXPECT_EQ(sleeps, std::vector<uint64_t>(c.attempts - 1, 10007)) << c.result;
        const std::string code = std::to_string(c.result > 100000 ? c.result - 100000 : c.result);
        EXPECT_TRUE(capture.contains("Failed to delete archive file [5]: retCode:[" + code + "]")) << c.result;
        EXPECT_EQ(capture.contains("Failed due to deadlock. retryCount [1]"), c.attempts > 1) << c.result;
    }
    EXPECT_EQ(rowsOf(5), 10);
    // Under diagnostic logging a deletion that went through is named in the log.
    EXPECT_EQ(deleteByCrossCheck(5), 0);
    EXPECT_TRUE(capture.contains("AMHX::deleteAfileByCrossCheck(): Deleted archive file [5]"));
    zk::settings::set("Hubrix", "ARCHIVE_DIAGNOSTIC_LOGGING", "0");
    ArchiveManagerHX::diagnosticLogging = -1;
}

}  // namespace
