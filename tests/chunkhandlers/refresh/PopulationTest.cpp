// The population of a media refresh job with the catalogue scripted: the
// media skipped by reason (lines, events in groups of ten, pending reason),
// the status rows of a transitive copy, and the work list through the media
// refresh insert with each of its result codes.
#include <algorithm>
#include <list>
#include <string>
#include <vector>

#include "tests/chunkhandlers/refresh/RefreshKit.h"

namespace refreshtest {
namespace {

using zk::db::DBRowValues;

// Serves both as the id of the skipped-media events and as the pending reason most skip reasons
// leave.
constexpr int kSkippedMediaEvent = 0x20000109;
// The two tags separate the population's lines from those of the work list, so whole lists of
// lines can be compared exactly, order and count included.
const std::string kPopulateTag = "AMChunkRefreshHandler::populateToBeRefreshedArchFiles";
const std::string kWorkListTag = "AMChunkRefreshHandler::setChunksToRefreshByStream";

inline Script g_addFiles, g_insert, g_segment;

// A row for one skipped medium: its volume, a negative reason and its name, which may be empty.
DBRowValues skippedMedium(long long volumeId, long long reason, const std::string& name) {
    return {volumeId, reason, name};
}
// A row for the copy as a whole, in the same three columns. Volume 0 and an empty name set it
// apart from a medium, so one answer can mix both kinds: copyState(2) gives 0, 2 and "".
DBRowValues copyState(long long state) { return {0LL, state, std::string()}; }

// The job covers the whole policy and the handler knows two transitive copies, 12 from source 11
// and 14 from source 13. Tests call the population or the work list directly, without the set-up.
class PopulationTest : public RefreshTest {
protected:
    PopulationTest() {
        g_addFiles = {};
        g_insert = {};
        g_segment = {};
        // The segment procedure answers one row of zeros and an empty text, so that work list
        // tests depend on the insert alone.
        g_segment.rows = {{0LL, std::string(), 0LL}};
        handler.forJob(0);
        handler.describeCopy(kTransitiveCopy, transitiveCopy(kSourceCopy, "copy12"));
        handler.describeCopy(14, transitiveCopy(13, "copy14"));
    }
    // Populates copy 12 unless told otherwise, with the second argument fixed at false.
    bool populate(std::list<int> copies = {kTransitiveCopy}) {
        return handler.populateToBeRefreshedArchFiles(copies, false);
    }
    // Picks the events by id and keeps their order, so other events raised on the way do not
    // disturb the comparisons.
    std::vector<zk::log::Event> skippedMediaEvents() const {
        std::vector<zk::log::Event> events;
        for (const zk::log::Event& e : capture.events())
            if (e.messageId == kSkippedMediaEvent) events.push_back(e);
        return events;
    }

