// Sealing of active dedup stores: what the handler makes of each answer of
// archCopyStartNewSIDBStore (scripted), and what the catalogue's procedure
// decides for a copy's store and its sealing task.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "Db/Proc/archCopyStartNewSIDBStore.h"
#include "tests/chunkhandlers/population/PopulationHandler.h"
#include "tests/support/ProcedureStandIn.h"

namespace replicatetest {
namespace {

using zk::db::DBRowValues;
using zk::test::ProcedureStandIn;

// Copy 20 is the destination in both fixtures. It also serves as an ordinary o_copyId in the
// scripted answers, so the text "Error Code [20]" in the table below is this id echoed back.
constexpr int kDest = 20;
const std::string kTag = "AMChunkReplicateHandler::sealActiveDedupStore";

// An answer of the procedure: o_copyId, store, its name, new store, its name, recopy, reason.
DBRowValues answer(long long copyId, long long store, long long newStore = 0, long long recopy = 0,
                   long long reason = 0) {
    // The order of the values is the order of the procedure's output columns and must follow it.
    // The two names are fillers: the log lines compared in full below print the store ids in
    // brackets and not the names.
    return {copyId, store, std::string("store") + std::to_string(store), newStore, std::string("new"), recopy, reason};
}

// Runs the real handler against a scripted procedure. A test puts a row into g_sealScript.answer,
// calls sealActiveDedupStore, then reads what the handler logged and raised from capture and what
// it asked from g_sealScript.calls. No decision of the catalogue's own procedure is involved here;
// SealProcedureTest covers that.
class ScriptedSealTest : public ReplicateTest {
protected:
    ScriptedSealTest() {
        g_sealScript.clear();
        // A copy without a description counts as having flags 0 and is passed over, so the handler
        // would never call the procedure for copy 20 without this step.
        handler.describeCopy(kDest, destinationCopy("copy20"));
    }
    // Keeps only the lines logged under the sealing method's tag, so that other logging cannot
    // disturb the exact line counts.
    std::vector<std::string> sealLines() const { return linesOf(capture, kTag); }

