/*
 * Checks how a new chunk id is handed out together with a chunk that is already registered and
 * closed with an empty piece. The new chunk's placement comes either from the caller's arguments
 * or, when a previous chunk is named, from that chunk's rows in the catalogue. Then an id is drawn
 * from the counter, the chunk is registered on its volume and finally closed. The tests stop this
 * sequence at each stage through bad arguments, missing rows, a bad counter value or an injected
 * fault, and check the returned 0, the error code, the log line and which rows remain.
 */
#include "service/chunks/ChunkPlacement.h"
#include "tests/service/chunks/ChunkTestKit.h"

namespace {

class CommittedChunkIdTest : public chunktest::ChunkTest {
protected:
    // The tests that use this start without a counter row, so a count of 0 shows that the refusal
    // came before any id was drawn.
    long long drawn() const { return catalog.scalar("SELECT COUNT(*) FROM NBCounter"); }
    // Chunk 40 of this deployment on volume 70 with pieces of archive file 10
    // (copy 5) and, ahead of it in key order, of archive file 9 further on; chunk 40
    // of deployment 3 lies on volume 77 with a piece at a lower offset, and so
    // does chunk 39 of this deployment.
    void previousChunk() {
        sql("INSERT INTO archChunk (id, quadrelId, volumeId) VALUES (40, 3, 77), (40, 2, 70), (39, 2, 77)");
        // The piece to be found is the one at offset 1000. Taking the first by key would give file
        // 9 at 3000, ignoring the chunk's deployment would give 500, and ignoring the chunk number
        // would give 0.
        sql("INSERT INTO archChunkMapping (archChunkId, archFileId, quadrelId, archCopyId, chunkNumber, physicalOffset,"
            " logicalOffset, physicalSize, logicalSize, chunkQuadrelId) VALUES"
            " (40, 12, 3, 5, 1, 500, 0, 1, 1, 3), (40, 9, 2, 6, 9, 3000, 0, 1, 1, 2),"
            " (40, 10, 2, 5, 4, 1000, 2000, 500, 800, 2), (39, 11, 2, 5, 1, 0, 0, 1, 1, 2)");  // 39: another chunk
    }
};

TEST_F(CommittedChunkIdTest, APlacementWithoutArchiveFileDeploymentOrVolumeIsRefused) {
    // Archive file, deployment and volume, with one of them missing in each row.
    const int placements[][3] = {{0, 2, 70}, {10, 0, 70}, {10, 2, 0}};
    for (const auto& p : placements) {
        // The code is kept in the handler, so without the reset a later pass could succeed on the
        // 186 of an earlier one.
        hx.setErrorCode(0);
        EXPECT_EQ(hx.getNextCommittedChunkId(31, 0, 8, "ma1", p[0], p[1], p[2], 5), 0);
        EXPECT_EQ(hx.getErrorCode(), 186);
    }
    EXPECT_EQ(linesWith("Failed to get next chunk ID. Invalid arguments archChunkId [0], archFileId [10], quadrelId "
                        "[0], volumeId [70]"),
              1);
    EXPECT_EQ(drawn(), 0);
    EXPECT_EQ(chunkRows(), 0);
}

// The new chunk is registered under the placement's deployment and closed
// there, empty; a close that fails leaves it registered, uncommitted.
TEST_F(CommittedChunkIdTest, TheChunkIsRegisteredUnderThePlacementAndCommittedEmpty) {
    // Both 0 and a negative number mean that no chunk is followed, so the placement comes from the
    // arguments.
    for (long long previous : {0LL, -1LL}) {
        hx.setErrorCode(0);
        const long long id = hx.getNextCommittedChunkId(31, previous, 8, "ma1", 10, 5, 70, 0);  // copy 0 is not checked
        EXPECT_GT(id, 0);
        EXPECT_EQ(hx.getErrorCode(), 0);
        EXPECT_TRUE(capture.contains("Cmt Chnk[" + std::to_string(id) + "] cop[0] vol[70] qD[5] retCnt [0]"));
    }
    // Version 3 marks a chunk as committed; the failed close further down leaves version 0.
    EXPECT_EQ(catalog.scalar("SELECT COUNT(*) FROM archChunk WHERE quadrelId = 5 AND volumeId = 70 AND version = 3"), 2);
    // Each empty piece takes the next number within its archive file, so the second chunk holds
    // piece 2.
    EXPECT_EQ(catalog.scalar("SELECT MAX(chunkNumber) FROM archChunkMapping WHERE archFileId = 10 AND quadrelId = 5"), 2);

    // The fault strikes the close, after the chunk has been registered. Two ids are used up by the
    // loop, so this chunk is number 3.
    zk::db::faults::injectNext(zk::db::faults::Point::Call, 2011, "archChunkCloseCursor");
    EXPECT_EQ(hx.getNextCommittedChunkId(31, 0, 8, "ma1", 10, 5, 70, 0), 0);
    EXPECT_EQ(hx.getErrorCode(), 2);
    EXPECT_TRUE(capture.contains("Failed to mark chunk committed for chunk [3], archFileId [10], CopyId [0], VolumeId "
                                 "[70]. due to error 2"));
    EXPECT_EQ(catalog.scalar("SELECT COUNT(*) FROM archChunk WHERE id = 3 AND version = 0"), 1);
    EXPECT_EQ(catalog.scalar("SELECT COUNT(*) FROM archChunkMapping WHERE archChunkId = 3"), 0);
}

// The empty piece's flags 0x17 mark the archive file's copy as a close of
// pieces with flags 0x1, 0x4 and 0x10 does.
TEST_F(CommittedChunkIdTest, TheEmptyPieceMarksTheArchiveFilesCopy) {
    sql("INSERT INTO archFileCopy (archFileId, quadrelId, archCopyId, isValid, flags) VALUES (10, 5, 6, 1, 0)");
    EXPECT_GT(hx.getNextCommittedChunkId(31, 0, 8, "ma1", 10, 5, 70, 6), 0);
    // Of 0x17 the bits 0x1, 0x4 and 0x10 reach the copy, which makes 0x15; bit 0x2 does not.
    EXPECT_EQ(catalog.scalar("SELECT flags FROM archFileCopy WHERE archFileId = 10 AND quadrelId = 5"), 0x15);
}

TEST_F(CommittedChunkIdTest, AChunkFollowingAnotherTakesThePlacementOfItsFirstPiece) {
    previousChunk();
    amhx::chunks::ChunkPlacement placement;
    ASSERT_EQ(amhx::chunks::placementAfter(40, 31, hx.log(), placement), 0);
    EXPECT_EQ(placement.archFileId, 10);
    EXPECT_EQ(placement.quadrelId, 2);
    EXPECT_EQ(placement.archCopyId, 5);
    EXPECT_EQ(placement.volumeId, 70);
    // The new piece starts where the followed one ends: 1000 + 500 physical, 2000 + 800 logical,
    // and its number is 4 + 1.
    EXPECT_EQ(placement.physicalOffset, 1500);
    EXPECT_EQ(placement.logicalOffset, 2800);
    EXPECT_EQ(placement.chunkNumber, 5);

    // The zeros would be refused with 186 if no chunk were followed; here chunk 40 supplies the
    // file, deployment, volume and copy. The result is 1 because asking for the placement alone
    // draws no id.
    EXPECT_EQ(hx.getNextCommittedChunkId(31, 40, 8, "ma1", 0, 0, 0, 0), 1);
    EXPECT_EQ(catalog.scalar("SELECT volumeId FROM archChunk WHERE id = 1 AND quadrelId = 2"), 70);
    EXPECT_EQ(catalog.scalar("SELECT COUNT(*) FROM archChunkMapping WHERE archChunkId = 1 AND archFileId = 10 AND "
                             "archCopyId = 5 AND chunkNumber = 5 AND physicalOffset = 1500 AND logicalOffset = 2800"),
              1);
}

TEST_F(CommittedChunkIdTest, AFollowedChunkThatCannotBeReadDrawsNoId) {
    struct Case {
        const char* rows;
        const char* line;
    } cases[] = {
        {"", "Error retrieving archChunk for archChunkd [40] quadrelId [2]"},
        {"INSERT INTO archChunk (id, quadrelId, volumeId) VALUES (40, 2, 70)",
         "Error retrieving archChunk mapping for archChunkd [40] quadrelId [2]"},
    };
    // The cases build on each other: the first finds no chunk row, the second adds the chunk but
    // no piece, so the order must be kept.
    for (const auto& c : cases) {
        hx.setErrorCode(0);
        if (*c.rows) sql(c.rows);
        // The arguments are a complete placement, yet they are not used as a fallback when the
        // followed chunk cannot be read.
        EXPECT_EQ(hx.getNextCommittedChunkId(31, 40, 8, "ma1", 10, 2, 70, 5), 0);
        EXPECT_EQ(hx.getErrorCode(), 2);
        EXPECT_EQ(linesWith(c.line), 1);
    }
    EXPECT_EQ(drawn(), 0);
}

// A counter value below 1 is no id, whether 0 or negative.
TEST_F(CommittedChunkIdTest, ACounterValueBelow1RegistersNothing) {
    retryBound("1");
    // The counter row is put in beforehand with a negative high part, so the value drawn is below
    // 1 and must count as a failure.
    sql("INSERT INTO NBCounter (id, name, next_h, next_l) VALUES (1, 'Chunk_Counter', -1, 5)");
    EXPECT_EQ(hx.getNextCommittedChunkId(31, 0, 8, "ma1", 10, 2, 70, 5), 0);
    EXPECT_EQ(hx.getErrorCode(), 2);
    EXPECT_TRUE(capture.contains("Failed to generate nextArchChunkID archFileId [10], quadrelId [2], volumeId [70]"));
    EXPECT_EQ(chunkRows(), 0);

    // The same after a chunk followed: the line names that chunk.
    previousChunk();
    // Taken after previousChunk has added its own rows, so the comparison sees only what the call
    // adds.
    const long long rows = chunkRows();
    hx.setErrorCode(0);
    EXPECT_EQ(hx.getNextCommittedChunkId(31, 40, 8, "ma1", 0, 0, 0, 0), 0);
    EXPECT_EQ(hx.getErrorCode(), 2);
    EXPECT_TRUE(capture.contains("Failed to generate nextArchChunkID, chunk [40]."));
    EXPECT_EQ(chunkRows(), rows);
}

TEST_F(CommittedChunkIdTest, AFailedRegistrationIsTheErrorCode) {
    zk::db::faults::injectNext(zk::db::faults::Point::Call, 2011, "archChunkSetVolumeId");
    EXPECT_EQ(hx.getNextCommittedChunkId(31, 0, 8, "ma1", 10, 2, 70, 5), 0);
    // The injected 2011 is not passed on; the caller sees 2.
    EXPECT_EQ(hx.getErrorCode(), 2);
    EXPECT_TRUE(capture.contains("Failed to set volume information for chunk [1], archFileId [10], CopyId [5], "
                                 "VolumeId [70]. due to error 2"));
    // The close must not be tried once setting the volume has failed, so no line of it may appear.
    EXPECT_FALSE(capture.contains("closeChunk"));
}

}  // namespace
