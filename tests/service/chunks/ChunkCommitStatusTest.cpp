#include <array>
#include <string>
#include <utility>
#include <vector>

#include "platform/db/DBProcRegistry.h"
#include "service/chunks/ChunkCommitStatusMsgs.h"
#include "tests/service/chunks/ChunkTestKit.h"

namespace {

using namespace zk::db;

constexpr uint64_t kRequest = 0x0D0001AF, kReply = 0x0D0001B0;
constexpr const char* kProc = "archGetChunkCommitInfo";

// What a stand-in body saw and what it answers.
DBRowValues g_inputs;
std::vector<DBRowValues> g_rows;
int g_result = DB_OK;
// Yields every prepared row before it returns the result, so one script can hold good rows, error
// rows or a failed call without rows.
int standIn(ProcCall& call) {
    g_inputs = call.inputs();
    for (const DBRowValues& row : g_rows) call.yield(row);
    return g_result;
}

// A reply entry's four words.
using Entry = std::array<int64_t, 4>;

// The error code comes first: row(7, 0, 0, 0) is a row that reports error 7 and names no chunk.
DBRowValues row(long long errorCode, long long chunkId, long long volumeId, long long status) {
    return {DBValue(errorCode), DBValue(chunkId), DBValue(volumeId), DBValue(status)};
}

class ChunkCommitStatusTest : public chunktest::ChunkTest {
protected:
    void SetUp() override {
        ChunkTest::SetUp();
        // The entries are freed after the send: read them inside it.
        net.setSink([this](uint64_t code, uint64_t, const void* data, size_t) {
            const auto& reply = *static_cast<const ZKA_ChunkCommitStatus110Resp_t*>(data);
            // The code is tested before any field is read, because the cast above fits only this
            // reply's layout.
            if (code != kReply || !reply.chunks) return;
            for (uint32_t i = 0; i < reply.count; ++i) {
                const ChunkCommitStatusMsg_t& e = reply.chunks[i];
                entries.push_back({e.chunkId, e.volumeId, e.status, static_cast<int64_t>(e.unused)});
            }
        });
        g_inputs.clear();
        g_rows.clear();
        g_result = DB_OK;
    }
    void TearDown() override {
        if (real) replaceProcedure(kProc, real);
        ChunkTest::TearDown();
    }

    // Asks as job 31 of deployment 2 with flags 0x40. The list is taken by value, so it outlives
    // the send; the returned reply's chunks pointer must not be followed, as the entries are freed
    // by then. Compare the copied entries instead.
    ZKA_ChunkCommitStatus110Resp_t ask(std::vector<ChunkCommitStatusMsg_t> chunks) {
        ZKA_ChunkCommitStatus110Req_t req{31, 2, 0x40, static_cast<uint32_t>(chunks.size()), chunks.data()};
        post(kRequest, req);
        return onlyReply<ZKA_ChunkCommitStatus110Resp_t>(kReply);
    }
    void standInBody() { real = replaceProcedure(kProc, &standIn); }