    ProcedureStandIn sealStandIn{"archCopyStartNewSIDBStore", &scriptedBody<g_sealScript>};
    PopulationHandler handler;
    std::vector<int> copies{kDest};
};

// One answer that creates no new store. The expected text is a fragment to be found in the line,
// not the whole line.
struct NotSealedCase {
    long long copyId;
    long long store;
    const char* line;  // the one line; null: none
};

// None of these answers is a failure to the handler: each returns true, raises no event and leaves
// the error code and the pending reason at 0. The only difference between them is the line
// written.
TEST_F(ScriptedSealTest, EachReasonCodeWritesExactlyItsLine) {
    // A negative code picks its text even when a store is given, as -3 with store 4 shows. A
    // positive copy id is quiet only together with a store: 53049 with store 5 writes nothing,
    // 53049 with store 0 reports a move in progress, and 20 or 0 with store 0 falls through to the
    // unspecified error, which prints the raw o_copyId.
    const NotSealedCase cases[] = {
        {-1, 0, "No need to seal the active Deduplication store for storage policy [SP1] copy [copy20][20]. Either"},
        {-2, 0, "for storage policy [SP1] copy [copy20][20] because some volume is currently in use."},
        {-3, 4, "copy [copy20][20]. Probably there is no data in the current store."},
        {-4, 0, "because some archive file is partially copied."},
        {-5, 0, "because it is unable to set partially copied archive files for recopy."},
        {-6, 0, "because store is undergoing reconstruction."},
        {-7, 0, "because it is not eligible for sealing."},
        {-100, 0, "copy [copy20][20] is not associated to a Deduplication store. "},
        {-200, 0, "No need to perform seal store operation as storage policy [SP1] copy [copy20][20] is using GDSP. "},
        {53049, 0, "because move is in progress for store."},
        {53049, 5, nullptr},  // a valid copy and store, no new store
        {kDest, 0, "because of an unspecified error. Error Code [20]"},
        {0, 0, "because of an unspecified error. Error Code [0]"},
        {-9, 3, "because of an unspecified error. Error Code [-9]"},
    };
    for (const NotSealedCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "o_copyId " << c.copyId << " store " << c.store);
        g_sealScript.answer = answer(c.copyId, c.store);
        // The capture accumulates, so without clearing it the count of lines would include those
        // of the earlier cases.
        capture.clear();
        EXPECT_TRUE(handler.sealActiveDedupStore(copies));
        const std::vector<std::string> lines = sealLines();
        // This must be the fatal form of the check: lines[0] is read next, and an empty vector
        // would make that undefined behaviour. A failure here ends the whole test, so the
        // remaining cases do not run.
        ASSERT_EQ(lines.size(), c.line ? 1u : 0u);
        if (c.line) {
            EXPECT_NE(lines[0].find(c.line), std::string::npos) << lines[0];
        }
        EXPECT_TRUE(capture.events().empty());
    }
    // Checked once after the loop, so an error left behind by any of the cases is seen here.
    EXPECT_EQ(handler.getErrorCode(), 0);
    EXPECT_EQ(handler.pendingReason(), 0);
}

// One sealing reason and its two renderings: reasonMessage is the message id carried inside the
// event, reasonText the wording in the log line. The recopy flag selects which event and which
// sentence are used, independently of the reason.
struct SealedCase {
    long long reason;
    bool recopy;
    int reasonMessage;
    const char* reasonText;
};

TEST_F(ScriptedSealTest, ASealedStoreRaisesItsEventWithTheReason) {
    // Reasons 1 to 5 map to consecutive ids, 0x400001DD plus the reason: reason 3 gives
    // 0x400001E0. Values outside that range, here 7, 0 and -1, all share 0x400001DD and "Not
    // specified". Adding a reason means extending both the id and the text.
    const SealedCase cases[] = {
        {1, false, 0x400001DE, "Sealed by User"},
        {2, true, 0x400001DF, "Store is corrupted"},
        {3, false, 0x400001E0, "Reached the data size limit"},
        {4, false, 0x400001E1, "Reached the number of days limit"},
        {5, false, 0x400001E2, "Passed the calendar date defined by the rule"},
        {7, false, 0x400001DD, "Not specified"},
        {0, true, 0x400001DD, "Not specified"},
        {-1, false, 0x400001DD, "Not specified"},
    };
    for (const SealedCase& c : cases) {
        SCOPED_TRACE(c.reasonText);
        // Old store 8 and new store 9 differ so that the line below shows which id goes into which
        // bracket. A new store above 0 is what separates this answer from the quiet one in the
        // table of refusals.
        g_sealScript.answer = answer(kDest, 8, 9, c.recopy ? 1 : 0, c.reason);
        capture.clear();
        EXPECT_TRUE(handler.sealActiveDedupStore(copies));
        const auto events = capture.events();
        ASSERT_EQ(events.size(), 1u);
        EXPECT_EQ(events[0].severity, "Info");
        EXPECT_EQ(events[0].messageId, c.recopy ? 0x20000173 : 0x20000172);
        EXPECT_EQ(events[0].jobId, 0);
        ASSERT_EQ(events[0].args.size(), 2u);
        EXPECT_EQ(events[0].args[0].kind, 11);
        EXPECT_EQ(events[0].args[1].kind, 5);
        int32_t message = 0;
        // The argument is a raw buffer. The size is checked before the copy so that memcpy cannot
        // read past its end, and copying avoids reading the bytes through a misaligned pointer.
        ASSERT_EQ(events[0].args[1].bytes.size(), sizeof(message));
        std::memcpy(&message, events[0].args[1].bytes.data(), sizeof(message));
        EXPECT_EQ(message, c.reasonMessage);
        const std::vector<std::string> lines = sealLines();
        ASSERT_EQ(lines.size(), 1u);
        // The line is compared whole, so the runs of tabs inside the sentences count: changing the
        // spacing of the handler's message breaks this test.
        const std::string expected =
            c.recopy ? "Sealed the active Deduplication store [8] for storage policy [SP1] copy [copy20][20] "
                       "\t\t\t\t\tafter partial archive files have been set for recopy. New store [9]. Sealed Reason ["
                     : "Sealed the active Deduplication store [8] for storage policy [SP1] copy [copy20][20]. "
                       "\t\t\t\t\t\t\t\t\t\t\t\tNew store [9]. Sealed Reason [";
        // The number is printed as it came, even where the text is the fallback: reason -1 ends in
        // "[-1][Not specified]", reason 3 in "[3][Reached the data size limit]".
        EXPECT_EQ(lines[0], expected + std::to_string(c.reason) + "][" + c.reasonText + "]");
    }
    // Store 1 of copy 1 is a store like any other.
    g_sealScript.answer = answer(1, 1, 9);
    capture.clear();
    EXPECT_TRUE(handler.sealActiveDedupStore(copies));
    EXPECT_EQ(capture.events().size(), 1u);
}

// Covers which copies reach the procedure and what happens when a call yields no row or fails. In
// each case the loop goes on to the next copy and the method still returns true.
TEST_F(ScriptedSealTest, OnlyDedupCopiesAreAskedAndAMissingRowIsLoggedBeforeTheNext) {
    handler.describeCopy(21, destinationCopy("copy21"));
    AMChunkReplicateHandler::CopyInfo plain = destinationCopy("copy22");
    plain.dedupeFlags = 0;
    handler.describeCopy(22, plain);
    std::vector<int> list{22, kDest, 23, 21};  // 23 has no properties: flags 0
    EXPECT_TRUE(handler.sealActiveDedupStore(list));
    // Copies 22 and 23 lack the dedup flag and are left out; 20 and 21 are asked in the order of
    // the list.
    EXPECT_EQ(copiesCalled(g_sealScript), (std::vector<long long>{20, 21}));
    // The same three inputs that SealProcedureTest::seal passes with setValues: the copy id and
    // two zeros.
    EXPECT_EQ(g_sealScript.calls[0], (DBRowValues{20LL, 0LL, 0LL}));
    EXPECT_EQ(sealLines().size(), 2u);  // the database layer's text for no row, once per copy

    g_sealScript.clear();
    // The failing copy comes first among those asked, so the call for 21 proves that a failure
    // does not end the loop.
    g_sealScript.failingCopy = kDest;
    capture.clear();
    EXPECT_TRUE(handler.sealActiveDedupStore(list));
    EXPECT_EQ(copiesCalled(g_sealScript), (std::vector<long long>{20, 21}));
    EXPECT_EQ(handler.getErrorCode(), 0);

    // A failing copy after one that sealed raises no event of its own.
    g_sealScript.clear();
    g_sealScript.failingCopy = kDest;
    g_sealScript.answer = answer(21, 8, 9);
    capture.clear();
    // The order is turned round on purpose for this case: 21 seals first and leaves a row with new
    // store 9. If the handler read that row again after the failed call for 20, a second event
    // would appear.
    std::vector<int> sealedFirst{21, kDest};
    EXPECT_TRUE(handler.sealActiveDedupStore(sealedFirst));
    EXPECT_EQ(capture.events().size(), 1u);

    std::vector<int> none;
    g_sealScript.clear();
    // An empty list is a success that never touches the procedure.
    EXPECT_TRUE(handler.sealActiveDedupStore(none));
    EXPECT_TRUE(g_sealScript.calls.empty());
}

// The catalogue's procedure on a dedup copy with a store and a sealing task.
class SealProcedureTest : public ReplicateTest {
protected:
    // The LL suffix makes the arithmetic 64-bit. The store's 2 * kGB is 2147483648, one more than
    // a 32-bit int can hold.
    static constexpr long long kGB = 1024LL * 1024 * 1024;

