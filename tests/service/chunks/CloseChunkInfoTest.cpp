/*
 * Sends requests for closing-chunk information and checks the reply: for each archive file, how
 * far the destination copy already reaches and whether the chunk brings it to the size of its
 * source copy. A request goes out through ask, or by hand for the older layouts, and the sink set
 * up by the base fixture copies the reply into the shared answer before the tests read it. One
 * derived fixture replaces the database procedure and feeds hand-written rows, which isolates the
 * judging of sizes; the other fills catalogue tables and lets the real procedure choose the rows.
 * The fixtures put settings, procedure and rows back afterwards.
 */
#include <cstring>
#include <functional>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/db/DBProcRegistry.h"
#include "service/chunks/CloseChunkInfoMsgs.h"
#include "service/chunks/CloseChunkMsgs.h"
#include "tests/service/chunks/ChunkTestKit.h"

namespace {

using namespace zk::db;

constexpr uint64_t kInfo110 = 0x0D000198, kInfoReply = 0x0D0000A2;
constexpr int kEventDestinationBigger = 0x0D0000C6;

// What the reply carried, read while its entries were still valid.
struct Answer {
    // The archFiles pointer inside this header belongs to the reply that was sent and must not be
    // followed later; comparing it with null is fine. The entries to read are the copies below.
    ZKA_CloseChunkInfoResp_t head;
    std::vector<CloseChunkInfoArchFileMsg_t> entries;
};

// Member order matters, since the tables below fill pieces by position: {10, 400, 9} is archive
// file 10 with 400 bytes physical and 9 logical, and the flags stay 0 unless a fourth value is
// given.
struct Piece {
    uint64_t archFileId;
    int64_t physicalSize;
    int64_t logicalSize;
    uint64_t flags = 0;
};

// Shared base of both fixtures. GoogleTest builds a new object for each test, so answer starts
// empty in each one.
class CloseChunkInfoTest : public chunktest::ChunkTest {
protected:
    void SetUp() override {
        ChunkTest::SetUp();
        // The sink captures this and writes to answer, so it relies on the fixture being alive
        // whenever a reply is sent. It runs while the message is being delivered, which is the
        // moment at which the reply's pointers can be read.
        net.setSink([this](uint64_t code, uint64_t, const void* data, size_t length) {
            // The length check comes before the cast: a message of another size is not read as
            // this record and leaves answer untouched.
            if (code != kInfoReply || length != sizeof(ZKA_CloseChunkInfoResp_t)) return;
            answer.head = *static_cast<const ZKA_CloseChunkInfoResp_t*>(data);
            // A reply without entries carries a null pointer here, and then entries stays as the
            // caller left it. That is why answer is emptied before a request is sent.
            if (answer.head.archFiles)
                answer.entries.assign(answer.head.archFiles, answer.head.archFiles + answer.head.archFileCount);
        });
    }
    void TearDown() override {
        // Done here rather than at the end of a test, because TearDown also runs after a failed
        // ASSERT has left the test body early. A level left behind would change which lines later
        // tests find in the log.
        zk::settings::erase("EventManager", "ARCHIVE_DEBUG_LEVEL");
        ChunkTest::TearDown();
    }
    static void debugLevel(const char* level) {
        zk::settings::set("EventManager", "ARCHIVE_DEBUG_LEVEL", level);
        // The reset has to follow the set, so that a level read earlier in the same test does not
        // stay in force. The tests change the level several times within one body.
        zk::settings::resetOnceValues();
    }

