// The archive file ids of a subclient that a copy's dedup store holds, with
// the copy's mount-path bit.
#include <cstdlib>
#include <vector>

#include "frame/ArchiveManagerHX.h"
#include "service/afilequeries/AfileIdsByAppMsgs.h"
#include "tests/service/afilecopyinfo/CopyInfoFixture.h"

namespace {

using zk::db::faults::injectNext;
using zk::db::faults::Point;

// Asks for the archive file ids of one subclient in one dedup store on one copy, and checks both
// the list and the mount-path bit in the reply's flags. SetUp adds near misses to the shared
// catalogue, rows that differ from a match in a single key, so a lookup that drops one condition
// lists an extra id. The tests build a request, post it through list() and compare the copied
// Answer. The last test calls the worker method directly and takes over the memory it returns.
constexpr uint64_t kListIds = 0x0D000158;
// Without this flag the files of the request's own job, 70 here, are left out of the list.
constexpr uint32_t kOwnJobToo = 1;
// This is 2^28 - 1, above every archive file id in the fixture, so as an upper bound it leaves
// none out.
constexpr uint32_t kNoOldestKnown = 268435455;
constexpr int kDiskIoError = 2010;

// Subclient 500 has archive files 600 and 601 of job 70 and 606 of job 73 in
// store 7 on copy 101; 602 lies in store 8 (in store 7 on copy 102), 604 has
// no valid copy there and 607 is of another subclient. Job 73's 609 lies in
// store 8 (deployment 3's 609 in store 7); 610's copy is invalid (deployment
// 3's 610 is valid). Copy 101 writes through drive pool 60 (master pool 61)
// with mount paths 1 and 2; copy 102 through drive pool 62 (master pool 63)
// with mount path 3.
class AfileIdsByAppTest : public copyinfotest::CopyInfoTest {
protected:
    // The base SetUp has to run first: the statements here update its copy of 604 and add copy and
    // dedup rows for its files 600 to 602.
    void SetUp() override {
        CopyInfoTest::SetUp();
        sql("INSERT INTO archFile (id, name, quadrelId, archGroupId, appId, cTime, jobId, isValid) VALUES"
            " (606, 'f606', 2, 10, 500, 1500, 73, 1), (607, 'f607', 2, 10, 501, 1600, 73, 1);"
            "INSERT INTO archFileCopy (archFileId, quadrelId, archCopyId, isValid) VALUES (606, 2, 101, 1),"
            " (607, 2, 101, 1), (602, 2, 101, 1);"
            "UPDATE archFileCopy SET isValid = 0 WHERE archFileId = 604;"
            "INSERT INTO archFileCopyDedup (archFileId, quadrelId, archCopyId, SIDBStoreId) VALUES"
            " (600, 2, 101, 7), (601, 2, 101, 7), (606, 2, 101, 7), (607, 2, 101, 7), (602, 2, 101, 8),"
            " (604, 2, 101, 7);"
            "INSERT INTO MMDrivePool (DrivePoolId, MasterPoolId) VALUES (60, 61);"
            "INSERT INTO MMDataPath (DataPathId, CopyId, DrivePoolId) VALUES (1, 101, 60);"
            "INSERT INTO MMMountPath (MountPathId, MasterPoolId) VALUES (1, 61), (2, 61);");
        // These rows catch joins that forget the copy or the deployment. For example, 609 is in
        // store 8 in deployment 2 and in store 7 only in deployment 3, so matching on the archive
        // file id alone would list it by mistake.
        sql("INSERT INTO archFile (id, name, quadrelId, archGroupId, appId, cTime, jobId, isValid) VALUES"
            " (609, 'f609', 2, 10, 500, 1800, 73, 1), (610, 'f610', 2, 10, 500, 1900, 73, 1);"
            "INSERT INTO archFileCopy (archFileId, quadrelId, archCopyId, isValid) VALUES (609, 2, 101, 1),"
            " (610, 2, 101, 0), (610, 3, 101, 1);"
            "INSERT INTO archFileCopyDedup (archFileId, quadrelId, archCopyId, SIDBStoreId) VALUES"
            " (602, 2, 102, 7), (609, 2, 101, 8), (609, 3, 101, 7), (610, 2, 101, 7);"
            "INSERT INTO MMDrivePool (DrivePoolId, MasterPoolId) VALUES (62, 63);"
            "INSERT INTO MMDataPath (DataPathId, CopyId, DrivePoolId) VALUES (2, 102, 62);"
            "INSERT INTO MMMountPath (MountPathId, MasterPoolId) VALUES (3, 63);");
    }

    ZKA_ListAfileIdByAppIdReq_t request(uint32_t flags, uint32_t oldest = kNoOldestKnown) {
        ZKA_ListAfileIdByAppIdReq_t req;
        req.jobId = 70;
        req.appId = 500;
        req.copyId = 101;
        req.SIDBStoreId = 7;
        req.oldestArchFileId = oldest;
        req.flags = flags;
        return req;
    }

    struct Answer {
        uint32_t status = 0, flags = 0;
        std::vector<uint32_t> ids;
    };

