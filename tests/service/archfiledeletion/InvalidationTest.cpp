// Invalidation of listed archive files of a job: the request through the
// dispatcher, and the invalidation on its own and on a caller's transaction.
#include <string>
#include <vector>

#include "platform/db/DBMutation.h"
#include "platform/db/DBProcRegistry.h"
#include "platform/db/DBtran.h"
#include "tests/service/archfiledeletion/DeletionTestKit.h"

namespace {

class InvalidationTest : public deletiontest::DeletionTest {
protected:
    void SetUp() override {
        DeletionTest::SetUp();
        sql("INSERT INTO archFile (id, name, quadrelId, archGroupId, appId, jobId, isValid) VALUES"
            " (11, 'a11', 2, 20, 700, 60, 1), (12, 'a12', 2, 20, 700, 60, 1), (13, 'a13', 2, 20, 700, 60, 1),"
            " (14, 'a14', 2, 20, 700, 60, 1), (15, 'a15', 2, 20, 700, 61, 1),"
            // Deployment 3 has its own archive file 11 of a job 60.
            " (11, 'b11', 3, 20, 700, 60, 1);");
    }
    // Archive files 11 to 15 of deployment 2, then file 11 of deployment 3.
    std::string validity() {
        std::string flags;
        for (int id = 11; id <= 15; ++id)
            flags += flag(id, 2);
        return flags + flag(11, 3);
    }
    std::string flag(int id, int quadrelId) {
        return std::to_string(catalog.scalar("SELECT isValid FROM archFile WHERE id = " + std::to_string(id) +
                                             " AND quadrelId = " + std::to_string(quadrelId)));
    }
};

constexpr uint64_t kTooWide = (1ull << 32) + 60;

TEST_F(InvalidationTest, ListedFilesOfTheJobOnly) {
    uint64_t three[] = {11, 12, 13};
    uint64_t otherJobs[] = {15};
    const struct {
        const char* name;
        uint64_t jobId;
        uint32_t count;
        uint64_t* afiles;
        int64_t status;
        const char* logged;
        const char* validity;  // of archive files 11 to 15, then 11 of deployment 3
    } cases[] = {
        {"three files", 60, 3, three, 0, "Archive file [11,12,13] have been invalidated successfully", "000111"},
        {"a file of another job", 60, 1, otherJobs, 0, "Archive file [15] have been invalidated successfully",
         "111111"},
        {"no files", 60, 0, nullptr, 0, "Archive file [] have been invalidated successfully", "111111"},
        {"a job too wide", kTooWide, 3, three, 2, "Failed to invalidate archive file [11,12,13]", "111111"},
        {"a count without entries", 60, 2, nullptr, 2, "Refused a list of [2] archive files without entries", "111111"},
    };
    for (const auto& c : cases) {
        sql("UPDATE archFile SET isValid = 1");
        net.clearReplies();
        capture.clear();
        ZKA_InvalidateArchFilesByJobReq_t request{c.jobId, 2, c.count, c.afiles};
        post(0x0D000168, request);
        EXPECT_EQ(onlyReply<ZKA_InvalidateArchFilesByJobResp_t>(0x0D000169).status, c.status) << c.name;
        EXPECT_TRUE(capture.contains(c.logged)) << c.name;
        EXPECT_EQ(validity(), c.validity) << c.name;
    }
}

// The procedure's inputs as a stand-in saw them; the real body then runs.
zk::db::DBRowValues g_inputs;
zk::db::ProcBody g_realInvalidation = nullptr;
int recordInputs(zk::db::ProcCall& call) {
    g_inputs = call.inputs();
    return g_realInvalidation(call);
}

// The request names the job, its deployment and the files; the value, the
// flag and the option stay 0.
TEST_F(InvalidationTest, TheRequestPassesOnlyTheJobAndItsFiles) {
    uint64_t two[] = {12, 14};
    ZKA_InvalidateArchFilesByJobReq_t request{60, 2, 2, two};
    g_realInvalidation = zk::db::replaceProcedure("archFileSetInvalidByJob", &recordInputs);
    post(0x0D000168, request);
    zk::db::replaceProcedure("archFileSetInvalidByJob", g_realInvalidation);
    EXPECT_EQ(onlyReply<ZKA_InvalidateArchFilesByJobResp_t>(0x0D000169).status, 0);
    using zk::db::DBValue;
    EXPECT_EQ(g_inputs, (zk::db::DBRowValues{DBValue(60LL), DBValue(2LL), DBValue(0LL), DBValue(0LL),
                                             DBValue(std::string()), DBValue(std::string("12,14")), DBValue(0LL)}));
    EXPECT_EQ(validity(), "101011");
}

// A stand-in procedure that writes and then answers a failure in retVal.
int invalidatesThenFails(zk::db::ProcCall& call) {
    const zk::db::mutation::TestsOwnSql own;
    call.exec("UPDATE archFile SET isValid = 0 WHERE id = ? AND quadrelId = ? AND jobId = ?", {11LL, 2LL, 60LL});
    call.yield({3LL});
    return zk::db::DB_OK;
}

TEST_F(InvalidationTest, FailuresLeaveEveryFileValid) {
    uint64_t one[] = {11};
    zk::db::faults::injectNext(zk::db::faults::Point::Call, 2011, "archFileSetInvalidByJob");
    ZKA_InvalidateArchFilesByJobReq_t request{60, 2, 1, one};
    post(0x0D000168, request);
    EXPECT_EQ(onlyReply<ZKA_InvalidateArchFilesByJobResp_t>(0x0D000169).status, 2);
    EXPECT_TRUE(capture.contains("Error invalidating archive files for job [60]"));
    EXPECT_TRUE(capture.contains("Failed to invalidate archive file [11]"));

    // A retVal other than 0 rolls back what the procedure wrote.
    auto real = zk::db::replaceProcedure("archFileSetInvalidByJob", &invalidatesThenFails);
    EXPECT_EQ(hx.markArchFilesForJobInvalid(60, 2, 0, false, nullptr, "11", 0), 2);
    zk::db::replaceProcedure("archFileSetInvalidByJob", real);
    EXPECT_EQ(validity(), "111111");

    // A list the procedure cannot read changes nothing.
    EXPECT_EQ(hx.markArchFilesForJobInvalid(60, 2, 0, false, nullptr, "11,12;--", 0), 2);
    EXPECT_EQ(validity(), "111111");
}

TEST_F(InvalidationTest, OnTheCallersTransaction) {
    for (bool commit : {false, true}) {
        DBtran tran;
        ASSERT_EQ(tran.startTran(), 0);
        EXPECT_EQ(hx.markArchFilesForJobInvalid(60, 2, 0, false, &tran, "12,14", 0), 0);
        EXPECT_TRUE(tran.isActive());
        commit ? tran.commitTran() : tran.rollbackTran();
        EXPECT_EQ(validity(), commit ? "101011" : "111111") << commit;
    }
}

}  // namespace
