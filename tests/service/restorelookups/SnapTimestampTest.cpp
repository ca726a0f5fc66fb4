/*
 * Checks how the time stamp of a job's snapshot metadata is looked up, both by posting the request
 * and by calling the lookup directly. Each test writes archive file rows, sends a request for a
 * job and a deployment, and compares the status and time in the single reply. Status 0 comes with
 * a time, 1 means that no row qualified and 2 that the database failed; the time is 0 in both of
 * the latter.
 */
#include <string>

#include "service/restorelookups/SnapTimestampMsgs.h"
#include "tests/service/chunks/ChunkTestKit.h"

namespace {

constexpr uint64_t kSnapRequest = 0x0D000125, kSnapReply = 0x0D000126;

class SnapTimestampTest : public chunktest::ChunkTest {
protected:
    // An archive file of job 300 (deployment 2) unless said otherwise.
    void archFile(int id, int fileType, int isValid, int cTime, int jobId = 300, int quadrelId = 2) {
        sql("INSERT INTO archFile (id, quadrelId, fileType, isValid, cTime, jobId) VALUES (" + std::to_string(id) +
            ", " + std::to_string(quadrelId) + ", " + std::to_string(fileType) + ", " + std::to_string(isValid) +
            ", " + std::to_string(cTime) + ", " + std::to_string(jobId) + ")");
    }
    ZKA_GetSnapTimeStampResp_t ask(uint64_t jobId, uint64_t quadrelId = 2) {
        // Earlier replies are dropped first, because a test asks several times and onlyReply is to
        // see just this answer.
        net.clearReplies();
        ZKA_GetSnapTimeStampReq_t req{77, jobId, quadrelId};
        post(kSnapRequest, req);
        return onlyReply<ZKA_GetSnapTimeStampResp_t>(kSnapReply);
    }
};

// The newest valid snapshot-metadata archive file of the job in the
// deployment gives the time; invalid ones, other types, jobs and deployments
// do not count.
TEST_F(SnapTimestampTest, TheNewestValidSnapshotMetadataFileGivesTheTime) {
    // Files 1 to 3 qualify, and the newest was inserted between the other two, so neither the
    // first nor the last row gives 3000 by chance. Files 4 to 7 carry the later time 9000 and each
    // misses one condition: validity, type, job or deployment.
    archFile(1, 6, 1, 1000);
    archFile(2, 6, 1, 3000);
    archFile(3, 6, 1, 2000);
    archFile(4, 6, 0, 9000);
    archFile(5, 1, 1, 9000);
    archFile(6, 6, 1, 9000, 301);
    archFile(7, 6, 1, 9000, 300, 3);
    archFile(8, 6, 1, -5, 302);
    const ZKA_GetSnapTimeStampResp_t reply = ask(300);
    EXPECT_EQ(reply.status, 0u);
    EXPECT_EQ(reply.timeStamp, 3000);
    EXPECT_EQ(ask(302).timeStamp, -5);  // widened with its sign
    // Starts at a value that no row holds, so that 9000 must have been written by the call.
    // Deployment 3 has its own file 7 for the same job.
    int timeStamp = -1;
    EXPECT_EQ(hx.getSnapTimeStampByJobId(300, 3, timeStamp), 0);
    EXPECT_EQ(timeStamp, 9000);
}

TEST_F(SnapTimestampTest, NoSnapshotFileIsStatus1AndADatabaseErrorStatus2) {
    archFile(4, 6, 0, 9000);
    // The third job id is 4294967296 + 300. Cut to 32 bits it would be job 300, so the expected
    // line must show the full number.
    struct Case {
        uint64_t jobId;
        uint64_t quadrelId;
        const char* line;
    } cases[] = {
        {300, 2, "No snap meta data archive file was found for input jobId [300] quadrelId [2]"},
        {400, 2, "No snap meta data archive file was found for input jobId [400] quadrelId [2]"},
        {0x10000012Cull, 2, "No snap meta data archive file was found for input jobId [4294967596] quadrelId [2]"},
    };
    for (const Case& c : cases) {
        capture.clear();
        const ZKA_GetSnapTimeStampResp_t reply = ask(c.jobId, c.quadrelId);
        EXPECT_EQ(reply.status, 1u) << c.line;
        EXPECT_EQ(reply.timeStamp, 0) << c.line;
        EXPECT_EQ(linesWith(c.line), 1) << c.line;
    }
    // With a valid file in place the request would succeed, so status 2 below is due to the fault
    // alone and not to an empty result.
    archFile(5, 6, 1, 9000);
    capture.clear();
    injectFetchFault(2011);
    const ZKA_GetSnapTimeStampResp_t reply = ask(300);
    EXPECT_EQ(reply.status, 2u);
    EXPECT_EQ(reply.timeStamp, 0);
    EXPECT_EQ(linesWith("DB error [2011]"), 1);
    EXPECT_EQ(linesWith("getSnapTimeStampByJobId: "), 1);
}

}  // namespace