    // The ids are copied inside the callback because the reply's pointer is valid only while the
    // callback runs.
    Answer list(const ZKA_ListAfileIdByAppIdReq_t& req) {
        Answer a;
        post<ZKA_ListAfileIdByAppIdResp_t>(kListIds, req, [&](const ZKA_ListAfileIdByAppIdResp_t& reply) {
            a.status = reply.status;
            a.flags = reply.flags;
            a.ids.assign(reply.archFileIds, reply.archFileIds + reply.count);
            EXPECT_EQ(reply.unused5 | reply.unused6, 0u);
        });
        return a;
    }
};

TEST_F(AfileIdsByAppTest, TheRequestingJobsArchiveFilesAreListedOnlyWithFlag1) {
    // The bound is inclusive: with 601 as the oldest, 601 itself is listed and 606 drops out. The
    // ids are compared as a sequence, so ascending order is part of the expectation.
    const struct {
        const char* what;
        uint32_t flags, oldest;
        std::vector<uint32_t> ids;
    } cases[] = {
        {"without flag 1", 0, kNoOldestKnown, {606}},
        {"with flag 1", kOwnJobToo, kNoOldestKnown, {600, 601, 606}},
        {"up to the oldest archive file", kOwnJobToo, 601, {600, 601}},
    };
    for (const auto& c : cases) {
        const Answer a = list(request(c.flags, c.oldest));
        EXPECT_EQ(a.status, 0u) << c.what;
        EXPECT_EQ(a.ids, c.ids) << c.what;
        EXPECT_EQ(a.flags, 1u) << c.what;
    }
}

TEST_F(AfileIdsByAppTest, TheMountPathBitTellsOfAUsableMountPathOrNone) {
    // The cases build on each other in one catalogue and must keep their order. Path 1 gets Status
    // 4 while path 2 has no state row, so the bit stays 1; reserving path 2 as well turns it to 0.
    // Path 3 belongs to copy 102 and cannot bring it back. Deleting every mount path gives 1
    // again.
    const struct {
        const char* what;
        const char* setup;
        uint32_t flags;
    } cases[] = {
        {"mount paths without state", "", 1},
        {"one usable of two", "INSERT INTO MMMountPathState (MountPathId, Status) VALUES (1, 4)", 1},
        {"none usable", "INSERT INTO MMMountPathState (MountPathId, ReserveParam) VALUES (2, 1)", 0},
        {"none usable, beside another copy's usable one", "INSERT INTO MMMountPathState (MountPathId) VALUES (3)", 0},
        {"no mount path at all", "DELETE FROM MMMountPath", 1},
    };
    for (const auto& c : cases) {
        if (*c.setup) sql(c.setup);
        const Answer a = list(request(kOwnJobToo));
        EXPECT_EQ(a.status, 0u) << c.what;
        EXPECT_EQ(a.flags, c.flags) << c.what;
    }
}

TEST_F(AfileIdsByAppTest, AnEmptyListStillAsksForTheMountPaths) {
    ZKA_ListAfileIdByAppIdReq_t req = request(kOwnJobToo);
    // No dedup row names store 9, so the list is empty. Both mount paths of the copy are made
    // unusable, which sets the expected bit apart from the 1 that the untouched fixture gives.
    req.SIDBStoreId = 9;
    sql("INSERT INTO MMMountPathState (MountPathId, Status) VALUES (1, 4), (2, 4)");
    const Answer a = list(req);
    EXPECT_EQ(a.status, 0u);
    EXPECT_TRUE(a.ids.empty());
    EXPECT_EQ(a.flags, 0u) << "the mount paths were read";
}

TEST_F(AfileIdsByAppTest, AFailedReadAnswers2WithoutIds) {
    const struct {
        const char* what;
        const char* procedure;
        const char* line;
    } cases[] = {
        {"the archive files", "archFileByAppAndSIDBStore",
         "Encountered a DB error for appId [500] oldestArchFileId [268435455] copyId [101] SIDBStoreId [7]"},
        {"the mount paths", "MMGetListOfMountPathStatusForCopy", "Encountered a DB error copyId [101]"},
    };
    for (const auto& c : cases) {
        capture.clear();
        // In the second case the archive files are read before the mount paths fail, and the reply
        // must still carry no ids, so a half-finished answer is not passed on.
        injectNext(Point::Call, kDiskIoError, c.procedure);
        const Answer a = list(request(kOwnJobToo));
        EXPECT_EQ(a.status, 2u) << c.what;
        EXPECT_TRUE(a.ids.empty()) << c.what;
        EXPECT_EQ(a.flags, 0u) << c.what;
        EXPECT_TRUE(capture.contains(c.line)) << c.what;
    }
}

// As the cloud laptop's stream information calls it: the reply record is
// cleared first and the ids are the caller's to free.
TEST_F(AfileIdsByAppTest, TheWorkerFillsTheCallersRecordAndSendsNothing) {
    InProcessNetwork net("client1");
    ZkSessionSend session(&net);
    ArchiveManagerHX hx(&session);
    ZKA_ListAfileIdByAppIdReq_t req = request(kOwnJobToo);
    ZKA_ListAfileIdByAppIdResp_t resp;
    // Non-zero values are planted so that the zeros expected below can only come from the call
    // itself.
    resp.status = 9;
    resp.unused5 = 9;
    EXPECT_EQ(hx.listAfileIdByAppId(&req, resp), 0);
    EXPECT_EQ(resp.status, 0u);
    EXPECT_EQ(resp.unused5, 0u);
    // An assertion that ends the test, since the next line reads the third id.
    ASSERT_EQ(resp.count, 3u);
    EXPECT_EQ(resp.archFileIds[2], 606u);
    std::free(resp.archFileIds);
    EXPECT_TRUE(net.replies().empty());
    // resp still holds count 3 and the pointer just freed, so the failing call has to overwrite
    // both. If it left them, the caller could free the same memory twice.
    injectNext(Point::Call, kDiskIoError, "archFileByAppAndSIDBStore");
    EXPECT_EQ(hx.listAfileIdByAppId(&req, resp), 2);
    EXPECT_EQ(resp.count, 0u);
    EXPECT_EQ(resp.archFileIds, nullptr);
}

}  // namespace
