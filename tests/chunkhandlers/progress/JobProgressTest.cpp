// Job progress: the catalogue's progress document of a job's work rows, the
// job-wide totals read from scripted documents, and the XML read of the
// cursor wrapper.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Db/Proc/archChunkToReplicateGetJobProgress.h"
#include "catalog/values/ChunkToReplicateStates.h"
#include "chunkhandlers/base/CursorWrapper.h"
#include "platform/msg/JobManagerMsgs.h"
#include "tests/chunkhandlers/progress/ProgressKit.h"
#include "tests/support/ProcedureStandIn.h"

namespace replicatetest {
namespace {

namespace state = archmgr::catalog::chunktoreplicate;
using JobManager::ArchCopyInfo;
using JobManager::ArchDataInfo;

// The handler's text form puts this declaration once before the rows it reads, and the document
// must still parse with it in front.
const std::string kDeclaration10 = "<?xml version='1.0' encoding='utf-8' ?>";
const std::string kProcedure = "archChunkToReplicateGetJobProgress";

// The three outputs of a progress query.
struct Totals {
    // All three start at -1, which no case here expects, so an expected 0 shows that the call
    // wrote the output itself, on failure as well.
    long long total = -1, processed = -1, toProcess = -1;
    bool operator==(const Totals&) const = default;
};

// One entry of a scripted document: its copy ids (none: the reference is not
// set) and its numbers (none: not set).
struct Entry {
    // An unset id is not the same as 0: only an entry with both ids present and 0 counts as
    // job-wide.
    std::optional<long long> srcCopy, destCopy;
    std::optional<long long> processed, total;
};

// Returned as the base message type, with ownership passing on into the record that setRecord
// fills.
std::unique_ptr<VLMessageBase> refTo(long long copyId) {
    auto ref = std::make_unique<JobManager::ArchCopyRef>();
    ref->setNumber(JobManager::ArchCopyRef::kId, copyId);
    return ref;
}

// Builds the XML in the order of the entries and leaves unset fields out altogether, so the reader
// meets a missing field and not a zero. The result carries no declaration; the tests add
// kDeclaration10 where they expect one.
std::string document(const std::vector<Entry>& entries) {
    ArchDataInfo progress;
    for (const Entry& e : entries) {
        auto info = std::make_unique<ArchCopyInfo>();
        if (e.srcCopy) info->setRecord(ArchCopyInfo::kSourceCopy, refTo(*e.srcCopy));
        if (e.destCopy) info->setRecord(ArchCopyInfo::kDestinationCopy, refTo(*e.destCopy));
        if (e.processed) info->setNumber(ArchCopyInfo::kDataProcessed, *e.processed);
        if (e.total) info->setNumber(ArchCopyInfo::kTotalData, *e.total);
        progress.addToList(ArchDataInfo::kCopies, std::move(info));
    }
    std::string xml;
    progress.serializeXml(xml);
    return xml;
}

// The scripted procedure answers with these rows of outputXml.
std::vector<std::string> g_documentRows;
// Ignores the inputs of the call and yields each string as a row of one column. With no strings
// the procedure still succeeds, but with an empty result.
int documentBody(zk::db::ProcCall& call) {
    for (const std::string& row : g_documentRows) call.yield({row});
    return 0;
}

class JobProgressTest : public ProgressTest {
protected:
    // The outputs are passed as total, processed, to process, the order of the Totals fields. The
    // text goes through as the caller set it, since an empty result or a failure must leave it
    // alone.
    Totals progress(std::string& text, bool& ok) {
        Totals t;
        ok = handler.getJobProgress(kAuxCopyJob, 0, t.total, t.processed, t.toProcess, text);
        return t;
    }
};

// Copied rows count as processed, while assigned and waiting rows count only towards the total.
// Skipped rows count for neither. Here 1000 + 500 + 1000 + 400 gives 2900 in total, of which 1000
// is copied, leaving 1900; the skipped 700 and the other job's 9000 stay out.
TEST_F(JobProgressTest, WorkRowsGiveTheJobWideTotalsInBothForms) {
    work({1, kPrimary, 1, 20, 1, 1000, state::kCopied});
    work({2, kPrimary, 1, 20, 1, 500, state::kAssigned});
    work({1, kPrimary, 1, 30, 1, 1000, state::kWaiting});
    work({3, kPrimary, 2, 30, 1, 700, state::kSkipped});
    // Copy 13 also feeds copy 20: a pair of its own, after the primary's pairs though its destination comes first.
    work({5, 13, 1, 20, 1, 400, state::kWaiting});
    work({4, kPrimary, 1, 20, 1, 9000, state::kCopied}, kAuxCopyJob + 1);
    std::string text;
    bool ok = false;
    EXPECT_EQ(progress(text, ok), (Totals{2900, 1000, 1900}));
    EXPECT_TRUE(ok);
    // Searching backwards from position 0 can match only at the start, so this is a prefix check.
    ASSERT_EQ(text.rfind(kDeclaration10, 0), 0u) << text;

    // One entry per copy pair before the job's.
    ArchDataInfo read;
    ASSERT_EQ(read.unserializeXml(text), 0);
    const auto& entries = *read.list(ArchDataInfo::kCopies);
    // This has to stop the test on a mismatch, because the loop below indexes the four expected
    // rows by the entry number.
    ASSERT_EQ(entries.size(), 4u);
    // Source copy, destination copy, total data, data processed.
    const long long expected[][4] = {
        {kPrimary, 20, 1500, 1000}, {kPrimary, 30, 1000, 0}, {13, 20, 400, 0}, {0, 0, 2900, 1000}};
    for (size_t i = 0; i < entries.size(); ++i) {
        SCOPED_TRACE(i);
        // The job-wide entry carries both references with id 0 written out, so the records can be
        // dereferenced for it too.
        EXPECT_EQ(*entries[i]->record(ArchCopyInfo::kSourceCopy)->number(JobManager::ArchCopyRef::kId),
                  expected[i][0]);
        EXPECT_EQ(*entries[i]->record(ArchCopyInfo::kDestinationCopy)->number(JobManager::ArchCopyRef::kId),
                  expected[i][1]);
        EXPECT_EQ(*entries[i]->number(ArchCopyInfo::kTotalData), expected[i][2]);
        EXPECT_EQ(*entries[i]->number(ArchCopyInfo::kDataProcessed), expected[i][3]);
    }
    // The job manager knows the document only by its numbers: record types and
    // field pairs, here of the job-wide entry that closes the list.
    EXPECT_EQ(text.rfind(kDeclaration10 + "<r type=\"21.175\"><l f=\"1.1\"><r type=\"21.176\">", 0), 0u) << text;
    // Field 1.2 holds the processed data, 1.3 what is left and 1.5 the total: 2900 - 1000 = 1900.
    // Both copy references are written with their zero id.
    const std::string jobWide = "<r type=\"21.176\"><r f=\"1.1\" type=\"18.23\"><n f=\"1.1\">0</n></r>"
                                "<n f=\"1.2\">1000</n><n f=\"1.3\">1900</n><r f=\"1.4\" type=\"18.23\"><n f=\"1.1\">0</n></r>"
                                "<n f=\"1.5\">2900</n></r></l></r>";
    // Without the minimum, a text shorter than the expected tail would make the unsigned
    // subtraction wrap and substr throw. With it the whole text is compared and the check simply
    // fails.
    EXPECT_EQ(text.substr(text.size() - std::min(text.size(), jobWide.size())), jobWide);

    // The form without the text must give the same totals from the same rows.
    Totals five;
    EXPECT_TRUE(handler.getJobProgress(kAuxCopyJob, 0, five.total, five.processed, five.toProcess));
    EXPECT_EQ(five, (Totals{2900, 1000, 1900}));
}

// Having no work rows is a success, not an error.
TEST_F(JobProgressTest, AJobWithoutWorkHasZeroTotals) {
    std::string text;
    bool ok = false;
    EXPECT_EQ(progress(text, ok), (Totals{0, 0, 0}));
    EXPECT_TRUE(ok);
}

class ScriptedProgressTest : public JobProgressTest {
protected:
    // The rows are global and outlive a fixture, so they are emptied for each test. The empty
    // result test relies on this, as it sets none.
    ScriptedProgressTest() { g_documentRows.clear(); }
    // Held as a member so that the scripted body answers for the whole test in place of the
    // catalogue's procedure.
    zk::test::ProcedureStandIn standIn{kProcedure, &documentBody};
};

struct DocumentCase {
    const char* name;
    std::vector<Entry> entries;
    Totals totals;
};

// An absent number counts as 0 and the difference is not clamped, so 1000 processed without a
// total leaves 0 - 1000 = -1000. A document without a job-wide entry still succeeds, with zero
// totals.
TEST_F(ScriptedProgressTest, TheFirstJobWideEntryGivesTheTotals) {
    // An entry lists processed before total, but Totals lists total first: {0, 0, 1000, 4000}
    // becomes {4000, 1000, 3000}.
    const DocumentCase cases[] = {
        {"pair entry first", {{5, 7, 10, 20}, {0, 0, 1000, 4000}}, {4000, 1000, 3000}},
        {"no data processed", {{0, 0, std::nullopt, 4000}}, {4000, 0, 4000}},
        {"no total", {{0, 0, 1000, std::nullopt}}, {0, 1000, -1000}},
        {"first job-wide entry wins", {{0, 0, 1, 2}, {0, 0, 1000, 4000}}, {2, 1, 1}},
        {"no job-wide entry", {{5, 0, 1, 2}, {0, 7, 1, 2}}, {0, 0, 0}},
        {"a copy reference missing", {{std::nullopt, 0, 1, 2}, {0, std::nullopt, 1, 2}}, {0, 0, 0}},
    };
    for (const DocumentCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string xml = document(c.entries);
        // A document may come cut over several rows.
        g_documentRows = {xml.substr(0, 10), xml.substr(10)};
        std::string text;
        bool ok = false;
        EXPECT_EQ(progress(text, ok), c.totals);
        EXPECT_TRUE(ok);
        // The cut at ten characters falls inside the first tag, so the rows must be joined with
        // nothing between them and the declaration put in once.
        EXPECT_EQ(text, kDeclaration10 + xml);
    }
}

// Covers a field that cannot be read, the right record type with its list never set, another
// record type as the root, and plain text. A list that was never set is a failure, unlike a list
// that merely lacks a job-wide entry.
TEST_F(ScriptedProgressTest, AnUnreadableDocumentFails) {
    ArchDataInfo withoutEntries;
    std::string empty;
    withoutEntries.serializeXml(empty);
    JobManager::ArchCopyInfo otherType;
    std::string wrongType;
    otherType.serializeXml(wrongType);
    for (const std::string& xml : {std::string("<r type=\"21.175\"><n f=\"1.1\">x</n></r>"), empty, wrongType,
                                   std::string("not xml")}) {
        SCOPED_TRACE(xml);
        g_documentRows = {xml};
        // linesOf gathers every captured line of the tag, so lines of an earlier round would break
        // the exact comparison.
        capture.clear();
        std::string text;
        bool ok = true;
        EXPECT_EQ(progress(text, ok), (Totals{0, 0, 0}));
        EXPECT_FALSE(ok);
        // The text is handed over even though it could not be read, and the logged message quotes
        // it with the declaration.
        EXPECT_EQ(text, kDeclaration10 + xml);
        EXPECT_EQ(linesOf("getJobProgress"),
                  std::vector<std::string>{"Failed to unserailze the JobManager::ArchCopyInfo [" + text + "]"});
    }
}

// With no rows the text is neither replaced nor given a declaration, yet it is still parsed. The
// outcome therefore depends on what the caller passed in: a readable document gives 4000 - 1000 =
// 3000 to process, other text fails.
TEST_F(ScriptedProgressTest, AnEmptyResultLeavesTheCallersText) {
    const std::string readable = document({{0, 0, 1000, 4000}});
    struct {
        std::string before;
        bool ok;
        Totals totals;
    } cases[] = {{"earlier text", false, {0, 0, 0}}, {readable, true, {4000, 1000, 3000}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.before);
        std::string text = c.before;
        // Starts as the opposite of the expected result, so the check cannot pass on a value left
        // unset.
        bool ok = !c.ok;
        EXPECT_EQ(progress(text, ok), c.totals);
        EXPECT_EQ(ok, c.ok);
        EXPECT_EQ(text, c.before);
    }
}

// Whether the call or the fetch fails, the totals become 0 and the caller's text stays. The log
// shows the wrapper's -1, not the database code 2001.
TEST_F(JobProgressTest, AFailedProcedureFailsWithItsText) {
    struct {
        zk::db::faults::Point point;
        const char* text;
    } cases[] = {{zk::db::faults::Point::Call, "injected fault in archChunkToReplicateGetJobProgress"},
                 {zk::db::faults::Point::Fetch, "injected fault at fetch"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        zk::db::faults::injectNext(c.point, 2001, kProcedure);
        capture.clear();
        std::string text = "kept";
        bool ok = true;
        EXPECT_EQ(progress(text, ok), (Totals{0, 0, 0}));
        EXPECT_FALSE(ok);
        EXPECT_EQ(text, "kept");
        EXPECT_EQ(linesOf("getJobProgress"),
                  std::vector<std::string>{std::string("Failed to getJobProgress information, Error: [-1][") + c.text +
                                           "]"});
        // This failure does not set the handler's error code, so callers can learn of it only from
        // the return value.
        EXPECT_EQ(handler.getErrorCode(), 0);
    }
    // The form without the text fails alike.
    zk::db::faults::injectNext(zk::db::faults::Point::Call, 2001, kProcedure);
    Totals five;
    EXPECT_FALSE(handler.getJobProgress(kAuxCopyJob, 0, five.total, five.processed, five.toProcess));
}

// The version flag matters only when a declaration is asked for; alone it changes nothing.
TEST_F(ScriptedProgressTest, TheWrapperPutsTheDeclarationAsAsked) {
    g_documentRows = {"<r/>"};
    struct {
        bool version11, declaration;
        std::string expected;
    } cases[] = {{false, false, "<r/>"},
                 {true, false, "<r/>"},
                 {false, true, kDeclaration10 + "<r/>"},
                 {true, true, "<?xml version='1.1' encoding='utf-8' ?><r/>"}};
    for (const auto& c : cases) {
        SprocWrapper<ArchChunkToReplicateGetJobProgress> wrapper("test", nullptr);
        // The job is bound before the read, because getXMLFromCursor runs the procedure itself.
        wrapper.getCursor()->setValues(kAuxCopyJob, 0);
        std::string text, error = "untouched";
        EXPECT_EQ(wrapper.getXMLFromCursor(text, &error, c.version11, c.declaration), 0);
        EXPECT_EQ(text, c.expected);
        EXPECT_EQ(error, "untouched");
    }
    zk::db::faults::injectNext(zk::db::faults::Point::Call, 2001, kProcedure);
    SprocWrapper<ArchChunkToReplicateGetJobProgress> failing("test", nullptr);
    failing.getCursor()->setValues(kAuxCopyJob, 0);
    std::string text = "kept", error;
    // Any failure comes back as -1 instead of the injected 2001, and the text does not even
    // receive the declaration.
    EXPECT_EQ(failing.getXMLFromCursor(text, &error, false, true), -1);
    EXPECT_EQ(text, "kept");
    EXPECT_EQ(error, "injected fault in archChunkToReplicateGetJobProgress");
    EXPECT_EQ(failing.getErrorString(), error);
}

// A procedure that opens and reads nothing and closes with the result set,
// counting its closes.
struct ScriptedClose {
    explicit ScriptedClose(DBtran*) {}
    int openCursor() { return 0; }
    int fetchXml(std::string&) { return 0; }
    int closeCursor() {
        // Counted before the result is returned, so a refused close counts as well.
        ++closes;
        return closeResult;
    }
    const char* getErrorStr(int) { return "close refused"; }
    const char* getTableName() const { return "archScripted"; }
    // The wrapper creates its own cursor object, so the count and the scripted result are static:
    // the test can set them beforehand and read them after the wrapper has gone.
    static inline int closes = 0;
    static inline int closeResult = 0;
};

// Only what openCursor opened is closed, once; a failed close is logged under
// the wrapper's name with the procedure and its kind, and the wrapper that
// goes closes what it left open.
TEST_F(JobProgressTest, TheWrapperClosesWhatItOpenedOnce) {
    const std::string failedClose = "Close Cursor on [archScripted] SProcedure failed. Error [close refused]";
    ScriptedClose::closes = 0;
    ScriptedClose::closeResult = 2001;
    {
        SprocWrapper<ScriptedClose> wrapper("closing", nullptr);
        std::string error = "untouched";
        // The error text is not touched either, so the check of it further down sees only what the
        // failed close wrote.
        EXPECT_EQ(wrapper.closeCursor(&error), 0);  // nothing open
        EXPECT_EQ(ScriptedClose::closes, 0);
        ASSERT_EQ(wrapper.openCursor(&error), 0);
        // A direct close returns the cursor's own code, unlike getXMLFromCursor, which turns it
        // into -1.
        EXPECT_EQ(wrapper.closeCursor(&error), 2001);
        EXPECT_EQ(error, "close refused");
        EXPECT_EQ(wrapper.getErrorString(), error);
        EXPECT_EQ(linesOf("closing"), std::vector<std::string>{failedClose});
        // A refused close still leaves the wrapper closed: it is not tried again, and the count
        // stays at 1. A null error pointer is accepted.
        EXPECT_EQ(wrapper.closeCursor(nullptr), 0);  // closed already
        EXPECT_EQ(ScriptedClose::closes, 1);
        ASSERT_EQ(wrapper.openCursor(nullptr), 0);
        // Set while the cursor is open again, so that the close made by the destructor at the end
        // of this block succeeds and raises the count to 2.
        ScriptedClose::closeResult = 0;
    }
    EXPECT_EQ(ScriptedClose::closes, 2);
    EXPECT_EQ(linesOf("closing"), std::vector<std::string>{failedClose});  // a close that worked logs nothing

    // A document read whose close fails is no document.
    ScriptedClose::closeResult = 2001;
    SprocWrapper<ScriptedClose> reading("reading", nullptr);
    std::string error;
    std::string text = "kept";
    // Opening and fetching both succeed here, so the -1 comes from the close alone.
    EXPECT_EQ(reading.getXMLFromCursor(text, &error, false, true), -1);
    EXPECT_EQ(text, "kept");
    EXPECT_EQ(error, "close refused");
    // The value is static and would otherwise carry over to later users of this type.
    ScriptedClose::closeResult = 0;
}

}  // namespace
}  // namespace replicatetest
