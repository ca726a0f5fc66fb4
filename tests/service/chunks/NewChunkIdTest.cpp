#include "platform/db/DBProcRegistry.h"
#include "service/chunks/ChunkIdMsgs.h"
#include "tests/service/chunks/ChunkTestKit.h"

namespace {

using namespace zk::db;

constexpr uint64_t kPlain = 0x0D00009B, kPlainReply = 0x0D00009C;
constexpr uint64_t kV110 = 0x0D0001AD, kV110Reply = 0x0D0001AE;

class NewChunkIdTest : public chunktest::ChunkTest {
protected:
    ZKA_GetNewChunkIdResp_t postPlain() {
        session.post(kPlain, 0, nullptr);
        return onlyReply<ZKA_GetNewChunkIdResp_t>(kPlainReply);
    }
    ZKA_GetNewChunkId110Resp_t post110(ZKA_GetNewChunkId110Req_t req) {
        post(kV110, req);
        return onlyReply<ZKA_GetNewChunkId110Resp_t>(kV110Reply);
    }
    // A counter whose next value is below 1: every draw of it fails.
    void brokenCounter() { sql("INSERT INTO NBCounter (id, name, next_h, next_l) VALUES (1, 'Chunk_Counter', -1, 5)"); }
    void counterAt(int next) {
        sql("INSERT INTO NBCounter (id, name, next_h, next_l) VALUES (1, 'Chunk_Counter', 0, " + std::to_string(next) +
            ")");
    }
};

TEST_F(NewChunkIdTest, PlainRequestsDrawSuccessiveIds) {
    EXPECT_EQ(postPlain().archChunkId, 1);
    net.clearReplies();
    const auto reply = postPlain();
    EXPECT_EQ(reply.archChunkId, 2);
    EXPECT_EQ(reply.status, 0);
}

// Every failed draw is tried again, the bound counting all attempts; the pauses
// lie between attempts, never after the last; the lock is free while pausing.
TEST_F(NewChunkIdTest, FailedDrawsAreTriedUpToTheBound) {
    struct Case {
        const char* bound;
        size_t attempts;
    } cases[] = {{"0", 1}, {"1", 1}, {"3", 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bound);
        net.clearReplies();
        capture.clear();
        slept.clear();
        catalog.exec("DELETE FROM NBCounter");
        brokenCounter();
        retryBound(c.bound);
        const auto reply = postPlain();
        EXPECT_EQ(reply.status, 2);
        EXPECT_LT(reply.archChunkId, 1);
        EXPECT_EQ(linesWith("Failed to get next chunk ID. retryCount"), static_cast<int>(c.attempts));
        EXPECT_EQ(slept, std::vector<uint64_t>(c.attempts - 1, 12777));
    }
}

TEST_F(NewChunkIdTest, ADrawThatFailsTwiceThenSucceedsGivesItsValue) {
    counterAt(57);
    faults::injectNext(faults::Point::Commit, 1025);
    faults::injectNext(faults::Point::Commit, 1025);
    const auto reply = postPlain();
    EXPECT_EQ(reply.archChunkId, 57);
    EXPECT_EQ(reply.status, 0);
    EXPECT_EQ(linesWith("Failed to get next chunk ID. retryCount [0]"), 1);
    EXPECT_EQ(linesWith("Failed to get next chunk ID. retryCount [1]"), 1);
    EXPECT_EQ(slept.size(), 2u);
}

// ---- version 110: a chunk to continue, else a new id ----

// A stand-in for the reusable-chunk look-up: its row, how often it ran.
struct Offer {
    int calls = 0;
    bool noRow = false;
    long long retVal = 0, archChunkId = 0;
};
Offer g_offer;

int offerBody(ProcCall& call) {
    ++g_offer.calls;
    if (!g_offer.noRow)
        call.yield({DBValue(g_offer.retVal), DBValue(g_offer.archChunkId), DBValue(7LL), DBValue(100LL), DBValue(200LL),
                    DBValue(300LL), DBValue(400LL), DBValue(500LL), DBValue(600LL), DBValue(700LL)});
    return DB_OK;
}

class NewChunkId110Test : public NewChunkIdTest {
protected:
    void SetUp() override {
        NewChunkIdTest::SetUp();
        g_offer = Offer{};
        m_real = replaceProcedure("archGetReUsableChunkId", &offerBody);
    }
    void TearDown() override {
        replaceProcedure("archGetReUsableChunkId", m_real);
        NewChunkIdTest::TearDown();
    }
    static constexpr ZKA_GetNewChunkId110Req_t kRequest{31, 10, 2, 5, 70};

private:
    ProcBody m_real = nullptr;
};

TEST_F(NewChunkId110Test, AnOfferedChunkIsContinuedWithItsOffsetsAndSizes) {
    g_offer.archChunkId = 900;
    const auto reply = post110(kRequest);
    EXPECT_EQ(reply.archChunkId, 900);
    EXPECT_EQ(reply.chunkQuadrelId, 7);
    EXPECT_EQ(reply.isNewChunk, 0);
    EXPECT_EQ(reply.status, 0);
    const int64_t expected[] = {100, 200, 300, 400, 500, 600, 700};
    const int64_t got[] = {reply.physicalOffset, reply.logicalOffset, reply.physicalSize, reply.logicalSize,
                           reply.unCompSize,     reply.afPhysicalSize, reply.afLogicalSize};
    for (size_t i = 0; i < 7; ++i) EXPECT_EQ(got[i], expected[i]) << i;
    EXPECT_EQ(catalog.scalar("SELECT COUNT(*) FROM NBCounter"), 0);  // nothing drawn
}

// Whatever the look-up says short of a chunk, a new id is drawn; only its
// failures are logged.
TEST_F(NewChunkId110Test, WithoutAnOfferANewIdIsDrawn) {
    struct Case {
        const char* name;
        Offer offer;
        int fault;
        int failureLines;
    } cases[] = {
        {"none to continue", {0, false, -1, 0}, 0, 0},
        {"offer without chunk", {0, false, 0, 0}, 0, 0},
        {"procedure error", {0, false, 3, 0}, 0, 1},
        {"no row", {0, true, 0, 0}, 0, 1},
        {"database error", {}, 2011, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        net.clearReplies();
        capture.clear();
        g_offer = c.offer;
        if (c.fault) faults::injectNext(faults::Point::Call, c.fault, "archGetReUsableChunkId");
        const auto reply = post110(kRequest);
        EXPECT_GT(reply.archChunkId, 0);
        EXPECT_EQ(reply.isNewChunk, 1);
        EXPECT_EQ(reply.status, 0);
        EXPECT_EQ(linesWith("Failed to get reusable chunk for for ArchFileId[10], QuadrelId [2], CopyId [5] and "
                            "VolumeId [70]."),
                  c.failureLines);
    }
}

// The look-up runs only for a full placement whose ids fit their columns.
TEST_F(NewChunkId110Test, AnIncompletePlacementSkipsTheLookUp) {
    const ZKA_GetNewChunkId110Req_t requests[] = {
        {31, 0, 2, 5, 70}, {31, 10, 0, 5, 70}, {31, 10, 2, 0, 70}, {31, 10, 2, 5, 0}, {31, 1ULL << 32, 2, 5, 70}};
    long long expectedId = 0;
    for (const auto& req : requests) {
        net.clearReplies();
        const auto reply = post110(req);
        EXPECT_EQ(reply.archChunkId, ++expectedId);
        EXPECT_EQ(reply.isNewChunk, 1);
    }
    EXPECT_EQ(g_offer.calls, 0);
}

TEST_F(NewChunkId110Test, ACounterWithoutIdRepliesStatus2) {
    brokenCounter();
    retryBound("1");
    g_offer.retVal = -1;
    const auto reply = post110(kRequest);
    EXPECT_EQ(reply.status, 2);
    EXPECT_EQ(reply.isNewChunk, 1);
    EXPECT_LT(reply.archChunkId, 1);
}

// ---- the catalogue's choice of a chunk to continue ----

class ReusableChunkTest : public NewChunkIdTest {
protected:
    void SetUp() override {
        NewChunkIdTest::SetUp();
        // Archive file 10 of copy 5: chunk 40 then chunk 41 (on volume 70);
        // chunk 39 empty, as far on as 41 by number, chunk 42 empty, newer
        // by id only. Chunk 50 (volume 71) is the file's on copy 6; chunk 41
        // of deployment 3 holds another archive file; chunk 41 of deployment
        // 1 lies on volume 71. Chunks 43 and 44, with higher numbers, hold
        // archive file 12 and archive file 10 of deployment 3 on copy 5.
        sql("INSERT INTO archChunk (id, quadrelId, volumeId) VALUES (39, 2, 70), (40, 2, 70), (41, 2, 70), (42, 2, 70),"
            " (50, 2, 71), (41, 3, 70), (41, 1, 71), (43, 2, 70), (44, 2, 70)");
        sql("INSERT INTO archChunkMapping (archChunkId, archFileId, quadrelId, archCopyId, chunkNumber, physicalOffset,"
            " logicalOffset, physicalSize, logicalSize, chunkQuadrelId, unCompSize) VALUES"
            " (40, 10, 2, 5, 1, 0, 0, 1000, 1500, 2, 1600), (41, 10, 2, 5, 2, 1000, 1500, 300, 400, 2, 450),"
            " (39, 10, 2, 5, 2, 0, 0, 0, 0, 2, 0), (42, 10, 2, 5, 1, 0, 0, 0, 0, 2, 0),"
            " (50, 10, 2, 6, 3, 0, 0, 7, 7, 2, 7), (41, 11, 2, 5, 1, 0, 0, 1, 1, 3, 1),"
            " (43, 12, 2, 5, 5, 0, 0, 5, 5, 2, 5), (44, 10, 3, 5, 6, 0, 0, 5, 5, 2, 5)");
    }
};

TEST_F(ReusableChunkTest, TheNewestChunkOfTheArchiveFileCopyOnTheVolumeIsContinued) {
    const auto reply = post110({31, 10, 2, 5, 70});
    EXPECT_EQ(reply.archChunkId, 41);
    EXPECT_EQ(reply.chunkQuadrelId, 2);
    EXPECT_EQ(reply.isNewChunk, 0);
    EXPECT_EQ(reply.physicalOffset, 1000);
    EXPECT_EQ(reply.logicalOffset, 1500);
    EXPECT_EQ(reply.physicalSize, 300);
    EXPECT_EQ(reply.logicalSize, 400);
    EXPECT_EQ(reply.unCompSize, 450);
    EXPECT_EQ(reply.afPhysicalSize, 1300);
    EXPECT_EQ(reply.afLogicalSize, 1900);
}

// A piece of an earlier close version carries no known uncompressed size
// (-1): it is continued from nothing, a known size from where it stands.
TEST_F(ReusableChunkTest, AnUnknownUncompressedSizeIsContinuedFromNothing) {
    const struct {
        long long stored;
        int64_t replied;
    } cases[] = {{-1, 0}, {450, 450}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        net.clearReplies();
        sql("UPDATE archChunkMapping SET unCompSize = " + std::to_string(c.stored) + " WHERE archChunkId = 41");
        const auto reply = post110({31, 10, 2, 5, 70});
        EXPECT_EQ(reply.archChunkId, 41);
        EXPECT_EQ(reply.unCompSize, c.replied);
    }
}

TEST_F(ReusableChunkTest, AChunkElsewhereOrSharedIsNotContinued) {
    struct Case {
        const char* name;
        const char* change;
        ZKA_GetNewChunkId110Req_t req;
    } cases[] = {
        {"other volume", "", {31, 10, 2, 5, 71}},
        {"other copy", "", {31, 10, 2, 6, 70}},
        {"shared with another archive file",
         "INSERT INTO archChunkMapping (archChunkId, archFileId, quadrelId, archCopyId, chunkNumber, chunkQuadrelId)"
         " VALUES (41, 11, 2, 5, 1, 2)",
         {31, 10, 2, 5, 70}},
        {"shared with the archive file of that id of another deployment",
         "INSERT INTO archChunkMapping (archChunkId, archFileId, quadrelId, archCopyId, chunkNumber, chunkQuadrelId)"
         " VALUES (41, 10, 3, 5, 1, 2)",
         {31, 10, 2, 5, 70}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        net.clearReplies();
        if (*c.change) sql(c.change);
        const auto reply = post110(c.req);
        EXPECT_EQ(reply.isNewChunk, 1);
        EXPECT_GT(reply.archChunkId, 0);
        EXPECT_NE(reply.archChunkId, 41);
        sql("DELETE FROM archChunkMapping WHERE archChunkId = 41 AND chunkQuadrelId = 2 AND"
            " NOT (archFileId = 10 AND quadrelId = 2)");
    }
}

}  // namespace