    // Builds a copy whose task never fires by itself: store 30 holds 2 GB and was created on 1
    // February 2026, and task 40 is active with every limit switched off (0, 0 and the zero date).
    // A test then changes the one setting it is about. The store is tied to the copy twice, by the
    // copy's own row and by a row in archCopySIDBStore.
    SealProcedureTest() {
        copy(kDest, kSyncCopy, kPrimary, 0, 1, kDedupeFlag, 30);
        exec("INSERT INTO IdxSIDBStore (SIDBStoreId, SIDBStoreName, QuadrelId, ClientId, FirstBackupTime, "
             "TotalDataSizeBytes, CreatedTime, SignatureType) VALUES (30, 'DDB20', 2, 3, 100, " +
             std::to_string(2 * kGB) + ", " + std::to_string(localTime(2026, 2, 1, 0)) + ", 2)");
        exec("INSERT INTO archCopySIDBStore (CopyId, SIDBStoreId, QuadrelId) VALUES (20, 30, 2)");
        exec("INSERT INTO archTask (id, active, dataSizeGB, numPeriod, nextEvent) VALUES (40, 1, 0, 0, "
             "'0000-00-00 00:00:00')");
        exec("UPDATE archGroupCopy SET sealStoreTaskId = 40 WHERE id = 20");
        exec("INSERT INTO archTask (id, active) VALUES (39, 0)");  // another copy's sealing task
    }

