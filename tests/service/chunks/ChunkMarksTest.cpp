/*
 * Exercises two catalogue updates, the clip text of a chunk and the object name of an archive
 * file, through posted requests and, for the object name, also through a direct in-process call.
 * The setter helpers drop earlier replies, post one request and return the status of its reply;
 * the reader helpers query the catalogue directly, so a test checks the answer and the stored row
 * separately. Failures come from injected database faults, a refusing trigger, ids that match no
 * row, an overlong clip and a network that fails its sends.
 */
#include <string>

#include "frame/records/InProcessArgs.h"
#include "service/chunks/ChunkMarksMsgs.h"
#include "tests/service/chunks/ChunkTestKit.h"

namespace {

constexpr uint64_t kClip = 0x0D000087, kClipReply = 0x0D000088;
constexpr uint64_t kObjName = 0x0D000054, kObjNameReply = 0x0D000055;

// The same chunk id and the same file id exist under deployments 2 and 3, so an update that
// ignored the deployment would also change the row of deployment 3.
class ChunkMarksTest : public chunktest::ChunkTest {
protected:
    void SetUp() override {
        ChunkTest::SetUp();
        sql("INSERT INTO archChunk (id, quadrelId, volumeId, cclip) VALUES (500, 2, 70, 'old'), (500, 3, 70, 'old')");
        sql("INSERT INTO archGroup (id) VALUES (4)");
        sql("INSERT INTO archFile (id, quadrelId, archGroupId, name, objName1, jobId) VALUES"
            " (10, 2, 4, 'file10', 'old', 31), (10, 3, 4, 'file10', 'old', 31),"
            " (11, 2, 4, 'file11', 'old', 32)");
    }