    // A close-chunk information request of version 110 for chunk 500 of copy 7.
    Answer ask(std::vector<Piece> pieces, uint64_t requestFlags = 0, uint64_t archCopyId = 7) {
        // The request only points into this vector, so it has to live until post has returned.
        std::vector<CloseChunkArchFile110Msg_t> entries(pieces.size());
        for (size_t i = 0; i < pieces.size(); ++i) {
            entries[i].archFileId = pieces[i].archFileId;
            // A fixed number that the reply checks ignore; it comes back in the request dump as
            // ChunkID [3].
            entries[i].chunkNumber = 3;
            entries[i].physicalSize = pieces[i].physicalSize;
            entries[i].logicalSize = pieces[i].logicalSize;
            entries[i].flags = pieces[i].flags;
        }
        ZKA_CloseChunk110Req_t req;
        req.jobId = 31;
        req.quadrelId = 2;
        req.archCopyId = archCopyId;
        req.archChunkId = 500;
        req.flags = requestFlags;
        req.archFileCount = static_cast<uint32_t>(entries.size());
        // An empty list goes out as count 0 with a null pointer, the form that the handler must
        // refuse with status 2.
        req.archFiles = entries.empty() ? nullptr : entries.data();
        // Without this, a request that gets no reply would be judged by the answer to the one
        // before it.
        answer = Answer{};
        net.clearReplies();
        post(kInfo110, req);
        // EXPECT and not ASSERT, because GoogleTest's fatal assertions need a function that
        // returns void. On a failure ask therefore still returns, possibly with an empty answer,
        // so callers check the size of entries before they index it where that matters.
        EXPECT_EQ(onlyReply<ZKA_CloseChunkInfoResp_t>(kInfoReply).archChunkId, 500);
        return answer;
    }
    // Counts over everything captured so far, so a loop over cases has to clear the capture before
    // each case to get a count of its own.
    int biggerEvents() const {
        int count = 0;
        for (const auto& e : capture.events()) count += e.messageId == kEventDestinationBigger;
        return count;
    }