    std::vector<Entry> entries;
    ProcBody real = nullptr;
};

TEST_F(ChunkCommitStatusTest, EachListedChunkGetsTheCataloguesCommitState) {
    sql("INSERT INTO archChunk (id, quadrelId, volumeId) VALUES (500, 2, 70), (501, 2, 71), (503, 3, 73),"
        " (504, 2, 74)");
    // Chunk 501 gets no mapping row, so it is registered only. The mappings of 503 and 504 name
    // chunkQuadrelId 3, which is not the deployment that asks.
    sql("INSERT INTO archChunkMapping (archChunkId, archFileId, quadrelId, archCopyId, chunkQuadrelId)"
        " VALUES (500, 10, 2, 5, 2), (503, 10, 2, 5, 3), (504, 10, 2, 5, 3)");
    // Committed (the catalogue's volume, not the listed one); registered only;
    // unknown (its volume word has bits above the low 32); committed, but
    // under another deployment; registered here, committed only as the
    // other deployment's chunk of that id.
    const auto reply = ask({{500, 69, 9, 0},
                            {501, 71, 9, 0},
                            {502, 0x100000000LL + 77, 9, 0},
                            {503, 73, 9, 0},
                            {504, 74, 9, 0}});
    EXPECT_EQ(reply.status, 0);
    EXPECT_EQ(reply.jobId, 31u);
    EXPECT_EQ(reply.quadrelId, 2u);
    EXPECT_EQ(reply.flags, 0x40u);
    EXPECT_EQ(reply.count, 5u);
    // The listed status 9 is overwritten in every entry. Chunk 500 comes back with the catalogue's
    // volume 70 instead of the listed 69, and the unknown chunk 502 keeps its listed volume cut to
    // the low 32 bits, 77.
    const std::vector<Entry> expected = {
        {500, 70, 1, 0}, {501, 71, 0, 0}, {502, 77, 0, 0}, {503, 73, 0, 0}, {504, 74, 0, 0}};
    EXPECT_EQ(entries, expected);
}

TEST_F(ChunkCommitStatusTest, TheDocumentListsTheChunksInRequestOrder) {
    standInBody();
    // One row for each listed chunk; their ids need not match, since this test compares only the
    // inputs.
    g_rows = {row(0, 1, 1, 1), row(0, 2, 2, 1)};
    // A volume word of all ones above and below is the 32-bit volume -2.
    ask({{-5, static_cast<int64_t>(0xFFFFFFFFFFFFFFFEull), 3, 0}, {9000000000LL, 0x7FFFFFFF, -1, 0}});
    // Inputs in the procedure's order: job, deployment, flags, document. Chunk ids keep all 64
    // bits, while 0x7FFFFFFF is the largest volume that stays positive in 32 bits.
    const DBRowValues expected = {
        DBValue(31LL), DBValue(2LL), DBValue(0x40LL),
        DBValue(
            std::string("<ChunkCommitInfoXML><CHUNK chunkId=\"-5\" volumeId=\"-2\" status=\"3\"/>"
                        "<CHUNK chunkId=\"9000000000\" volumeId=\"2147483647\" status=\"-1\"/></ChunkCommitInfoXML>"))};
    EXPECT_EQ(g_inputs, expected);
    // At the dump level the request and its document are logged.
    zk::settings::set("EventManager", "ARCHIVE_DEBUG_LEVEL", "4");
    // The level is read once and kept, so a change takes effect only after this reset; the same
    // holds for the erase below.
    zk::settings::resetOnceValues();
    net.clearReplies();
    ask({{-5, 7, 3, 0}});
    zk::settings::erase("EventManager", "ARCHIVE_DEBUG_LEVEL");
    zk::settings::resetOnceValues();
    EXPECT_EQ(linesWith("From REQ JobId [31] QuadrelId [2] Flags [64]"), 1);
    EXPECT_EQ(linesWith("XML [<ChunkCommitInfoXML><CHUNK chunkId=\"-5\" volumeId=\"7\" status=\"3\"/></ChunkCommitInfoXML>]"),
              1);
}

TEST_F(ChunkCommitStatusTest, NotEveryChunkAnsweredWithoutErrorIsStatus2WithTheEntriesSoFar) {
    standInBody();
    const std::vector<ChunkCommitStatusMsg_t> asked = {{1, 11, 0, 0}, {2, 12, 0, 0}, {3, 13, 0, 0}};
    // An entry that no row has filled is all zeros.
    const Entry none{};
    struct Case {
        const char* name;
        std::vector<DBRowValues> rows;
        int result;
        std::vector<Entry> expected;
        const char* line;
    } cases[] = {
        {"fewer rows",
         {row(0, 1, 11, 1), row(0, 2, 12, 0)},
         DB_OK,
         {{1, 11, 1, 0}, {2, 12, 0, 0}, none},
         "Store Procedure returned [2] rows for jobId [31] and its request had [3] chunks."},
        {"more rows",
         {row(0, 1, 11, 1), row(0, 2, 12, 1), row(0, 3, 13, 1), row(0, 4, 14, 1)},
         DB_OK,
         {{1, 11, 1, 0}, {2, 12, 1, 0}, {3, 13, 1, 0}},
         "Store Procedure returned [4] rows"},
        {"a row with an error code",
         {row(0, 1, 11, 1), row(7, 0, 0, 0), row(0, 3, 13, 1)},
         DB_OK,
         {{1, 11, 1, 0}, none, none},
         "on job [31], ErrorCode [7]"},
        {"a failed call", {}, 2011, {none, none, none}, "</ChunkCommitInfoXML>] on job [31]: "},
    };
    // Filling stops at the first row with an error, so the good third row of that case leaves its
    // entry zero. A fourth row has no entry to go to and is dropped, yet the surplus alone makes
    // the status 2.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        g_rows = c.rows;
        g_result = c.result;
        net.clearReplies();
        entries.clear();
        const auto reply = ask(asked);
        EXPECT_EQ(reply.status, 2);
        // The count stays that of the request, even when the call failed and no entry was filled.
        EXPECT_EQ(reply.count, 3u);
        EXPECT_EQ(entries, c.expected);
        EXPECT_EQ(linesWith(c.line), 1);
    }
}

TEST_F(ChunkCommitStatusTest, AListWithoutEntriesIsAnsweredWithoutAskingTheCatalogue) {
    standInBody();
    // Two shapes of an empty list: a count of 0, and a count of 2 with no array behind it. The
    // reply's count is 0 for both.
    for (uint32_t count : {0u, 2u}) {
        net.clearReplies();
        entries.clear();
        ZKA_ChunkCommitStatus110Req_t req{31, 2, 0, count, nullptr};
        post(kRequest, req);
        const auto reply = onlyReply<ZKA_ChunkCommitStatus110Resp_t>(kReply);
        EXPECT_EQ(reply.status, 2);
        EXPECT_EQ(reply.count, 0u);
        EXPECT_EQ(reply.chunks, nullptr);
    }
    EXPECT_TRUE(g_inputs.empty());
    EXPECT_EQ(linesWith("failed for job [31]. The input chunk array is empty."), 1);
}

// A job or deployment too wide for the procedure's input is never asked as
// its low half.
TEST_F(ChunkCommitStatusTest, AnIdTooWideForItsInputIsStatus2WithoutACall) {
    standInBody();
    // A good row is ready, so a call made with a cut id would succeed and show up as a filled
    // entry.
    g_rows = {row(0, 1, 11, 1)};
    ChunkCommitStatusMsg_t chunk{1, 11, 0, 0};
    // Each pair has one id with a bit above the low 32: cut short, 31 + 2^32 would be job 31 and 2
    // + 2^32 deployment 2.
    for (auto [jobId, quadrelId] : {std::pair<uint64_t, uint64_t>{31 + (1ull << 32), 2}, {31, 2 + (1ull << 32)}}) {
        net.clearReplies();
        entries.clear();
        ZKA_ChunkCommitStatus110Req_t req{jobId, quadrelId, 0, 1, &chunk};
        post(kRequest, req);
        EXPECT_EQ(onlyReply<ZKA_ChunkCommitStatus110Resp_t>(kReply).status, 2);
        EXPECT_EQ(entries, std::vector<Entry>{Entry{}});
    }
    EXPECT_TRUE(g_inputs.empty());
}

}  // namespace