    // Replies are cleared first so that the one read back belongs to this request. The clip may be
    // null.
    int64_t setClip(long long chunkId, const char* clip) {
        net.clearReplies();
        ZKA_SetChunkCClipReq_t req{chunkId, const_cast<char*>(clip)};
        post(kClip, req);
        return onlyReply<ZKA_SetChunkCClipResp_t>(kClipReply).status;
    }
    std::string clipOf(int quadrelId) const {
        return catalog.text("SELECT cclip FROM archChunk WHERE id = 500 AND quadrelId = " + std::to_string(quadrelId));
    }
    // Asks for deployment 2. The request borrows the name's buffer, which stays valid because the
    // caller's string outlives the post.
    int64_t setObjName(uint64_t archFileId, uint64_t archGroupId, const std::string& name) {
        net.clearReplies();
        ZKA_SetAfileObjNameReq_t req{archFileId, archGroupId, 2, const_cast<char*>(name.c_str()), nullptr};
        post(kObjName, req);
        return onlyReply<ZKA_SetAfileObjNameResp_t>(kObjNameReply).status;
    }
    std::string objNameOf(int quadrelId) const {
        return catalog.text("SELECT objName1 FROM archFile WHERE id = 10 AND quadrelId = " + std::to_string(quadrelId));
    }
};

// Clip texts are values, never SQL; the chunk is always the local deployment's.
TEST_F(ChunkMarksTest, AClipIsStoredAsItStandsOnTheLocalDeploymentsChunk) {
    const std::string longest(255, 'c');
    // The longest clip fills its 255 characters exactly, and the last one is empty text.
    for (const char* clip : {"clip-1", "it's <a> & \"b\"", "x'); DELETE FROM archChunk; --", longest.c_str(), ""}) {
        SCOPED_TRACE(clip);
        EXPECT_EQ(setClip(500, clip), 0);
        EXPECT_EQ(clipOf(2), clip);
    }
    // A null clip is accepted as well, and the column then reads as empty text.
    EXPECT_EQ(setClip(500, nullptr), 0);
    EXPECT_EQ(clipOf(2), "");
    EXPECT_EQ(clipOf(3), "old");
    // Both rows are still there, so the DELETE inside the clip text was never run.
    EXPECT_EQ(chunkRows(), 2);
}

// A clip longer than its column is refused rather than stored cut.
TEST_F(ChunkMarksTest, AClipThatCannotBeStoredIsAFailureThatChangesNothing) {
    // One character more than the longest clip that is stored.
    const std::string tooLong(256, 'c');
    // Chunk 501 is in no row of the catalogue, so its update finds nothing to change.
    struct Case {
        long long chunkId;
        const char* clip;
        const char* line;
    } cases[] = {
        {500, tooLong.c_str(), "AMHX::setChunkCClip(): Failed to update the clip of chunk [500]"},
        {501, "clip", "AMHX::setChunkCClip(): Failed to update the clip of chunk [501]"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(setClip(c.chunkId, c.clip), 2);
        EXPECT_EQ(linesWith(c.line), 1);
    }
    // A fault hits only the next operation of its kind, so each is armed right before the request
    // it should fail.
    zk::db::faults::injectNext(zk::db::faults::Point::Start, 2011);
    EXPECT_EQ(setClip(500, "clip"), 2);
    // The commit fails after the update was made, so the old clip read below also shows that the
    // update was undone.
    zk::db::faults::injectNext(zk::db::faults::Point::Commit, 2011);
    EXPECT_EQ(setClip(500, "clip"), 2);
    EXPECT_EQ(linesWith("Error starting transaction in setChunkCClip()"), 1);
    EXPECT_EQ(linesWith("Error committing transaction in setChunkCClip(): [2011"), 1);
    EXPECT_EQ(clipOf(2), "old");
}

TEST_F(ChunkMarksTest, AnObjectNameIsStoredCutToItsColumnWithTheRestOfTheRowKept) {
    // 2047 + 3 + 950 = 3000 characters. The cut at 2048 falls right after the quote, so a limit
    // applied to an escaped, longer form of the text would store something else.
    const std::string name3000 = std::string(2047, 'n') + "'<&" + std::string(950, 'm');
    EXPECT_EQ(setObjName(10, 4, "it's <obj> & \"name\""), 0);
    EXPECT_EQ(objNameOf(2), "it's <obj> & \"name\"");
    EXPECT_EQ(setObjName(10, 4, name3000), 0);
    EXPECT_EQ(objNameOf(2), name3000.substr(0, 2048));
    EXPECT_EQ(objNameOf(3), "old");
    // Counts file10 under both deployments: its name, job and group must survive the update of the
    // object name.
    EXPECT_EQ(catalog.scalar("SELECT COUNT(*) FROM archFile WHERE name = 'file10' AND jobId = 31 AND archGroupId = 4"),
              2);
    EXPECT_EQ(catalog.text("SELECT name || '/' || objName1 || '/' || jobId FROM archFile WHERE id = 11"),
              "file11/old/32");
}

TEST_F(ChunkMarksTest, AnObjectNameForNoArchiveFileOrAFailedStepIsStatus2) {
    // File 10 belongs to group 4, so group 5 matches no row although the file exists.
    EXPECT_EQ(setObjName(10, 5, "name"), 2);
    EXPECT_EQ(setObjName(10 + (1ull << 32), 4, "name"), 2);  // never the file of the low half
    EXPECT_EQ(linesWith("Error retrieving record for afile [10] Storage Policy [5] QuadrelId [2]"), 1);
    zk::db::faults::injectNext(zk::db::faults::Point::Start, 2011);
    EXPECT_EQ(setObjName(10, 4, "name"), 2);
    zk::db::faults::injectNext(zk::db::faults::Point::Commit, 2011);
    EXPECT_EQ(setObjName(10, 4, "name"), 2);
    EXPECT_EQ(linesWith("Error starting transaction: ["), 1);
    EXPECT_EQ(linesWith("Error committing transaction: [2011"), 1);
    EXPECT_EQ(objNameOf(2), "old");
    // The catalogue refuses the update itself.
    sql("CREATE TRIGGER refuse BEFORE UPDATE ON archFile BEGIN SELECT RAISE(ABORT, 'refused'); END");
    // The transaction starts normally here and the UPDATE itself is aborted, the step between the
    // two faults above.
    EXPECT_EQ(setObjName(10, 4, "name"), 2);
    sql("DROP TRIGGER refuse");
    EXPECT_EQ(linesWith("Error updating record for afile [10] Storage Policy [4] QuadrelId [2]"), 1);
    EXPECT_EQ(objNameOf(2), "old");
}

TEST_F(ChunkMarksTest, InProcessTheObjectNameIsNotAnsweredAndJoinsTheCallersTransaction) {
    SetAfileObjNameArgs_t args;
    args.archFileId = 10;
    args.archGroupId = 4;
    args.quadrelId = 2;
    args.objName = "in process";
    EXPECT_EQ(hx.setAfileObjName(&args, nullptr), 0);
    EXPECT_EQ(objNameOf(2), "in process");
    {
        // With a transaction handed in, the call does its update but neither commits nor ends it.
        // The rollback therefore takes the new name away, and the check further down still finds
        // the earlier one.
        DBtran tran;
        ASSERT_EQ(tran.startTran(), 0);
        args.tran = &tran;
        args.objName = "rolled back";
        EXPECT_EQ(hx.setAfileObjName(&args, nullptr), 0);
        EXPECT_TRUE(tran.isActive());
        tran.rollbackTran();
    }
    // The transaction object is gone by now, so the pointer to it must not reach the next call.
    args.tran = nullptr;
    args.archGroupId = 5;
    EXPECT_EQ(hx.setAfileObjName(&args, nullptr), 2);
    EXPECT_EQ(objNameOf(2), "in process");
    EXPECT_TRUE(net.replies().empty());
}

TEST_F(ChunkMarksTest, AnUnsentSuccessReplyIsReported) {
    net.setFailSends(true);
    // Posted directly, because setObjName expects a reply to read and none gets out here.
    ZKA_SetAfileObjNameReq_t req{10, 4, 2, const_cast<char*>("sent?"), nullptr};
    post(kObjName, req);
    EXPECT_EQ(linesWith("Error sending successful reply to client"), 1);
    // The name stays stored: a reply that cannot be sent does not undo the update.
    EXPECT_EQ(objNameOf(2), "sent?");
}

}  // namespace