    // Written by the sink and handed out by ask as a copy, so an Answer kept by a test does not
    // change when the next request is sent.
    Answer answer;
};

// ---- the handler, on rows that a stand-in of the procedure gives ----

std::vector<DBRowValues> g_rows;

// Stands in for the procedure and yields the global rows in the order they were put in. It ignores
// the call's arguments, so the rows need not fit the request; this is how a row for an archive
// file that was not asked for can reach the handler. Being a free function it has no object to
// hold the rows, hence the global.
int scriptedRows(ProcCall& call) {
    for (const auto& row : g_rows) call.yield(row);
    return DB_OK;
}

// One row of the procedure's result, reduced to what the tests vary. The source flag decides both
// the copy number (4 for the source, 7 for the destination) and the marker column.
struct Row {
    int archFileId;
    bool source;
    long long physicalSize, logicalSize;
    int flags = 0;
    // When set, the two sizes below replace the row's plain sizes in the judgement, while the
    // offsets in the reply still come from the plain ones.
    int reused = 0;
    long long physicalOnReuse = 0, logicalOnReuse = 0;
};

DBRowValues rowOf(const Row& r) {
    // The values carry no column names, so their order and their number of twelve are the contract
    // with the code that reads the rows. Note that flags come fourth, before the sizes, while the
    // reuse sizes precede the reused marker, unlike in Row.
    return {DBValue(static_cast<long long>(r.archFileId)),
            DBValue(2LL),
            DBValue(r.source ? 4LL : 7LL),
            DBValue(static_cast<long long>(r.flags)),
            DBValue(1LL),
            DBValue(3LL),
            DBValue(r.physicalSize),
            DBValue(r.logicalSize),
            DBValue(r.source ? 1LL : 0LL),
            DBValue(r.physicalOnReuse),
            DBValue(r.logicalOnReuse),
            DBValue(static_cast<long long>(r.reused))};
}

class ScriptedInfoTest : public CloseChunkInfoTest {
protected:
    void SetUp() override {
        CloseChunkInfoTest::SetUp();
        // The replaced body is kept, since the registry outlives this fixture and the catalogue
        // tests need the real procedure again.
        m_real = replaceProcedure("archChunkCloseInfo", &scriptedRows);
    }
    void TearDown() override {
        // Undone in the reverse order of SetUp. The rows are global as well, so they are cleared
        // here and cannot leak into the next test.
        replaceProcedure("archChunkCloseInfo", m_real);
        g_rows.clear();
        CloseChunkInfoTest::TearDown();
    }
    // Replaces the rows instead of adding to them. They stay in place for as many requests as
    // follow, until the next call or TearDown.
    static void script(std::initializer_list<Row> rows) {
        g_rows.clear();
        for (const Row& r : rows) g_rows.push_back(rowOf(r));
    }

private:
    ProcBody m_real = nullptr;
};

// The destination's size so far plus the chunk's piece against the source's
// size, physical or (request flag 0x4) logical; pieces flagged 0x80 or 0x20
// against a source of the other flag expect 128 bytes less or more.
TEST_F(ScriptedInfoTest, TheChunkCompletesTheArchiveFileWhenItReachesTheSourceSize) {
    // Most cases start at 600 of 1000. A piece of 400 gives 1000 and completes the file, 399 gives
    // 999 and does not, 401 gives 1001 and raises the event unless request flag 0x2 accepts it as
    // complete. With 0x80 on 0x20 the target is 1000 - 128 = 872, met by 600 + 272; with 0x20 on
    // 0x80 it is 1128, met by 600 + 528. For these mixed pairs a miss is silent: 600 + 500 is
    // above 872 and still raises no event. The shift applies to logical sizes only.
    struct Case {
        const char* name;
        uint64_t requestFlags;
        Piece piece;
        Row source, destination;
        uint64_t isLastChunk;
        int events;
    } cases[] = {
        {"physical equal", 0, {10, 400, 9}, {10, true, 1000, 5}, {10, false, 600, 5}, 1, 0},
        {"physical smaller", 0, {10, 399, 9}, {10, true, 1000, 5}, {10, false, 600, 5}, 0, 0},
        {"physical bigger", 0, {10, 401, 0}, {10, true, 1000, 5}, {10, false, 600, 5}, 0, 1},
        {"bigger, ignored", 0x2, {10, 401, 0}, {10, true, 1000, 5}, {10, false, 600, 5}, 1, 0},
        {"logical equal", 0x4, {10, 9, 400}, {10, true, 5, 1000}, {10, false, 5, 600}, 1, 0},
        {"logical bigger", 0x4, {10, 0, 401}, {10, true, 5, 1000}, {10, false, 5, 600}, 0, 1},
        {"0x80 on 0x20, -128", 0x4, {10, 0, 272, 0x80}, {10, true, 0, 1000, 0x20}, {10, false, 0, 600}, 1, 0},
        {"0x80 on 0x20, 0", 0x4, {10, 0, 400, 0x80}, {10, true, 0, 1000, 0x20}, {10, false, 0, 600}, 0, 0},
        {"0x80 on 0x20, bigger", 0x4, {10, 0, 500, 0x80}, {10, true, 0, 1000, 0x20}, {10, false, 0, 600}, 0, 0},
        {"0x20 on 0x80, +128", 0x4, {10, 0, 528, 0x20}, {10, true, 0, 1000, 0x80}, {10, false, 0, 600}, 1, 0},
        {"0x20 on 0x80, -128", 0x4, {10, 0, 272, 0x20}, {10, true, 0, 1000, 0x80}, {10, false, 0, 600}, 0, 0},
        {"0x80 on 0x20, physical", 0, {10, 400, 0, 0x80}, {10, true, 1000, 0, 0x20}, {10, false, 600, 0}, 1, 0},
        {"0x80 on a source without 0x20", 0x4, {10, 0, 400, 0x80}, {10, true, 0, 1000}, {10, false, 0, 600}, 1, 0},
        {"0x20 on a source without 0x80", 0x4, {10, 0, 400, 0x20}, {10, true, 0, 1000}, {10, false, 0, 600}, 1, 0},
        // Bit 0x1 of the request or of a piece is none of the flags above.
        {"request flag 0x1, bigger", 0x1, {10, 401, 0}, {10, true, 1000, 5}, {10, false, 600, 5}, 0, 1},
        {"0x1 on 0x80, +128", 0x4, {10, 0, 528, 0x1}, {10, true, 0, 1000, 0x80}, {10, false, 0, 600}, 0, 1},
        {"0x1 on 0x20, -128", 0x4, {10, 0, 272, 0x1}, {10, true, 0, 1000, 0x20}, {10, false, 0, 600}, 0, 0},
        // The chunk was copied before: its size so far leaves out this chunk.
        {"reused", 0, {10, 400, 0}, {10, true, 1000, 0}, {10, false, 1000, 0, 0, 1, 600, 0}, 1, 0},
        {"reused, logical", 0x4, {10, 0, 400}, {10, true, 0, 1000}, {10, false, 0, 1000, 0, 1, 0, 600}, 1, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Both the log lines and the events are counted per case below.
        capture.clear();
        // Source row first, destination second; another test shows that the order within a pair is
        // free.
        script({c.source, c.destination});
        const Answer a = ask({c.piece}, c.requestFlags);
        EXPECT_EQ(a.head.status, 0);
        ASSERT_EQ(a.entries.size(), 1u);
        EXPECT_EQ(a.entries[0].archFileId, 10u);
        // The offset is the destination's whole size, even for a chunk copied before: the reused
        // case reports 1000 although it is judged from 600.
        EXPECT_EQ(a.entries[0].physicalOffset, c.destination.physicalSize);
        EXPECT_EQ(a.entries[0].logicalOffset, c.destination.logicalSize);
        EXPECT_EQ(a.entries[0].isLastChunk, c.isLastChunk);
        EXPECT_EQ(biggerEvents(), c.events);
        // The log line about the bigger size appears with the event and also when the difference
        // is ignored. Testing flag 0x2 alone is enough here because the one case that sets it is
        // also a bigger one; a new case with 0x2 and a fitting size would need another condition.
        const bool bigger = c.events || (c.requestFlags & 0x2);
        // The bool counts as 1 or 0, so the line is expected exactly once or not at all.
        EXPECT_EQ(linesWith("The size of archFile [10] on destination copy [7] is bigger than that on source copy. "
                            "Dest chunk [500]"),
                  bigger);
        EXPECT_EQ(linesWith("Ignoring this size difference."), bigger && !c.events);
    }
}

// The earlier request records carry the same entries with another layout.
template <class Req>
Req earlierRequest(std::vector<typename std::remove_pointer_t<decltype(Req::archFiles)>>& entries) {
    // The members set here have the same names in both older records, so one template serves them.
    // The record points into the caller's vector, which must neither grow nor go away before the
    // request is posted.
    Req req;
    req.jobId = 31;
    req.quadrelId = 2;
    req.archCopyId = 7;
    req.archChunkId = 500;
    req.archFileCount = static_cast<uint32_t>(entries.size());
    req.archFiles = entries.data();
    return req;
}

TEST_F(ScriptedInfoTest, VersionsEightyAndHundredAnswerAsVersion110) {
    std::vector<CloseChunkArchFile80Msg_t> entries80(1);
    std::vector<CloseChunkArchFile100Msg_t> entries100(1);
    // The 100 entry converts to a pointer to the 80 entry, so one loop can fill the shared members
    // of both.
    for (CloseChunkArchFile80Msg_t* e : {&entries80[0], static_cast<CloseChunkArchFile80Msg_t*>(&entries100[0])}) {
        e->archFileId = 10;
        e->physicalSize = 400;
        e->reserved1 = 9;  // the dump's second field in these forms
    }
    auto req80 = earlierRequest<ZKA_CloseChunk80Req_t>(entries80);
    auto req100 = earlierRequest<ZKA_CloseChunk100Req_t>(entries100);
    // The two records differ in type, so each post is wrapped in a function to let one loop send
    // both. The lambdas hold references to the requests, which live to the end of the test.
    const std::pair<uint64_t, std::function<void()>> forms[] = {{0x0D000124, [&] { post(0x0D000124, req80); }},
                                                                 {0x0D000184, [&] { post(0x0D000184, req100); }}};
    for (const auto& [code, send] : forms) {
        SCOPED_TRACE(code);
        script({{10, true, 1000, 5}, {10, false, 600, 5}});
        // These requests do not go through ask, so its clearing steps are repeated by hand.
        answer = Answer{};
        net.clearReplies();
        send();
        EXPECT_EQ(onlyReply<ZKA_CloseChunkInfoResp_t>(kInfoReply).archChunkId, 500);
        EXPECT_EQ(answer.head.status, 0);
        ASSERT_EQ(answer.entries.size(), 1u);
        // Same judgement as for version 110: 600 so far plus the piece of 400 reaches the source's
        // 1000.
        EXPECT_EQ(answer.entries[0].physicalOffset, 600);
        EXPECT_EQ(answer.entries[0].isLastChunk, 1u);
    }
    // Raised only after the loop, so the dump is looked at for one request alone.
    debugLevel("4");
    capture.clear();
    script({{10, true, 1000, 5}, {10, false, 600, 5}});
    net.clearReplies();
    post(0x0D000124, req80);
    EXPECT_EQ(linesWith("AF [10] ChunkID [9] PhysicalSize [400] PhysicalOffset [0]"), 1);
}

TEST_F(ScriptedInfoTest, ABiggerDestinationIsReportedWithTheArchiveFileAndCopy) {
    script({{10, true, 1000, 2000}, {10, false, 600, 1500}});
    // Physically 600 + 401 - 1000 = 1, logically 1500 + 600 - 2000 = 100. The request flags are 0,
    // so the physical size decides, but the log line gives both differences.
    const Answer a = ask({{10, 401, 600}});
    EXPECT_EQ(a.head.status, 0);
    EXPECT_TRUE(capture.contains("Difference of physicalSize [1], Difference of logicalSize [100]"));
    const auto events = capture.events();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].severity, "Critical");
    EXPECT_EQ(events[0].messageId, kEventDestinationBigger);
    EXPECT_EQ(events[0].jobId, 31);
    EXPECT_EQ(events[0].flags, 256);
    ASSERT_EQ(events[0].args.size(), 2u);
    const unsigned long expected[] = {10, 7};  // the archive file, the destination copy
    for (size_t i = 0; i < 2; ++i) {
        unsigned long value = 0;
        // The arguments are captured as raw bytes. The size has to be asserted before the copy, or
        // memcpy could read past a shorter argument.
        ASSERT_EQ(events[0].args[i].bytes.size(), sizeof(value));
        std::memcpy(&value, events[0].args[i].bytes.data(), sizeof(value));
        EXPECT_EQ(value, expected[i]);
    }
}

