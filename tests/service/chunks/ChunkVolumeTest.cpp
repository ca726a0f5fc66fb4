/*
 * Exercises the registration of a chunk on a volume through two versions of a request and through
 * a direct in-process call. Both versions lead to the same stored procedure, which one test
 * replaces with a body that records its inputs. Injected faults make the start, the call or the
 * commit fail, and the recorded pauses of the common fixture show how often a request was tried
 * again without any real waiting. Results are read from the reply's status, the chunk rows and the
 * log lines.
 */
#include "platform/db/DBProcRegistry.h"
#include "service/chunks/ChunkIdMsgs.h"
#include "tests/service/chunks/ChunkTestKit.h"

namespace {

using namespace zk::db;

constexpr uint64_t kV1 = 0x0D0000BA, kV1Reply = 0x0D0000BB;
constexpr uint64_t kV80 = 0x0D000144, kV80Reply = 0x0D000145;
constexpr const char* kProc = "archChunkSetVolumeId";

class ChunkVolumeTest : public chunktest::ChunkTest {
protected:
    // This helper and postV80 leave earlier replies in place, so a test that posts again must
    // clear them first.
    int64_t postV1(ZKA_SetVolumeIdForChunkReq_t req) {
        post(kV1, req);
        return onlyReply<ZKA_SetVolumeIdForChunkResp_t>(kV1Reply).status;
    }
    int64_t postV80(ZKA_SetVolumeIdForChunk80Req_t req) {
        post(kV80, req);
        return onlyReply<ZKA_SetVolumeIdForChunk80Resp_t>(kV80Reply).status;
    }
    // An id alone does not name a chunk: the same id can be registered under several deployments.
    long long volumeOf(long long chunkId, int quadrelId) const {
        return catalog.scalar("SELECT volumeId FROM archChunk WHERE id = " + std::to_string(chunkId) +
                              " AND quadrelId = " + std::to_string(quadrelId));
    }
    // In order: chunk, archive file 10, deployment 2, copy 5, volume 70.
    static ZKA_SetVolumeIdForChunk80Req_t request80(long long chunkId) { return {chunkId, 10, 2, 5, 70}; }
};

TEST_F(ChunkVolumeTest, BothVersionsRegisterTheChunkUncommittedOnItsVolume) {
    EXPECT_EQ(postV1({500, 2, 70}), 0);
    net.clearReplies();
    EXPECT_EQ(postV80({501, 10, 3, 5, 71}), 0);
    EXPECT_EQ(volumeOf(500, 2), 70);
    EXPECT_EQ(volumeOf(501, 3), 71);
    // Uncommitted means that the chunk row has no sizes yet and that no mapping row refers to an
    // archive file.
    EXPECT_EQ(catalog.scalar("SELECT COUNT(*) FROM archChunk WHERE physicalSize <> 0 OR logicalSize <> 0"), 0);
    EXPECT_EQ(catalog.scalar("SELECT COUNT(*) FROM archChunkMapping"), 0);
}

// The procedure's inputs as the stand-in body saw them.
DBRowValues g_inputs;
// Answers with a single 0, which the service takes as success, and registers nothing in the
// catalogue.
int recordInputs(ProcCall& call) {
    g_inputs = call.inputs();
    call.yield({DBValue(0LL)});
    return DB_OK;
}

TEST_F(ChunkVolumeTest, TheFirstVersionRegistersWithoutArchiveFileAndCopy) {
    // Put back by the test itself further down, since this fixture has no teardown of its own for
    // it.
    ProcBody real = replaceProcedure(kProc, &recordInputs);
    EXPECT_EQ(postV1({500, 3, 70}), 0);
    // Copied now, because the next request overwrites the record.
    const DBRowValues first = g_inputs;
    net.clearReplies();
    EXPECT_EQ(postV80({501, 10, 3, 5, 70}), 0);
    replaceProcedure(kProc, real);
    // The inputs are chunk, archive file, deployment, copy and volume. The first version has no
    // archive file or copy to give and passes 0 for both.
    const DBRowValues expectedFirst = {DBValue(500LL), DBValue(0LL), DBValue(3LL), DBValue(0LL), DBValue(70LL)};
    const DBRowValues expected80 = {DBValue(501LL), DBValue(10LL), DBValue(3LL), DBValue(5LL), DBValue(70LL)};
    EXPECT_EQ(first, expectedFirst);
    EXPECT_EQ(g_inputs, expected80);
}

TEST_F(ChunkVolumeTest, AChunkIdBelow1IsRefusedWithoutTouchingTheCatalogue) {
    for (long long id : {0LL, -5LL}) {
        net.clearReplies();
        faults::injectNext(faults::Point::Start, 2011);  // a transaction would take it
        EXPECT_EQ(postV1({id, 2, 70}), 2);
        net.clearReplies();
        EXPECT_EQ(postV80(request80(id)), 2);
        ZKA_SetVolumeIdForChunk80Req_t req = request80(id);
        ZKA_SetVolumeIdForChunk80Resp_t reply;
        // A value the call would not produce, so the 2 checked below must have been written by it.
        reply.status = 99;
        EXPECT_EQ(hx.setVolumeIdForChunk(&req, reply), 2);
        EXPECT_EQ(reply.status, 2);
        // The fault is still armed after three requests, so none of them started a transaction.
        // Taking it also removes it before the next round.
        EXPECT_EQ(faults::take(faults::Point::Start), 2011);
    }
    // Three lines for each id: one for each version of the request and one for the direct call.
    EXPECT_EQ(linesWith("Invalid chunk ID [0]"), 3);
    EXPECT_EQ(linesWith("Invalid chunk ID [-5]"), 3);
    EXPECT_EQ(chunkRows(), 0);
}

// A lock time-out is tried again 10 to 15 seconds later, up to the bound.
TEST_F(ChunkVolumeTest, LockTimeOutsAreRetriedUpToTheBound) {
    // A fault is used up by one call, so the pause before each retry arms the next one and every
    // attempt fails.
    onSleep = [] { faults::injectNext(faults::Point::Call, 1012, kProc); };
    faults::injectNext(faults::Point::Call, 1012, kProc);
    EXPECT_EQ(postV80(request80(500)), 2);
    // With no bound set there are three retries, each after 10000 + 2777 = 12777 ms. With the
    // first attempt that makes four failed calls, logged with retry counts 0 to 3.
    EXPECT_EQ(slept, std::vector<uint64_t>(3, 12777));
    for (int retry = 0; retry < 4; ++retry)
        EXPECT_EQ(linesWith("Failed to add a chunk for archChunkId [500] quadrelId [2] volumeId [70] retryCount [" +
                            std::to_string(retry) + "]"),
                  1);
    faults::clearAll();
    EXPECT_EQ(chunkRows(), 0);

    slept.clear();
    // A bound of 1 allows one pause and two attempts. The hook set above still arms the fault for
    // the second.
    retryBound("1");
    faults::injectNext(faults::Point::Call, 1012, kProc);
    ZKA_SetVolumeIdForChunk80Req_t req = request80(500);
    ZKA_SetVolumeIdForChunk80Resp_t reply;
    EXPECT_EQ(hx.setVolumeIdForChunk(&req, reply), 2);
    EXPECT_EQ(reply.status, 2);
    EXPECT_EQ(slept.size(), 1u);
}

TEST_F(ChunkVolumeTest, ARetriedSuccessAlwaysLogsItsLineAFirstOnlyWithDiagnostics) {
    // Code 1025 is retried just like 1012. Only one fault is armed, so the second attempt succeeds
    // with retry count 1.
    faults::injectNext(faults::Point::Call, 1025, kProc);
    EXPECT_EQ(postV1({500, 2, 70}), 0);
    EXPECT_EQ(linesWith("Added a chunk for archChunkId [500] quadrelId [2] volumeId [70] retryCount [1]"), 1);
    EXPECT_EQ(volumeOf(500, 2), 70);

    net.clearReplies();
    EXPECT_EQ(postV80(request80(501)), 0);
    // Still the one line of chunk 500: the success of 501 at its first attempt was not logged.
    EXPECT_EQ(linesWith("Added a chunk"), 1);
    diagnostics("1");
    net.clearReplies();
    EXPECT_EQ(postV80(request80(502)), 0);
    // The line of the newer version also names the archive file and the copy.
    EXPECT_EQ(linesWith("Added a chunk for archChunkId [502] archFileId [10] quadrelId [2] archCopyId [5] volumeId "
                        "[70] retryCount [0]"),
              1);
}

// Failures other than a lock time-out are final: status 2 at once, nothing registered.
TEST_F(ChunkVolumeTest, OtherFailuresAreNotRetried) {
    struct Case {
        const char* name;
        faults::Point point;
        int code;
        const char* line;
    } cases[] = {
        {"database error", faults::Point::Call, 2011, "Failed to set volumeId for chunk [500] quadrelId [2] volumeId [70]: retVal [0]"},
        {"start", faults::Point::Start, 2011, "Error starting transaction: "},
        {"commit", faults::Point::Commit, 2011, "Error committing transaction: [2011, "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        net.clearReplies();
        // Each case counts its own lines, so those of the case before must go.
        capture.clear();
        // Only a call fault is tied to a procedure; start and commit belong to the transaction.
        faults::injectNext(c.point, c.code, c.point == faults::Point::Call ? kProc : "");
        EXPECT_EQ(postV80(request80(500)), 2);
        EXPECT_EQ(linesWith(c.line), 1);
        EXPECT_TRUE(slept.empty());
        // After the commit fault too, the row written inside the transaction must be gone.
        EXPECT_EQ(chunkRows(), 0);
    }
}

// An id registered again on its volume stays registered; on another volume it is refused. Only the
// chunk of that id and deployment counts, not chunk 499 or chunk 500 of deployment 1 (volume 71).
TEST_F(ChunkVolumeTest, ARegisteredIdIsKeptOnItsVolume) {
    sql("INSERT INTO archChunk (id, quadrelId, volumeId) VALUES (499, 2, 71), (500, 1, 71)");
    EXPECT_EQ(postV1({500, 2, 70}), 0);
    net.clearReplies();
    EXPECT_EQ(postV1({500, 2, 70}), 0);
    net.clearReplies();
    // The conflict is reported by the procedure as return value 1, not as a database error, and is
    // final: no pause follows and the chunk stays on volume 70.
    EXPECT_EQ(postV1({500, 2, 71}), 2);
    EXPECT_EQ(linesWith("Failed to set volumeId [71] for chunk [500] quadrelId [2] volumeId [71]: retVal [1]"), 1);
    EXPECT_TRUE(slept.empty());
    EXPECT_EQ(volumeOf(500, 2), 70);
}

// An id that its column cannot hold registers nothing, rather than some other chunk.
TEST_F(ChunkVolumeTest, AnIdTooWideForItsColumnIsRefused) {
    // Cut to 32 bits this volume would be 70 and the deployment below would be 2, both valid, so a
    // silent cut would leave a row behind.
    EXPECT_EQ(postV1({500, 2, (1ULL << 32) + 70}), 2);
    net.clearReplies();
    EXPECT_EQ(postV80({501, 10, (1ULL << 32) + 2, 5, 70}), 2);
    EXPECT_EQ(chunkRows(), 0);
}

}  // namespace