    // Calls the procedure directly, without the handler, and returns the row by value because proc
    // ends with this function. The check on getOneRow is the non-fatal kind, since gtest's ASSERT
    // macros cannot be used in a function that returns a value.
    ArchCopyStartNewSIDBStore_t seal() {
        ArchCopyStartNewSIDBStore proc(nullptr);
        proc.setValues(kDest, 0, 0);
        EXPECT_EQ(getOneRow(proc, false, -1, 0), 0);
        return *proc.getDataPtr();
    }
};

// The set-up again, after a case that changed or sealed it.
const std::string kEveryLimitUnmet =
    "UPDATE archTask SET active = 1, dataSizeGB = 0, numPeriod = 0, nextEvent = '0000-00-00 00:00:00';"
    "UPDATE archGroupCopy SET SIDBStoreId = 30, sealStoreTaskId = 40 WHERE id = 20;"
    "UPDATE IdxSIDBStore SET SealedTime = 0, TotalDataSizeBytes = 2147483648 WHERE SIDBStoreId = 30;"
    "DELETE FROM archTask WHERE id IN (0, 1);"
    "DELETE FROM archCopySIDBStore WHERE CopyId = 50; DELETE FROM archGroupCopy WHERE id = 50;"
    "DELETE FROM archGroup WHERE id = 2; UPDATE archGroup SET flags = 0 WHERE id = 1";

// One change to the catalogue and the decision expected from it. An o_copyId of 20 alone does not
// mean that the store was sealed, since a store within its limits gives it too; sealedReason tells
// the two apart.
struct RuleCase {
    const char* name;
    const char* setUp;  // SQL
    int copyId;         // o_copyId
    int sealedReason;   // 0: no new store
};

TEST_F(SealProcedureTest, TheTaskAndTheStoreDecide) {
    // Limits count as reached on equality: 2 GB in the store against dataSizeGB 2 seals with
    // reason 3. For the store's age, 29 days is reached and 30 is not, so both rows hinge on the
    // creation date and the test's present time. A calendar date counts only if it lies after the
    // store's creation. Zero and NULL both mean no limit. The state of the store outranks the
    // limits: one already sealed answers -7 although its size is over 1 GB.
    const RuleCase cases[] = {
        {"within every limit", "SELECT 1", kDest, 0},
        {"size limit reached", "UPDATE archTask SET dataSizeGB = 2", kDest, 3},
        {"days limit reached", "UPDATE archTask SET numPeriod = 29", kDest, 4},
        {"days limit not reached", "UPDATE archTask SET numPeriod = 30", kDest, 0},
        {"calendar date passed", "UPDATE archTask SET nextEvent = '2026-03-01 00:00:00'", kDest, 5},
        {"calendar date before the store", "UPDATE archTask SET nextEvent = '2026-01-01 00:00:00'", kDest, 0},
        {"no size limit given", "UPDATE archTask SET dataSizeGB = NULL", kDest, 0},
        {"no days limit given", "UPDATE archTask SET numPeriod = NULL", kDest, 0},
        {"no calendar date, a store without its creation time",
         "UPDATE archTask SET nextEvent = NULL; UPDATE IdxSIDBStore SET CreatedTime = 0", kDest, 0},
        {"task 1 is a task", "INSERT INTO archTask (id, active, dataSizeGB) VALUES (1, 1, 1);"
         "UPDATE archGroupCopy SET sealStoreTaskId = 1 WHERE id = 20", kDest, 3},
        {"task 0 is none", "INSERT INTO archTask (id, active, dataSizeGB) VALUES (0, 1, 1);"
         "UPDATE archGroupCopy SET sealStoreTaskId = 0 WHERE id = 20", -1, 0},
        {"no store", "UPDATE archGroupCopy SET SIDBStoreId = 0 WHERE id = 20", -100, 0},
        {"global dedup store",
         "INSERT INTO archGroup (id, name, flags, defaultCopy) VALUES (2, 'GDSP', 256, 50);"
         "INSERT INTO archGroupCopy (id, archGroupId, copy, SIDBStoreId) VALUES (50, 2, 1, 30);"
         "INSERT INTO archCopySIDBStore (CopyId, SIDBStoreId, QuadrelId) VALUES (50, 30, 2)",
         -200, 0},
        {"a global dedup policy's copy on another store",
         "INSERT INTO archGroup (id, name, flags, defaultCopy) VALUES (2, 'GDSP', 256, 50);"
         "INSERT INTO archGroupCopy (id, archGroupId, copy, SIDBStoreId) VALUES (50, 2, 1, 31);"
         "INSERT INTO archCopySIDBStore (CopyId, SIDBStoreId, QuadrelId) VALUES (50, 31, 2)",
         kDest, 0},
        {"another policy's copy on the same store",
         "INSERT INTO archGroup (id, name, flags, defaultCopy) VALUES (2, 'other', 0, 50);"
         "INSERT INTO archGroupCopy (id, archGroupId, copy, SIDBStoreId) VALUES (50, 2, 1, 30);"
         "INSERT INTO archCopySIDBStore (CopyId, SIDBStoreId, QuadrelId) VALUES (50, 30, 2)",
         kDest, 0},
        {"the global dedup policy's own copy", "UPDATE archGroup SET flags = 256 WHERE id = 1", kDest, 0},
        {"no task", "UPDATE archGroupCopy SET sealStoreTaskId = 0 WHERE id = 20", -1, 0},
        {"inactive task", "UPDATE archTask SET active = 0, dataSizeGB = 1", -1, 0},
        {"sealed already", "UPDATE IdxSIDBStore SET SealedTime = 5; UPDATE archTask SET dataSizeGB = 1", -7, 0},
        {"no data", "UPDATE IdxSIDBStore SET TotalDataSizeBytes = 0; UPDATE archTask SET dataSizeGB = 1", -3, 0},
    };
    for (const RuleCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The order matters: first the common state, then the creation time, then the case's own
        // change, which may overwrite either. The reset updates every archTask row, and it points
        // copy 20 back to store 30 but leaves in place the stores that sealed cases created.
        exec(kEveryLimitUnmet);
        exec("UPDATE IdxSIDBStore SET CreatedTime = " + std::to_string(localTime(2026, 2, 1, 0)) +
             " WHERE SIDBStoreId = 30");
        exec(c.setUp);
        const ArchCopyStartNewSIDBStore_t result = seal();
        EXPECT_EQ(result.o_copyId, c.copyId);
        EXPECT_EQ(result.o_sealedReason, c.sealedReason);
        // A new store must exist exactly when there is a reason. Only its presence is compared,
        // since its id depends on how many cases sealed before.
        EXPECT_EQ(result.o_newSIDBStoreId > 0, c.sealedReason != 0);
        EXPECT_EQ(result.o_recopyPartialAF, 0);
    }
}

TEST_F(SealProcedureTest, ASealedStoreHandsTheCopyToANewStoreOnce) {
    // The store's 2 GB is over this limit, which gives the reason 3 expected below.
    exec("UPDATE archTask SET dataSizeGB = 1");
    // Settings that differ from each other, so that each lands in its own column of the new store.
    exec("UPDATE IdxSIDBStore SET SIDBStoreAliasName = 'alias20', IdxCacheId = 41, IdxAccessPathId = 42, "
         "MinObjSizeKB = 43, flags = 44, Version = 45, MaxAllowedConnections = 46, MaxNumOfAFsInSecFile = 47, "
         "DedupFactor = 48, AppTypeGroupId = 49, SIDBGroupId = 51 WHERE SIDBStoreId = 30");
    copy(21, kSyncCopy, kPrimary, 0, 1, kDedupeFlag, 29);  // another dedup copy; not on 31, the id the new store takes
    PopulationHandler handler;
    handler.describeCopy(kDest, destinationCopy("copy20"));
    std::vector<int> copies{kDest};
    EXPECT_TRUE(handler.sealActiveDedupStore(copies));
    // The id is read back from the copy, so this also proves that the copy was switched; the later
    // queries build on it.
    const long long newStore = catalog.scalar("SELECT SIDBStoreId FROM archGroupCopy WHERE id = 20");
    EXPECT_GT(newStore, 30);
    EXPECT_EQ(catalog.scalar("SELECT COUNT(*) FROM IdxSIDBStore WHERE SIDBStoreId = 30 AND SealedTime > 0 AND "
                             "SealedReason = 3"),
              1);
    // The new store starts open and empty, with -1 for no first backup, and takes the old name
    // with its own id appended: store 31 would be DDB20_31.
    EXPECT_EQ(catalog.scalar("SELECT COUNT(*) FROM IdxSIDBStore WHERE SIDBStoreId = " + std::to_string(newStore) +
                             " AND SealedTime = 0 AND FirstBackupTime = -1 AND TotalDataSizeBytes = 0 AND "
                             "ClientId = 3 AND SignatureType = 2 AND SIDBStoreName = 'DDB20_" +
                             std::to_string(newStore) + "'"),
              1);
    // Packs the inherited settings into one string, so a value copied into the wrong column shows
    // up as a shifted number. The same query runs for both stores, because sealing must leave the
    // old row's settings as they were.
    const std::string storeRow =
        "SELECT printf('%s|%d|%d|%d|%d|%d|%d|%d|%d|%d|%d|%d|%d|%d', SIDBStoreAliasName, QuadrelId, IdxCacheId, "
        "IdxAccessPathId, ClientId, MinObjSizeKB, SignatureType, flags, Version, MaxAllowedConnections, "
        "MaxNumOfAFsInSecFile, DedupFactor, AppTypeGroupId, SIDBGroupId) FROM IdxSIDBStore WHERE SIDBStoreId = ";
    EXPECT_EQ(catalog.text(storeRow + std::to_string(newStore)), "alias20|2|41|42|3|43|2|44|45|46|47|48|49|51");
    EXPECT_EQ(catalog.text(storeRow + "30"), "alias20|2|41|42|3|43|2|44|45|46|47|48|49|51");
    // The new store is made when the old one is sealed.
    EXPECT_EQ(catalog.scalar("SELECT COUNT(*) FROM IdxSIDBStore N JOIN IdxSIDBStore O ON O.SIDBStoreId = 30 "
                             "WHERE N.SIDBStoreId = " + std::to_string(newStore) + " AND N.CreatedTime = O.SealedTime"),
              1);
    // The link to store 30 stays beside the new one. The inner ORDER BY fixes the order in which
    // the pairs are joined, which the comparison of text relies on.
    EXPECT_EQ(catalog.text("SELECT group_concat(CopyId || ':' || SIDBStoreId || ':' || QuadrelId, ' ') FROM "
                           "(SELECT * FROM archCopySIDBStore WHERE CopyId = 20 ORDER BY SIDBStoreId)"),
              "20:30:2 20:" + std::to_string(newStore) + ":2");
    // Guards against an update without the copy's id, which would move copy 21 as well.
    EXPECT_EQ(catalog.scalar("SELECT SIDBStoreId FROM archGroupCopy WHERE id = 21"), 29);
    EXPECT_TRUE(capture.contains("Sealed the active Deduplication store [30] for storage policy [SP1] copy "
                                 "[copy20][20]."));
    ASSERT_EQ(capture.events().size(), 1u);

    // The new store holds no data yet: the next job leaves it.
    capture.clear();
    // The task's limit is still 1 GB, but the new store's size is 0, so the procedure refuses with
    // -3 and the handler writes the matching line. Without that answer every job could seal
    // another empty store.
    EXPECT_TRUE(handler.sealActiveDedupStore(copies));
    EXPECT_TRUE(capture.events().empty());
    EXPECT_TRUE(capture.contains("Probably there is no data in the current store."));
}

}  // namespace
}  // namespace replicatetest