    zk::test::ProcedureStandIn addFiles{"archMediaRefreshingAddArchFileCopy", &scriptedBody<g_addFiles>};
    zk::test::ProcedureStandIn insert{"archChunkToMediaRefreshInsert", &scriptedBody<g_insert>};
    zk::test::ProcedureStandIn segment{"archChunkToReplicateSegment", &scriptedBody<g_segment>};
    RefreshHandler handler;
};

// A medium's skip reason goes two ways: a log line for each medium at once, and an event that
// gathers the names by reason for each copy.
TEST_F(PopulationTest, SkippedMediaAreLoggedWithTheirReasonAndReportedByList) {
    // Reason -3 comes three times, once without a name, and -9 is a code without a text of its
    // own. Both odd rows must be logged, but neither may show up in an event.
    g_addFiles.rows = {skippedMedium(501, -3, "BAD1"),  skippedMedium(502, -2, "MORE1"),
                       skippedMedium(503, -4, "PART1"), skippedMedium(504, -6, "GONE1"),
                       skippedMedium(505, -9, "ODD1"),  skippedMedium(506, -3, ""),
                       skippedMedium(507, -3, "BAD2"),  copyState(0)};
    ASSERT_TRUE(populate({kTransitiveCopy, 14}));
    // The caller passes transitive copies 12 and 14, while the procedure is asked by source copy.
    EXPECT_EQ(inputsAt(g_addFiles, 0), (std::vector<long long>{kSourceCopy, 13}));
    EXPECT_EQ(inputsAt(g_addFiles, 1), (std::vector<long long>{0, 0}));
    const std::vector<std::string> lines = linesOf(capture, kPopulateTag);
    // Nine lines belong to each copy: seven media, one for the state row and the closing success
    // line.
    const std::vector<std::string> firstCopy(lines.begin(), lines.begin() + 9);
    EXPECT_EQ(firstCopy, (std::vector<std::string>{
                             "Transitive copy [12] of copy [11]: Skipped Media [BAD1]. VolumeID [501]. Reason [-3:Either "
                             "the picked or its dependent media is bad.]",
                             "Transitive copy [12] of copy [11]: Skipped Media [MORE1]. VolumeID [502]. Reason "
                             "[-2:Additional media required.]",
                             "Transitive copy [12] of copy [11]: Skipped Media [PART1]. VolumeID [503]. Reason "
                             "[-4:Either the picked or its dependent media is not full.]",
                             "Transitive copy [12] of copy [11]: Skipped Media [GONE1]. VolumeID [504]. Reason "
                             "[-6:Either the picked or its dependent media is exported.]",
                             "Transitive copy [12] of copy [11]: Skipped Media [ODD1]. VolumeID [505]. Reason "
                             "[-9:Unknown Reason]",
                             "Transitive copy [12] of copy [11]: Skipped Media []. VolumeID [506]. Reason [-3:Either "
                             "the picked or its dependent media is bad.]",
                             "Transitive copy [12] of copy [11]: Skipped Media [BAD2]. VolumeID [507]. Reason [-3:Either "
                             "the picked or its dependent media is bad.]",
                             "Transitive copy [12] of copy [11]: Found no media to refresh.",
                             "Succeeded for source copy [11]"}));
    EXPECT_EQ(lines.back(), "Succeeded for source copy [13]");
    // Each copy reports its own lists: the second copy's rows are the same script.
    std::vector<std::string> texts;
    // Four events are expected for each copy, one per known reason. The unknown reason raises
    // none, and the nameless medium adds no empty entry to "BAD1,BAD2".
    for (const zk::log::Event& e : skippedMediaEvents()) {
        EXPECT_EQ(e.severity, "Major");
        EXPECT_EQ(e.jobId, kRefreshJob);
        EXPECT_EQ(e.flags, 0);
        ASSERT_EQ(textsOf(e).size(), 1u);
        texts.push_back(textsOf(e)[0]);
    }
    const std::vector<std::string> oneCopy = {
        "BAD1,BAD2 media are skipped from being refreshed since either they or their dependent media are bad.",
        "MORE1 media are skipped from being refreshed since they require additional media.",
        "PART1 media are skipped from being refreshed since either they or their dependent media are not full.",
        "GONE1 media are skipped from being refreshed since they or their dependent media are exported."};
    std::vector<std::string> twoCopies = oneCopy;
    twoCopies.insert(twoCopies.end(), oneCopy.begin(), oneCopy.end());
    EXPECT_EQ(texts, twoCopies);
    EXPECT_EQ(handler.messageId(), kSkippedMediaEvent);
    // Several events were raised, yet the pending reason holds a single argument: the texts do not
    // pile up.
    EXPECT_EQ(handler.messageArgCount(), 1u);
}

// Names are split into events of ten, and each case checks one edge of that split together with
// the reason left behind.
TEST_F(PopulationTest, EventsCarryTenNamesEachAndOnlyNotFullMediaSetNoReason) {
    struct Case {
        int reason;
        int media;
        std::vector<size_t> namesPerEvent;
        int message;
    };
    // 25 media give 10, 10 and 5. Exactly 10 give one event and no empty second one, 11 give 10
    // and 1, and none give no event. Reason -4 raises its events but leaves the pending reason at
    // 0.
    const Case cases[] = {
        {-3, 25, {10, 10, 5}, kSkippedMediaEvent},
        {-6, 10, {10}, kSkippedMediaEvent},
        {-4, 11, {10, 1}, 0},
        {-2, 0, {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.reason << " x " << c.media);
        capture.clear();
        // The handler is shared, so the reason set by the first two cases would otherwise still be
        // there when the third expects 0.
        handler.setMessageId(0);
        g_addFiles.rows.clear();
        for (int i = 0; i < c.media; ++i) g_addFiles.rows.push_back(skippedMedium(600 + i, c.reason, "M" + std::to_string(i)));
        ASSERT_TRUE(populate());
        std::vector<size_t> names;
        for (const zk::log::Event& e : skippedMediaEvents()) {
            const std::string text = textsOf(e)[0];
            // Names are joined by commas without blanks, so the list ends at the first blank and
            // holds one name more than it has commas: "BAD1,BAD2 media" has one comma and counts
            // as two.
            names.push_back(std::count(text.begin(), text.begin() + text.find(' '), ',') + 1);
        }
        EXPECT_EQ(names, c.namesPerEvent);
        EXPECT_EQ(handler.messageId(), c.message);
    }
}

// The state rows decide whether the population goes on to the next copy. The table tries states 1
// to 4 and an error of the call itself.
TEST_F(PopulationTest, StatusRowsOfATransitiveCopy) {
    struct Case {
        std::vector<DBRowValues> rows;
        int failure;  // a database error after the rows
        const char* line;
        bool succeeds;
    };
    // States 2 and 3 are successes, 1 and 4 failures. In the third case a later state 0 does not
    // undo the failure of state 1, and in the fourth the failure comes after a medium has already
    // been read.
    const Case cases[] = {
        {{copyState(2), skippedMedium(501, -3, "BAD1")}, 0,
         "Transitive copy [12] of copy [11]: Skipped ALL media to refresh.", true},
        {{copyState(3)}, 0, nullptr, true},
        {{copyState(1), copyState(0)}, 0,
         "Error for transitive copy [12] of copy [11]: Failed to compute media dependency.", false},
        {{skippedMedium(501, -3, "BAD1"), copyState(4)}, 0,
         "Error for transitive copy [12] of copy [11]: Failed to prune aged data.", false},
        {{}, kHardError, nullptr, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.rows.size() << " rows, failure " << c.failure);
        capture.clear();
        handler.setMessageId(0);
        handler.setErrorCode(0);
        g_addFiles.rows = c.rows;
        g_addFiles.failure = c.failure;
        // Both copies are asked for: a failure ends the population at the first.
        g_addFiles.calls.clear();
        EXPECT_EQ(populate({kTransitiveCopy, 14}), c.succeeds);
        // Success asks for both copies, 12 and then 14; one call shows that the failure at copy 12
        // ended the loop.
        EXPECT_EQ(g_addFiles.calls.size(), c.succeeds ? 2u : 1u);
        if (c.line) {
            EXPECT_TRUE(capture.contains(c.line));
        }
        EXPECT_EQ(capture.contains("Succeeded for source copy [11]"), c.succeeds);
        if (!c.succeeds) {
            EXPECT_EQ(handler.messageId(), kDatabaseMessage);
            EXPECT_EQ(handler.getErrorCode(), kDatabaseError);
            // Media read before the failure are not reported as events: BAD1 in the fourth case
            // raises none.
            EXPECT_TRUE(skippedMediaEvents().empty());
        }
    }
}

// One answer of the insert and all that it should leave behind: log line, pending reason, critical
// event, and whether the work list goes on.
struct InsertCase {
    int retVal;
    int skipped;
    int inserted;
    const char* line;  // the one line of the tag besides the parameters; null: none
    int reason;        // pending reason
    int event;         // critical event; 0 none
    // Whether the event carries the policy and copy names, "SP1" and "copy12", as its texts;
    // otherwise it has none.
    bool withNames;
    // Also decides the segment procedure: it runs once after a success and not at all after a
    // failure.
    bool succeeds;
};

// The result codes fall into three groups: those that warn only when something was skipped, those
// that raise an event but leave no pending reason, and the rest, which fail as database errors.
TEST_F(PopulationTest, EachInsertResultCodeOfTheRefreshInsert) {
    // Code 55 with two skipped files gives a line, a reason and an event, but with none skipped it
    // passes silently; 104 behaves the same way. Codes 126, 132 and 133 raise their event with a
    // skipped count of 0. Codes 235 and 7 both end in the general error line.
    const InsertCase cases[] = {
        {0, 0, 5, "archChunkToMediaRefreshInsert: Succeeded for destCopyId [12] destStream [0] srcStream [0]", 0, 0,
         false, true},
        {55, 2, 0, "archChunkToMediaRefreshInsert: Some backup jobs will not be copied. For a dedupe copy, encryption "
                   "which requires passphrase for restore is not supported. destCopyId [12] destStream [0] "
                   "numOfSkippedAF [2]",
         0x50000047, 0x50000047, false, true},
        {55, 0, 0, nullptr, 0, 0, false, true},
        {65, 1, 0, "archChunkToMediaRefreshInsert: Some backup jobs will not be copied. Auxiliary Copy can not write "
                   "Multiplexed Data on to a dedupe copy as this operation is not supported. destCopyId [12] "
                   "destStream [0] numOfSkippedAF [1]",
         0x50000051, 0x50000051, false, true},
        {104, 0, 0, nullptr, 0, 0, false, true},
        {104, 3, 0, "archChunkToMediaRefreshInsert: Some encrypted archive files will not be fully copied because "
                    "source data are encrypted with different keys. Please enable Re-encryption. destCopyId [12] "
                    "destStream [0] numOfSkippedAF [3]",
         0x50000078, 0x50000078, false, true},
        {185, 1, 0, "archChunkToMediaRefreshInsert: Some backup jobs will not be copied. Please check all array "
                    "controllers are configured and onlinedestCopyId [12] destStream [0] numOfSkippedAF [1]",
         0, 0x500000AC, true, true},
        {126, 0, 0, "Data to Storage Policy [SP1] Copy [copy12] may not be copied now as destination Media Agent(s) "
                    "has not closed the streams allocated, will be retried soon",
         0, 0x50000094, true, true},
        {132, 0, 0, "Data to Storage Policy [SP1] Copy [copy12] may not be copied as chunk replicate status update "
                    "failed, will be retried soon",
         0, 0x50000099, true, true},
        {133, 0, 0, "Data to Storage Policy [SP1] Copy [copy12] may not be copied as source or destination copy is not "
                    "dedupe copy.",
         0, 0x5000009A, true, true},
        // Media outside the library are no result of the refresh insert.
        {235, 2, 0, "archChunkToMediaRefreshInsert: Error [235] numOfSkippedAF [2] for destCopyId [12] destStream [0] "
                    "srcCopyId [11] srcStream [0]",
         kDatabaseMessage, 0, false, false},
        {7, 0, 0, "archChunkToMediaRefreshInsert: Error [7] numOfSkippedAF [0] for destCopyId [12] destStream [0] "
                  "srcCopyId [11] srcStream [0]",
         kDatabaseMessage, 0, false, false},
    };
    for (const InsertCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "retVal " << c.retVal << " skipped " << c.skipped);
        capture.clear();
        handler.setMessageId(0);
        handler.setErrorCode(0);
        // Turned off first, so that the flag seen afterwards stems from this case's inserted
        // count: on for the 5 of the first case, off for the others.
        handler.setChunksInserted(false);
        g_insert.rows = {{(long long)c.retVal, (long long)c.skipped, (long long)c.inserted}};
        g_segment.calls.clear();
        EXPECT_EQ(handler.setChunksToRefreshByStream(kTransitiveCopy, 0, 0, true, false), c.succeeds);
        std::vector<std::string> lines = linesOf(capture, kWorkListTag);
        // Has to stop the test on an empty list, because erasing the first element of an empty
        // vector is undefined.
        ASSERT_FALSE(lines.empty());
        lines.erase(lines.begin());  // the parameters
        const std::vector<std::string> expected = c.line ? std::vector<std::string>{c.line} : std::vector<std::string>{};
        // The lists are compared whole, so a warning in a case that expects none fails as surely
        // as a missing one.
        EXPECT_EQ(lines, expected);
        EXPECT_EQ(handler.messageId(), c.reason);
        EXPECT_EQ(handler.isChunksInserted(), c.inserted > 0);
        EXPECT_EQ(g_segment.calls.size(), c.succeeds ? 1u : 0u);
        std::vector<zk::log::Event> critical;
        for (const zk::log::Event& e : capture.events())
            if (e.severity == "Critical") critical.push_back(e);
        // Ends the test on a wrong count, which keeps the access to the first event below within
        // bounds.
        ASSERT_EQ(critical.size(), c.event ? 1u : 0u);
        if (c.event) {
            EXPECT_EQ(critical[0].messageId, c.event);
            EXPECT_EQ(critical[0].flags, 256);
            const std::vector<std::string> names =
                c.withNames ? std::vector<std::string>{"SP1", "copy12"} : std::vector<std::string>{};
            EXPECT_EQ(textsOf(critical[0]), names);
        }
    }
}

// Follows the work list from the list of copies down to the inputs of the insert and of the
// segment, first for a job on the policy and then for a job on one copy.
TEST_F(PopulationTest, TheWorkListOfACopyAndItsParameters) {
    // No insert row counts as success and the segment still runs.
    RefreshHandler job;
    job.forJob(0);
    job.describeCopy(kTransitiveCopy, transitiveCopy(kSourceCopy, "copy12"));
    job.describeCopy(14, transitiveCopy(13, "copy14"));
    // Copy 14 stands first on purpose: the calls must follow the list's order and not that of the
    // copy ids.
    std::list<int> copies = {14, kTransitiveCopy};
    ASSERT_TRUE(job.setChunksToRefresh(copies, true, false));
    // The inputs are job, target copy, target stream, source copy, source stream, quadrel id and
    // the manager flag, followed by the two flags passed to setChunksToRefresh: true arrives as 1
    // and false as 0.
    EXPECT_EQ(g_insert.calls, (std::vector<DBRowValues>{{950LL, 14LL, 0LL, 13LL, 0LL, 1LL, 0LL, 1LL, 0LL},
                                                        {950LL, 12LL, 0LL, 11LL, 0LL, 1LL, 0LL, 1LL, 0LL}}));
    EXPECT_EQ(inputsAt(g_segment, 1), (std::vector<long long>{14, 12}));
    EXPECT_EQ(inputsAt(g_segment, 2), (std::vector<long long>{2, 2}));
    // The text is matched character by character, so the run of 17 tabs inside the logged line has
    // to be reproduced.
    EXPECT_TRUE(capture.contains("archChunkToMediaRefreshInsert DEBUG: PARAMETERS: JobId [950], destCopyId [12], "
                                 "destStream[0], srcCopyId [11], srcStream[0], " +
                                 std::string(17, '\t') + "quadrelId [1], isforAuxcopymgr [false]"));

    // A job on one copy builds the work list of that copy only.
    g_insert.calls.clear();
    // Binding the same handler to copy 12 is enough to narrow the work: the list still names copy
    // 14, but no insert is made for it.
    job.forJob(kTransitiveCopy);
    ASSERT_TRUE(job.setChunksToRefresh(copies, false, false));
    EXPECT_EQ(inputsAt(g_insert, 1), (std::vector<long long>{kTransitiveCopy}));
    // The second argument is now false and arrives as 0, where the first run passed 1.
    EXPECT_EQ(inputsAt(g_insert, 7), (std::vector<long long>{0}));
}

}  // namespace
}  // namespace refreshtest
