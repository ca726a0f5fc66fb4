#include "service/chunks/LastChunkMsgs.h"
#include "tests/service/chunks/ChunkTestKit.h"

namespace {

constexpr uint64_t kLastChunk = 0x0D0000EE, kLastChunkReply = 0x0D0000EF;

class LastChunkTest : public chunktest::ChunkTest {
protected:
    void TearDown() override {
        zk::settings::erase("EventManager", "ARCHIVE_DEBUG_LEVEL");
        ChunkTest::TearDown();
    }
    ZKA_GetLastChunkOfAfileResp_t lastChunk(uint64_t archCopyId) {
        net.clearReplies();
        ZKA_GetLastChunkOfAfileReq_t req{10, 2, archCopyId};
        post(kLastChunk, req);
        return onlyReply<ZKA_GetLastChunkOfAfileResp_t>(kLastChunkReply);
    }
    // A piece of archive file 10 (deployment 2): chunk id 100 + number, sizes from the number.
    void piece(int archCopyId, int chunkNumber, int archFileId = 10, int quadrelId = 2) {
        const std::string n = std::to_string(chunkNumber);
        sql("INSERT INTO archChunkMapping (archChunkId, archFileId, quadrelId, archCopyId, chunkNumber, physicalOffset,"
            " logicalOffset, physicalSize, logicalSize, chunkQuadrelId) VALUES (" +
            std::to_string(archCopyId * 1000 + 100 + chunkNumber) + ", " + std::to_string(archFileId) + ", " +
            std::to_string(quadrelId) + ", " +
            std::to_string(archCopyId) + ", " + n + ", " + n + "0, " + n + "1, " + n + "2, " + n + "3, 2)");
    }
    // Copy 7 of type 7 reading from source copy 4; its archive file copy row records lastChunkNumber.
    void copy(int type, int lastChunkNumber) {
        sql("INSERT INTO archGroupCopy (id, archGroupId, type, sourceCopyId) VALUES (7, 1, " + std::to_string(type) +
            ", 4)");
        if (lastChunkNumber >= 0)
            sql("INSERT INTO archFileCopy (archFileId, quadrelId, archCopyId, lastChunkNumber) VALUES (10, 2, 7, " +
                std::to_string(lastChunkNumber) + ")");
    }
    static void expectPiece(const ZKA_GetLastChunkOfAfileResp_t& r, uint64_t copy, int64_t number) {
        const int64_t got[] = {static_cast<int64_t>(r.archFileId),
                               static_cast<int64_t>(r.quadrelId),
                               static_cast<int64_t>(r.archCopyId),
                               r.chunkNumber,
                               r.archChunkId,
                               r.physicalOffset,
                               r.logicalOffset,
                               r.physicalSize,
                               r.logicalSize,
                               r.status};
        const int64_t want[] = {10,
                                2,
                                static_cast<int64_t>(copy),
                                number,
                                static_cast<int64_t>(copy) * 1000 + 100 + number,
                                number * 10,
                                number * 10 + 1,
                                number * 10 + 2,
                                number * 10 + 3,
                                0};
        for (size_t i = 0; i < std::size(want); ++i) EXPECT_EQ(got[i], want[i]) << "field " << i + 1;
    }
    static void expectEmpty(const ZKA_GetLastChunkOfAfileResp_t& r, int64_t status) {
        EXPECT_EQ(r.status, status);
        EXPECT_EQ(r.archFileId + r.quadrelId + r.archCopyId, 0u);
        EXPECT_EQ(r.chunkNumber | r.archChunkId | r.physicalOffset | r.logicalOffset | r.physicalSize | r.logicalSize,
                  0);
    }
};

// The highest chunk number wins whatever the order of writing; other copies
// and archive files, nor the archive file of that id of another deployment,
// do not count. The detail line only with diagnostics on.
TEST_F(LastChunkTest, TheHighestChunkNumberOfTheArchiveFileCopyIsTheLast) {
    for (int number : {3, 1, 5, 2, 4}) piece(5, number);
    piece(6, 9);
    piece(5, 8, 11);
    piece(5, 7, 10, 3);
    for (const char* level : {"0", "1"}) {
        diagnostics(level);
        capture.clear();
        expectPiece(lastChunk(5), 5, 5);
        EXPECT_EQ(linesWith("Got the last chunk [5105] chunkNumber [5] physicalOffset [50] logicalOffset [51] "
                            "physicalSize [52] logicalSize [53] for archFileId [10] quadrelId [2] archCopyId [5]"),
                  *level == '1');
    }
}

// A copy without pieces of the archive file: a transitive copy answers with its
// source copy's piece at the recorded last chunk number, the others with none.
// The archive file copy rows and source pieces of archive file 11 and of
// archive file 10 of deployment 3, the file's row on copy 6 and its piece of
// that number on copy 3 are never read for it. Of two source pieces of that
// number, the one of the lower chunk id answers.
TEST_F(LastChunkTest, ACopyWithoutPiecesLooksToItsSourceOnlyWhenTransitive) {
    struct Case {
        const char* name;
        int type;
        int lastChunkNumber;  // -1: no archive file copy row
        int64_t status;
        const char* line;
    } cases[] = {
        {"transitive", 5, 2, 0, "Read chunk from source copy [4]. Got the last chunk [4102] chunkNumber [2]"},
        {"not transitive", 2, 2, 1, "CopyId [7] is not a transitive copy."},
        {"no chunk recorded", 5, 0, 1, "Last Chunk Number from AFC table [0]."},
        {"source lacks the chunk", 5, 3, 1, "Failed to get chunk info. Copy [4] AFID [10] ChunkNumber [3] QDID [2]"},
        {"no archive file copy", 5, -1, 1, "Failed to get AFC record for AF[10] COPY [7] QDID [2]"},
    };
    piece(4, 1);
    piece(4, 2);
    sql("INSERT INTO archChunkMapping (archChunkId, archFileId, quadrelId, archCopyId, chunkNumber, physicalOffset,"
        " logicalOffset, physicalSize, logicalSize, chunkQuadrelId) VALUES (4902, 10, 2, 4, 2, 90, 91, 92, 93, 2)");
    piece(5, 4);
    piece(4, 3, 11);
    piece(4, 3, 10, 3);
    piece(3, 2);
    zk::settings::set("EventManager", "ARCHIVE_DEBUG_LEVEL", "1");
    zk::settings::resetOnceValues();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        catalog.exec("DELETE FROM archGroupCopy");
        catalog.exec("DELETE FROM archFileCopy");
        sql("INSERT INTO archFileCopy (archFileId, quadrelId, archCopyId, lastChunkNumber) VALUES (11, 2, 7, 1),"
            " (10, 3, 7, 1), (10, 2, 6, 1)");
        capture.clear();
        copy(c.type, c.lastChunkNumber);
        const auto reply = lastChunk(7);
        if (c.status == 0)
            expectPiece(reply, 4, 2);  // the source copy's id, not the one asked for
        else
            expectEmpty(reply, c.status);
        EXPECT_EQ(linesWith(c.line), 1);
        EXPECT_EQ(linesWith("Failed to get chunk info"), c.lastChunkNumber == 3);
    }
    capture.clear();
    expectEmpty(lastChunk(8), 1);  // no copy row at all
    EXPECT_EQ(linesWith("Failed to read AGC table by copyId [8]"), 1);
}

// A failed read of pieces answers 2: the first read for a copy that is not
// transitive, the source copy's read for one that is.
TEST_F(LastChunkTest, AFailedReadOfPiecesAnswers2) {
    piece(4, 2);
    copy(2, 2);
    injectFetchFault();
    expectEmpty(lastChunk(7), 2);

    catalog.exec("UPDATE archGroupCopy SET type = 5");
    injectFetchFault();  // the first read only: the source copy still answers
    expectPiece(lastChunk(7), 4, 2);

    sql("DROP TABLE archChunkMapping");
    capture.clear();
    expectEmpty(lastChunk(7), 2);
    EXPECT_EQ(linesWith("Failed to get chunk info. Copy [4]"), 1);
}

// An id too wide for its column names no archive file copy.
TEST_F(LastChunkTest, AnIdTooWideForItsColumnFindsNothing) {
    piece(5, 1);
    net.clearReplies();
    ZKA_GetLastChunkOfAfileReq_t req{10 + (1ULL << 32), 2, 5};
    post(kLastChunk, req);
    expectEmpty(onlyReply<ZKA_GetLastChunkOfAfileResp_t>(kLastChunkReply), 1);
}

}  // namespace