// Entries come back at the positions of the request, whatever the order of
// the rows; an archive file needs its source row and its destination row.
TEST_F(ScriptedInfoTest, EachArchiveFileNeedsItsTwoRows) {
    // The ids are those expected at the two positions of the reply, and an id of 0 marks a
    // position that no row filled. Status 2 does not mean an empty reply: with three rows for two
    // files both ids are still filled in.
    struct Case {
        const char* name;
        std::vector<Row> rows;
        int64_t status;
        uint64_t ids[2];
        const char* line;
    } cases[] = {
        {"both, in either order",
         {{11, false, 50, 0}, {11, true, 80, 0}, {10, true, 90, 0}, {10, false, 60, 0}},
         0,
         {10, 11},
         ""},
        {"an odd count",
         {{10, true, 90, 0}, {10, false, 60, 0}, {11, true, 80, 0}},
         2,
         {10, 11},
         "Cursor returned [3] rows for archFile [10,11] on destination copy [7] and its source copy."},
        {"a pair without source row",
         {{10, false, 90, 0}, {10, false, 60, 0}, {11, true, 80, 0}, {11, false, 50, 0}},
         2,
         {10, 11},
         "Archive file [10] lacks its row on destination copy [7] or on its source copy."},
        {"a pair of two archive files",
         {{10, true, 90, 0}, {11, false, 50, 0}, {11, true, 80, 0}, {10, false, 60, 0}},
         2,
         {10, 11},
         "Archive file [11] lacks its row"},
        {"an archive file not asked for",
         {{10, true, 90, 0}, {10, false, 60, 0}, {12, true, 1, 0}, {12, false, 1, 0}},
         2,
         {10, 0},
         ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        capture.clear();
        g_rows.clear();
        // Filled by hand because script takes an initializer list, which cannot be made from a
        // vector.
        for (const Row& r : c.rows) g_rows.push_back(rowOf(r));
        // In the first case both files complete, 60 + 30 = 90 and 50 + 30 = 80, with their rows
        // given in the opposite order to the request.
        const Answer a = ask({{10, 30, 0}, {11, 30, 0}});
        EXPECT_EQ(a.head.status, c.status);
        EXPECT_EQ(a.head.archFileCount, 2u);
        ASSERT_EQ(a.entries.size(), 2u);
        EXPECT_EQ(a.entries[0].archFileId, c.ids[0]);
        EXPECT_EQ(a.entries[1].archFileId, c.ids[1]);
        // An empty string means that the case expects no particular line, so nothing is looked up.
        if (*c.line) {
            EXPECT_EQ(linesWith(c.line), 1);
        }
        EXPECT_EQ(biggerEvents(), 0);
    }
    // Complete pairs are judged, an incomplete one is not.
    script({{10, false, 900, 0}, {10, false, 60, 0}, {11, true, 80, 0}, {11, false, 50, 0}});
    // File 10 has two destination rows and no source, so it has nothing to be compared with and
    // stays at 0. File 11 is still judged: 50 + 30 reaches 80.
    const Answer a = ask({{10, 30, 0}, {11, 30, 0}});
    EXPECT_EQ(a.entries[0].isLastChunk, 0u);
    EXPECT_EQ(a.entries[1].isLastChunk, 1u);
}

TEST_F(ScriptedInfoTest, NoEntriesOrAFailedReadAnswerStatus2) {
    const Answer none = ask({});
    EXPECT_EQ(none.head.status, 2);
    EXPECT_EQ(none.head.archFileCount, 0u);
    // The null pointer and the count of 0 go together, so a receiver that loops over the count
    // never touches the pointer.
    EXPECT_EQ(none.head.archFiles, nullptr);
    EXPECT_EQ(linesWith("getCloseChunkInfo() failed for chunk [500]. The input afileArray is empty."), 1);
    ZKA_CloseChunk110Req_t countOnly;  // a count without its entries
    countOnly.quadrelId = 2;
    countOnly.archCopyId = 7;
    countOnly.archChunkId = 500;
    countOnly.archFileCount = 2;
    answer = Answer{};
    net.clearReplies();
    post(kInfo110, countOnly);
    EXPECT_EQ(onlyReply<ZKA_CloseChunkInfoResp_t>(kInfoReply).status, 2);
    // The reply gives the number of entries it really carries, not the 2 that the request claimed.
    EXPECT_EQ(answer.head.archFileCount, 0u);
    // The capture was not cleared, so the line from the first request is counted again.
    EXPECT_EQ(linesWith("getCloseChunkInfo() failed for chunk [500]. The input afileArray is empty."), 2);

    script({{10, true, 90, 0}, {10, false, 60, 0}});
    injectFetchFault();
    const Answer failed = ask({{10, 30, 0}});
    EXPECT_EQ(failed.head.status, 2);
    // A failed read still answers with one entry for the one requested; only the status tells that
    // its contents do not count.
    EXPECT_EQ(failed.entries.size(), 1u);
    EXPECT_EQ(linesWith("Failed to get archFile [10] on destination copy [7]"), 1);

    // The copy number is 4294967303, which would become 7 if cut to 32 bits. The rows for copy 7
    // are still scripted, so a cut number would find them; the id of 0 shows that none was used.
    const Answer tooWide = ask({{10, 30, 0}}, 0, 7 + (1ULL << 32));
    EXPECT_EQ(tooWide.head.status, 2);
    EXPECT_EQ(tooWide.entries[0].archFileId, 0u);
}

// The request dump only at debug level 4 exactly; the row lines from level 4 on.
TEST_F(ScriptedInfoTest, TheRequestIsDumpedAtLevel4Only) {
    script({{10, true, 90, 0}, {10, false, 60, 0}});
    for (const char* level : {"3", "4", "5"}) {
        SCOPED_TRACE(level);
        debugLevel(level);
        capture.clear();
        // Flags 0x6 make the number in the dump recognisable, where the default 0 could also come
        // from a field that was never read.
        ask({{10, 30, 0}}, 0x6);
        EXPECT_EQ(linesWith("From REQ JobId [31] QuadrelId [2] archCopyId [7] archChunkId [500] Flags [6]"),
                  *level == '4');
        EXPECT_EQ(linesWith("AF [10] ChunkID [3] PhysicalSize [30] PhysicalOffset [0] LogicalSize [0]"), *level == '4');
        // Compared with '3' because this line appears at both higher levels, unlike the dump.
        EXPECT_EQ(linesWith("Getting ArchChunkCloseInfo for CopyId [7] QuadrelId [2] AF List[10]"), *level != '3');
    }
}

// ---- the catalogue's rows ----

// Policy 1 with primary copy 4, secondary copy 7 (stored source 0: the
// primary) and copy 8 copying from copy 7. Archive file 10: 1000 bytes on
// copy 4, 600 so far on copy 7. Archive file 11: 2000 on copy 4; on copy 7
// 500 in chunk 301 and 300 in this chunk 500, copied once before.
class CatalogInfoTest : public CloseChunkInfoTest {
protected:
    void SetUp() override {
        CloseChunkInfoTest::SetUp();
        // File 10 on copy 4 adds up from two chunks to 700 + 300 = 1000 physical and 800 + 400 =
        // 1200 logical, and its copy flags 32 are the 0x20 of the logical comparison. Chunk 500 is
        // the chunk that ask names, so its row for file 11 is the earlier copy of the same chunk.
        sql("INSERT INTO archGroup (id, defaultCopy) VALUES (1, 4);"
            " INSERT INTO archGroupCopy (id, archGroupId, sourceCopyId) VALUES (4, 1, 0), (7, 1, 0), (8, 1, 7);"
            " INSERT INTO archFileCopy (archFileId, quadrelId, archCopyId, flags, lastChunkNumber) VALUES"
            " (10, 2, 4, 32, 2), (10, 2, 7, 0, 1), (11, 2, 4, 0, 1), (11, 2, 7, 0, 2);"
            " INSERT INTO archChunkMapping (archChunkId, archFileId, quadrelId, archCopyId, chunkNumber, physicalSize,"
            " logicalSize, chunkQuadrelId) VALUES (100, 10, 2, 4, 1, 700, 800, 2), (101, 10, 2, 4, 2, 300, 400, 2),"
            " (300, 10, 2, 7, 1, 600, 700, 2), (102, 11, 2, 4, 1, 2000, 2100, 2), (301, 11, 2, 7, 1, 500, 550, 2),"
            " (500, 11, 2, 7, 2, 300, 330, 2)");
    }
};

TEST_F(CatalogInfoTest, TheDestinationIsJudgedAgainstItsSourceCopy) {
    // Asked for in the order 11, 10 against the order of the ids, so the checks by position also
    // show that the reply follows the request.
    const Answer a = ask({{11, 300, 0}, {10, 400, 0}});
    EXPECT_EQ(a.head.status, 0);
    ASSERT_EQ(a.entries.size(), 2u);
    EXPECT_EQ(a.entries[0].archFileId, 11u);
    EXPECT_EQ(a.entries[0].physicalOffset, 800);  // this chunk's earlier copy counted
    EXPECT_EQ(a.entries[0].logicalOffset, 880);
    EXPECT_EQ(a.entries[0].isLastChunk, 0u);  // 500 + 300 of 2000
    EXPECT_EQ(a.entries[1].archFileId, 10u);
    EXPECT_EQ(a.entries[1].physicalOffset, 600);
    EXPECT_EQ(a.entries[1].logicalOffset, 700);
    EXPECT_EQ(a.entries[1].isLastChunk, 1u);  // 600 + 400 of 1000
    EXPECT_EQ(biggerEvents(), 0);
    // Compared logically, a piece marked 0x80 completes a file whose source copy
    // is marked 0x20 (file 10 on copy 4) 128 bytes short: 700 + 372 of 1200.
    EXPECT_EQ(ask({{10, 0, 372, 0x80}}, 0x4).entries.at(0).isLastChunk, 1u);
}

// Archive file 12: 800 bytes (880 logical) on copy 4; on copy 7 500 (550) in
// chunk 302 and 300 (330) in this chunk 500, copied once before. Deployment 1
// has an archive file 12 of its own on copy 7.
TEST_F(CatalogInfoTest, AChunkCopiedAgainIsJudgedWithoutItsEarlierPieces) {
    // The 900 bytes in deployment 1 share the file and copy number with the destination. If
    // deployments were mixed up, the offset below would be 1700 and not 800.
    sql("INSERT INTO archFileCopy (archFileId, quadrelId, archCopyId) VALUES (12, 1, 7), (12, 2, 4), (12, 2, 7);"
        " INSERT INTO archChunkMapping (archChunkId, archFileId, quadrelId, archCopyId, chunkNumber, physicalSize,"
        " logicalSize, chunkQuadrelId) VALUES (303, 12, 1, 7, 1, 900, 990, 1), (103, 12, 2, 4, 1, 800, 880, 2),"
        " (302, 12, 2, 7, 1, 500, 550, 2), (500, 12, 2, 7, 2, 300, 330, 2)");
    const struct {
        const char* name;
        uint64_t requestFlags;
        Piece piece;
    } cases[] = {{"physical", 0, {12, 300, 0}}, {"logical", 0x4, {12, 0, 330}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        capture.clear();
        const Answer a = ask({c.piece}, c.requestFlags);
        EXPECT_EQ(a.head.status, 0);
        ASSERT_EQ(a.entries.size(), 1u);
        EXPECT_EQ(a.entries[0].physicalOffset, 800);
        EXPECT_EQ(a.entries[0].logicalOffset, 880);
        EXPECT_EQ(a.entries[0].isLastChunk, 1u);  // 500 + 300 of 800, 550 + 330 of 880
        // Counting the earlier pieces of chunk 500 would give 800 + 300 = 1100 of 800 and raise
        // the event.
        EXPECT_EQ(biggerEvents(), 0);
    }

    // Archive file 13's only piece on copy 7 is in this chunk: copied again, it is judged from nothing.
    sql("INSERT INTO archFileCopy (archFileId, quadrelId, archCopyId) VALUES (13, 2, 4), (13, 2, 7);"
        " INSERT INTO archChunkMapping (archChunkId, archFileId, quadrelId, archCopyId, chunkNumber, physicalSize,"
        " logicalSize, chunkQuadrelId) VALUES (104, 13, 2, 4, 1, 300, 330, 2), (500, 13, 2, 7, 1, 300, 330, 2)");
    const Answer a = ask({{13, 300, 0}});
    ASSERT_EQ(a.entries.size(), 1u);
    EXPECT_EQ(a.entries[0].isLastChunk, 1u);  // 0 + 300 of 300
    EXPECT_EQ(biggerEvents(), 0);
}

TEST_F(CatalogInfoTest, ACopyReadsFromItsStoredSourceAndNeedsRowsOnBoth) {
    sql("INSERT INTO archFileCopy (archFileId, quadrelId, archCopyId) VALUES (10, 2, 8);"
        " INSERT INTO archChunkMapping (archChunkId, archFileId, quadrelId, archCopyId, chunkNumber, physicalSize,"
        " chunkQuadrelId) VALUES (700, 10, 2, 8, 1, 200, 2)");
    // Measured against the primary copy 4 with its 1000 bytes, the same 600 would not complete the
    // file, so the 1 proves that copy 7 was the source.
    Answer a = ask({{10, 400, 0}}, 0, 8);  // 200 + 400 of copy 7's 600
    EXPECT_EQ(a.head.status, 0);
    EXPECT_EQ(a.entries[0].physicalOffset, 200);
    EXPECT_EQ(a.entries[0].isLastChunk, 1u);

    // File 11 has a row on the source copy 7 only, hence the single row in the line below.
    a = ask({{11, 100, 0}}, 0, 8);  // no archive file copy of 11 on copy 8
    EXPECT_EQ(a.head.status, 2);
    EXPECT_EQ(linesWith("Cursor returned [1] rows for archFile [11] on destination copy [8] and its source copy."), 1);

    // A copy stored as its own source reads from the policy's primary copy.
    sql("INSERT INTO archGroupCopy (id, archGroupId, sourceCopyId) VALUES (9, 1, 9);"
        " INSERT INTO archFileCopy (archFileId, quadrelId, archCopyId) VALUES (10, 2, 9);"
        " INSERT INTO archChunkMapping (archChunkId, archFileId, quadrelId, archCopyId, chunkNumber, physicalSize,"
        " chunkQuadrelId) VALUES (701, 10, 2, 9, 1, 200, 2)");
    // Were copy 9 compared with itself, 200 + 400 would exceed its own 200 and raise the event;
    // against copy 4 the file is just unfinished.
    a = ask({{10, 400, 0}}, 0, 9);  // 200 + 400 of copy 4's 1000
    EXPECT_EQ(a.head.status, 0);
    EXPECT_EQ(a.entries[0].physicalOffset, 200);
    EXPECT_EQ(a.entries[0].isLastChunk, 0u);
    EXPECT_EQ(biggerEvents(), 0);

    // Copy 1 is a source like any other; a destination without pieces yet starts at 0. A copy of a
    // policy without its row has no source copy.
    sql("INSERT INTO archGroupCopy (id, archGroupId, sourceCopyId) VALUES (1, 1, 0), (6, 1, 1), (5, 3, 0);"
        " INSERT INTO archFileCopy (archFileId, quadrelId, archCopyId) VALUES (10, 2, 1), (10, 2, 6), (10, 2, 5);"
        " INSERT INTO archChunkMapping (archChunkId, archFileId, quadrelId, archCopyId, chunkNumber, physicalSize,"
        " chunkQuadrelId) VALUES (702, 10, 2, 1, 1, 600, 2)");
    a = ask({{10, 600, 0}}, 0, 6);  // 0 + 600 of copy 1's 600
    EXPECT_EQ(a.head.status, 0);
    // The destination has a file copy but no mapping rows. Its missing sizes must come out as 0
    // and not make the request fail.
    EXPECT_EQ(a.entries[0].physicalOffset, 0);
    EXPECT_EQ(a.entries[0].logicalOffset, 0);
    EXPECT_EQ(a.entries[0].isLastChunk, 1u);
    a = ask({{10, 400, 0}}, 0, 5);
    EXPECT_EQ(a.head.status, 2);
}

}  // namespace
