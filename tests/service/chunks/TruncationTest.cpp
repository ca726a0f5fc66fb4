#include <functional>

#include "platform/db/DBProcRegistry.h"
#include "service/chunks/LastChunkMsgs.h"
#include "tests/service/chunks/ChunkTestKit.h"

namespace {

using namespace zk::db;

constexpr uint64_t kTruncate = 0x0D0000F0, kTruncateReply = 0x0D0000F1;

// Archive file 10 (deployment 2) on copy 5 in chunks 101 (bytes 0-1000), 102
// (1000-2500) and 103 (2500-3000), chunk 103 shared with archive file 11; on
// copy 6 so far only in chunk 201 (0-1000), with the empty chunk 202 committed
// ahead of its data at 1000. Deployment 3's archive file 10 lies
// on copy 5 too, in deployment 3's chunks 102 (0-1000) and 302 (1000-3000):
// no cut of deployment 2's file touches it.
class TruncationTest : public chunktest::ChunkTest {
protected:
    void SetUp() override {
        ChunkTest::SetUp();
        fill();
    }
    void fill() {
        sql("DELETE FROM archChunk; DELETE FROM archChunkMapping; DELETE FROM archFileCopy;"
            " INSERT INTO archChunk (id, quadrelId, volumeId) VALUES (101, 2, 70), (102, 2, 70), (103, 2, 70),"
            " (201, 2, 71), (202, 2, 71), (102, 3, 72), (302, 3, 72);"
            " INSERT INTO archChunkMapping (archChunkId, archFileId, quadrelId, archCopyId, chunkNumber, "
            "physicalOffset,"
            " logicalOffset, physicalSize, logicalSize, unCompSize, chunkQuadrelId) VALUES"
            " (101, 10, 2, 5, 1, 0, 0, 1000, 1100, 1200, 2), (102, 10, 2, 5, 2, 1000, 1100, 1500, 1600, 1700, 2),"
            " (103, 10, 2, 5, 3, 2500, 2700, 500, 600, 700, 2), (103, 11, 2, 5, 1, 0, 0, 80, 90, 95, 2),"
            " (201, 10, 2, 6, 1, 0, 0, 1000, 1100, 1200, 2), (202, 10, 2, 6, 2, 1000, 1100, 0, 0, 0, 2),"
            " (102, 10, 3, 5, 1, 0, 0, 1000, 1100, 1200, 3),"
            " (302, 10, 3, 5, 2, 1000, 1100, 2000, 2100, 2200, 3);"
            " INSERT INTO archFileCopy (archFileId, quadrelId, archCopyId, lastChunkNumber, physicalSize, logicalSize,"
            " unCompSize) VALUES (10, 2, 5, 3, 3000, 3300, 3600), (10, 2, 6, 2, 1000, 1100, 1200),"
            " (11, 2, 5, 1, 80, 90, 95), (10, 3, 5, 2, 3000, 3200, 3400)");
    }
    int64_t truncate(int64_t validBytes, uint64_t archFileId = 10) {
        net.clearReplies();
        ZKA_SetLastChunkOfAfileReq_t req{archFileId, 2, validBytes};
        post(kTruncate, req);
        return onlyReply<ZKA_SetLastChunkOfAfileResp_t>(kTruncateReply).status;
    }
    std::string chunkNumbers(int archCopyId) const {
        std::string numbers;
        for (int n = 1; n <= 3; ++n)
            if (catalog.scalar("SELECT COUNT(*) FROM archChunkMapping WHERE archFileId = 10 AND quadrelId = 2 AND "
                               "archCopyId = " +
                               std::to_string(archCopyId) + " AND chunkNumber = " + std::to_string(n)))
                numbers += std::to_string(n);
        return numbers;
    }
    long long copyColumn(const char* column, int archCopyId) const {
        return catalog.scalar(
            std::string("SELECT ") + column +
            " FROM archFileCopy WHERE archFileId = 10 AND quadrelId = 2 AND archCopyId = " + std::to_string(archCopyId));
    }
    std::string chunkIds() const {
        std::string ids;
        for (int id : {101, 102, 103, 201, 202})
            if (catalog.scalar("SELECT COUNT(*) FROM archChunk WHERE quadrelId = 2 AND id = " + std::to_string(id)))
                ids += std::to_string(id) + " ";
        return ids;
    }
    // Deployment 3's archive file 10 as fill() lays it: its pieces, chunks and sizes.
    void expectDeployment3Untouched() const {
        EXPECT_EQ(catalog.scalar("SELECT COUNT(*) FROM archChunkMapping WHERE quadrelId = 3"), 2);
        EXPECT_EQ(catalog.scalar("SELECT COUNT(*) FROM archChunk WHERE quadrelId = 3"), 2);
        EXPECT_EQ(catalog.scalar("SELECT lastChunkNumber * 10000 + physicalSize FROM archFileCopy WHERE quadrelId = 3"),
                  23000);
    }
};

// Pieces beyond the valid bytes go on every copy that has them, with the chunks
// left without pieces; the copy's last chunk number and sizes follow the rest.
// A copy whose bytes end at the cut keeps its empty chunk there; the other
// archive file's copy keeps its sizes.
TEST_F(TruncationTest, PiecesBeyondTheValidBytesGo) {
    struct Case {
        int64_t validBytes;
        const char* copy5;
        const char* chunks;
        long long lastChunk, physical, logical, unComp;
        const char* copy6;
        long long copy6Physical;
    } cases[] = {
        {3000, "123", "101 102 103 201 202 ", 3, 3000, 3300, 3600, "12", 1000},  // nothing beyond
        {9000, "123", "101 102 103 201 202 ", 3, 3000, 3300, 3600, "12", 1000},
        {2500, "12", "101 102 103 201 202 ", 2, 2500, 2700, 2900, "12", 1000},  // 103 still holds archive file 11
        {1000, "1", "101 103 201 202 ", 1, 1000, 1100, 1200, "12", 1000},
        {0, "", "103 ", 0, 0, 0, 0, "", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.validBytes);
        fill();
        EXPECT_EQ(truncate(c.validBytes), 0);
        EXPECT_EQ(chunkNumbers(5), c.copy5);
        EXPECT_EQ(chunkNumbers(6), c.copy6);
        EXPECT_EQ(chunkIds(), c.chunks);
        EXPECT_EQ(copyColumn("lastChunkNumber", 5), c.lastChunk);
        EXPECT_EQ(copyColumn("physicalSize", 5), c.physical);
        EXPECT_EQ(copyColumn("logicalSize", 5), c.logical);
        EXPECT_EQ(copyColumn("unCompSize", 5), c.unComp);
        EXPECT_EQ(copyColumn("physicalSize", 6), c.copy6Physical);
        EXPECT_EQ(catalog.scalar("SELECT COUNT(*) FROM archChunkMapping WHERE archFileId = 11"), 1);
        EXPECT_EQ(catalog.scalar("SELECT lastChunkNumber * 10000 + physicalSize FROM archFileCopy WHERE archFileId = 11"),
                  10080);
        expectDeployment3Untouched();
    }
}

// Pieces of the earlier close versions carry an unknown uncompressed size
// (-1), which their close added as nothing; the sums after a cut do the same.
// A known size counts, down to one byte.
TEST_F(TruncationTest, UnknownUncompressedSizesAddNothing) {
    sql("UPDATE archChunkMapping SET unCompSize = -1 WHERE archChunkId IN (102, 103);"
        " UPDATE archChunkMapping SET unCompSize = 1 WHERE archChunkId = 101 AND archFileId = 10;"
        " UPDATE archFileCopy SET unCompSize = 1 WHERE archFileId = 10 AND archCopyId = 5");
    EXPECT_EQ(truncate(2500), 0);
    EXPECT_EQ(chunkNumbers(5), "12");
    EXPECT_EQ(copyColumn("unCompSize", 5), 1);
}

int answers5(ProcCall& call) {
    call.yield({DBValue(5LL)});
    return DB_OK;
}

// Every refusal and failure leaves the catalogue as it was; the procedure's
// refusals reach the media agent as they stand, anything else is 2.
TEST_F(TruncationTest, RefusalsAndFailuresChangeNothing) {
    struct Case {
        const char* name;
        int64_t validBytes;
        int64_t status;
        const char* line;
        std::function<void()> arrange;
    } cases[] = {
        {"inside a piece", 1200, -1,
         "Return code [-1]. The size of archive file does not line up on a chunk boundary. archFileId [10] "
         "args->quadrelId [2] args->validBytes [1200]",
         [] {}},
        {"inside a piece of the second copy", 1000, -1, "does not line up on a chunk boundary",
         [this] { sql("UPDATE archChunkMapping SET physicalSize = 1200 WHERE archChunkId = 201"); }},
        {"negative", -1, -1, "does not line up on a chunk boundary", [] {}},
        {"numbers with a gap", 2500, -2,
         "Return code [-2]. The sequence number of last chunk does not match the total number of chunks. archFileId "
         "[10] args->quadrelId [2] args->validBytes [2500]",
         [this] { sql("UPDATE archChunkMapping SET chunkNumber = 4 WHERE archChunkId = 102"); }},
        {"data aging disabled", 1000, -1000, "Return code [-1000]. Data Aging Activity is disabled..",
         [this] { sql("INSERT INTO NBGlobalParam (name, value) VALUES ('DisableDataAging', '1')"); }},
        {"unexpected answer", 1000, 2, "Unexpected return code [5]. archFileId [10] args->quadrelId [2]",
         [] { replaceProcedure("archDeleteExtraChunks", &answers5); }},
        {"procedure error", 1000, 2, "",
         [] { faults::injectNext(faults::Point::Call, 2011, "archDeleteExtraChunks"); }},
        {"no transaction", 1000, 2, "Error starting transaction",
         [] { faults::injectNext(faults::Point::Start, 1025); }},
        {"commit fails", 1000, 2, "Error committing transaction: [1025",
         [] { faults::injectNext(faults::Point::Commit, 1025); }},
    };
    const ProcBody real = findProcedure("archDeleteExtraChunks");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        capture.clear();
        catalog.exec("DELETE FROM NBGlobalParam");
        c.arrange();
        EXPECT_EQ(truncate(c.validBytes), c.status);
        replaceProcedure("archDeleteExtraChunks", real);
        if (*c.line) {
            EXPECT_EQ(linesWith(c.line), 1);
        }
        EXPECT_EQ(catalog.scalar("SELECT COUNT(*) FROM archChunkMapping"), 8);
        EXPECT_EQ(chunkIds(), "101 102 103 201 202 ");
        EXPECT_EQ(copyColumn("physicalSize", 5), 3000);
        fill();
    }
    EXPECT_EQ(truncate(1000, 10 + (1ULL << 32)), 2);  // names no archive file, never that of its low half
    EXPECT_EQ(chunkNumbers(5), "123");
}

}  // namespace
