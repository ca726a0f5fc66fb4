// Active media marks of a copy, the outcomes of dedup-database recovery and
// silo archiving jobs on their stores, and the copy a restore job reads.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "frame/ArchiveManagerHX.h"
#include "platform/db/DBFaults.h"
#include "platform/db/DBtran.h"
#include "platform/jobs/EvTask.h"
#include "platform/log/LogCapture.h"
#include "platform/mm/MMMediaGroupDB.h"
#include "platform/mm/ZKMMDBIdxSIDBStoreInfo.h"
#include "service/policyupdates/DDBStoreRecords.h"
#include "tests/support/TestCatalog.h"

namespace {

using zk::db::faults::Point;

// Option id under which the tests seed a job's reconstruction choice. updateDDBRecoveryStats fails
// for a job with no value under it, so a recovery test seeds it before it expects a 0.
constexpr int kReconstructionOption = 0x5910693;

// Shares one ArchiveManagerHX and one log capture per test. The capture is declared first, so it
// exists before hx is built and outlives it. Results are read back as compact strings, which lets
// one comparison cover every row or mark at once.
class StoreOutcome : public zk::test::CatalogTest {
protected:
    // The marks are kept in static state of MMMediaGroupDB and would carry over from one test to
    // the next, so they are cleared on both sides of a test.
    void SetUp() override { MMMediaGroupDB::resetActiveMediaMarks(); }
    void TearDown() override { MMMediaGroupDB::resetActiveMediaMarks(); }

    // "group:value:job" of every mark made.
    static std::string marks() {
        std::string text;
        // The blank goes before each mark but the first, so a run without marks gives an empty
        // text that the tests can compare directly.
        for (const auto& mark : MMMediaGroupDB::activeMediaMarks())
            text += (text.empty() ? "" : " ") + std::to_string(mark.mediaGroupId) + ":" +
                    std::to_string(mark.markValue) + ":" + std::to_string(mark.jobId);
        return text;
    }

    // "store:subStore:start:end:initFrom:status:flags:reasonLength" of the history rows of job 70.
    std::string history() const {
        // The inner query sorts by sub-store so that the joined text does not depend on insertion
        // order. The reason appears only as its length, which is enough to see where it was cut.
        // Rows of another quadrelId are left out and must be checked separately.
        return catalog.text("SELECT group_concat(r, ' ') FROM (SELECT SIDBStoreId || ':' || SubStoreId || ':' ||"
                            " StartTime || ':' || EndTime || ':' || InitFrom || ':' || Status || ':' || flags || ':' ||"
                            " length(FailureReason) AS r FROM IdxSIDBRecoveryHistory WHERE AdminJobId = 70"
                            " AND QuadrelId = 2 ORDER BY SubStoreId)");
    }

    // A complete record that a test can alter field by field. The default reason has nine
    // characters, hence the ":9" that ends the expected history rows.
    static UpdateDDBRecoveryStatsArgs_t recovery(const std::string& reason = "disk gone") {
        UpdateDDBRecoveryStatsArgs_t args;
        args.storeId = 4;
        args.jobId = 70;
        args.quadrelId = 2;
        args.startTime = 100;
        args.endTime = 200;
        args.initFrom = 1;
        args.status = 3;
        args.failureReason = reason;
        return args;
    }

    zk::log::Capture log;
    ArchiveManagerHX hx{nullptr};
};

TEST_F(StoreOutcome, TheActiveMediaOfEachStreamOfTheCopyIsMarkedFull) {
    // Copy 100 has two streams on group 7 and one on group 8. Group 9 belongs to copy 101 only, so
    // a mark on it during the first call would mean that the copy was ignored.
    ASSERT_EQ(catalog.exec("INSERT INTO archStream (archGroupId, archGroupCopyId, stream, mediaGroupId) VALUES"
                           " (10, 100, 1, 7), (10, 100, 2, 7), (10, 100, 3, 8), (10, 101, 1, 9)"),
              0);
    EXPECT_EQ(hx.MarkActiveMediaFull(100, 5, 33), 0);
    EXPECT_EQ(marks(), "7:5:33 7:5:33 8:5:33") << "a group once for each of its streams";
    MMMediaGroupDB::resetActiveMediaMarks();
    EXPECT_EQ(hx.MarkActiveMediaFull(102, 5, 33), 0) << "a copy without streams";
    EXPECT_EQ(marks(), "");

    // The refused mark is not recorded: the list was reset above, and the last check of this test
    // finds only the mark of the next call. Error 41 reaches the log, while the caller just gets
    // 2.
    MMMediaGroupDB::failNextActiveMediaMark(41, "library offline");
    EXPECT_EQ(hx.MarkActiveMediaFull(101, 5, 33), 2);
    EXPECT_TRUE(log.contains("Failed to mark active media full for Media Group [9] of Copy [101] due to error [41],"
                             " string: library offline"));
    // One fetch succeeds and the second fails, so the first stream of copy 100 is already marked
    // when the loop over the streams breaks off. Marks are not taken back.
    zk::db::faults::injectAfter(Point::Fetch, 1, 1025);
    EXPECT_EQ(hx.MarkActiveMediaFull(100, 5, 33), 2);
    EXPECT_EQ(marks(), "7:5:33") << "the marks made before the failure stay";
    EXPECT_TRUE(log.contains("Failed to get streams for copyId [100]: "));
}

// One corrupted sub-store keeps the history at a single row. The first case inserts that row and
// the four later ones rewrite it, so the flags must follow the option on an update as well.
TEST_F(StoreOutcome, TheReconstructionOptionGivesTheHistoryFlags) {
    ASSERT_TRUE(ZKMMDBIdxSIDBStoreInfo::seedCorruptedSubStores(70, {41}));
    // Deployment 3's job 70 and the local job 69 keep their rows.
    ASSERT_EQ(catalog.exec("INSERT INTO IdxSIDBRecoveryHistory (SIDBStoreId, AdminJobId, QuadrelId, SubStoreId,"
                           " StartTime, Status, FailureReason, AllPrimaryEntries, AllSecondaryEntries,"
                           " NewPrimaryEntries, NewSecondaryEntries, flags) VALUES (4, 70, 3, 41, 0, 0, '', 0, 0, 0,"
                           " 0, 0), (4, 69, 2, 41, 0, 0, '', 0, 0, 0, 0, 0)"),
              0);
    const struct {
        int option;
        // Options 0, 1 and 2 each have a flag value of their own; a value outside that range,
        // above or below, gives 0.
        int flags;
    } cases[] = {{0, 2}, {1, 4}, {2, 1}, {3, 0}, {-1, 0}};
    // Job 69's option 1 would give flags 4. The first case expects 2, so a look-up that ignored
    // the job would show at once.
    ASSERT_TRUE(EvTask::seedTaskOption(69, kReconstructionOption, 1));  // another job's option
    for (const auto& c : cases) {
        ASSERT_TRUE(EvTask::seedTaskOption(70, kReconstructionOption, c.option));
        auto args = recovery();
        EXPECT_EQ(hx.updateDDBRecoveryStats(&args), 0);
        EXPECT_EQ(history(), "4:41:100:200:1:3:" + std::to_string(c.flags) + ":9") << c.option;
    }
    // Everything except the local rows of job 70. Both seeded rows must still have start time 0,
    // status 0 and no reason, which is why each ends in a bare colon.
    EXPECT_EQ(catalog.text("SELECT group_concat(r, ' ') FROM (SELECT AdminJobId || ':' || QuadrelId || ':' ||"
                           " StartTime || ':' || Status || ':' || FailureReason AS r FROM IdxSIDBRecoveryHistory"
                           " WHERE NOT (AdminJobId = 70 AND QuadrelId = 2) ORDER BY AdminJobId)"),
              "69:2:0:0: 70:3:0:0:");
}

TEST_F(StoreOutcome, ARecoveryJobGetsOneRowPerCorruptedSubStoreOnlyOnce) {
    ASSERT_TRUE(EvTask::seedTaskOption(70, kReconstructionOption, 1));
    // Seeded out of order on purpose; history() sorts, so the expected text lists 41, 42, 43.
    ASSERT_TRUE(ZKMMDBIdxSIDBStoreInfo::seedCorruptedSubStores(70, {43, 41, 42}));
    // Deployment 3's job 70 names a sub-store of its own.
    ASSERT_EQ(catalog.exec("INSERT INTO JMJobOptions (jobId, quadrelId, optionType, optionName, numValue, textValue)"
                           " VALUES (70, 3, 3, 'CorruptedSubStore.3', 44, '')"),
              0);
    // 300 characters against the 256 that are kept, so the history rows end in ":256".
    const std::string longReason(300, 'r');
    auto args = recovery(longReason);
    EXPECT_EQ(hx.updateDDBRecoveryStats(&args), 0);
    EXPECT_EQ(history(), "4:41:100:200:1:3:4:256 4:42:100:200:1:3:4:256 4:43:100:200:1:3:4:256");

    // The job's rows are rewritten, with the reason cut alike and bound as a
    // value; the sub-store list is not read again.
    ZKMMDBIdxSIDBStoreInfo::failNextCorruptedList(1025);
    // The quote would end an SQL literal if the reason were pasted into the statement. These 13
    // characters lead the text, so the stored 256 are those followed by 243 of the r's.
    args = recovery("it's gone' --" + longReason);
    args.startTime = 110, args.endTime = 210, args.initFrom = 2, args.status = 1;
    EXPECT_EQ(hx.updateDDBRecoveryStats(&args), 0);
    EXPECT_EQ(history(), "4:41:110:210:2:1:4:256 4:42:110:210:2:1:4:256 4:43:110:210:2:1:4:256");
    // DISTINCT folds the three rows into one value, which holds only if all of them carry the same
    // cut reason.
    EXPECT_EQ(catalog.text("SELECT DISTINCT FailureReason FROM IdxSIDBRecoveryHistory"), args.failureReason.substr(0, 256));
    // The armed failure was never used up, and the call for job 71 does read the list, so it has
    // to be disarmed here.
    ZKMMDBIdxSIDBStoreInfo::failNextCorruptedList(0);

    args = recovery();
    args.jobId = 71;
    ASSERT_TRUE(EvTask::seedTaskOption(71, kReconstructionOption, 0));
    EXPECT_EQ(hx.updateDDBRecoveryStats(&args), 0) << "no corrupted sub-stores, no rows";
    EXPECT_EQ(catalog.scalar("SELECT COUNT(*) FROM IdxSIDBRecoveryHistory WHERE AdminJobId = 71"), 0);
}

// Follows the call through its steps in order: option, sub-store list, insert, update. Each block
// supplies what the previous one lacked, so the blocks cannot be reordered.
TEST_F(StoreOutcome, RecoveryOutcomeFailures) {
    auto args = recovery();
    EXPECT_EQ(hx.updateDDBRecoveryStats(&args), 2);
    EXPECT_TRUE(log.contains("Failed to get the task option for jobId[70]"));

    ASSERT_TRUE(EvTask::seedTaskOption(70, kReconstructionOption, 1));
    ZKMMDBIdxSIDBStoreInfo::failNextCorruptedList(1025);
    EXPECT_EQ(hx.updateDDBRecoveryStats(&args), 2);
    EXPECT_TRUE(log.contains("Error occurred while retreving corrupted substores for jobId[70]"));

    ASSERT_TRUE(ZKMMDBIdxSIDBStoreInfo::seedCorruptedSubStores(70, {41, 42}));
    // Refuses sub-store 42 only. Sub-store 41 is inserted before it and stays, so the rows of one
    // call are not undone together.
    ASSERT_EQ(catalog.exec("CREATE TRIGGER refuse BEFORE INSERT ON IdxSIDBRecoveryHistory WHEN NEW.SubStoreId = 42"
                           " BEGIN SELECT RAISE(ABORT, 'refused'); END"),
              0);
    EXPECT_EQ(hx.updateDDBRecoveryStats(&args), 2);
    EXPECT_TRUE(log.contains("Error occurred while inserting row into IdxSIDBRecoveryHistory for Store[4],SubStoreId[42]"
                             " jobId[70] quadrelId[2]"));
    EXPECT_EQ(history(), "4:41:100:200:1:3:4:9") << "the row made before the failure stays";

    // The row left for sub-store 41 makes the next call take the update path. Without it no row
    // would match and this trigger would not fire.
    ASSERT_EQ(catalog.exec("CREATE TRIGGER refuseUpdate BEFORE UPDATE ON IdxSIDBRecoveryHistory"
                           " BEGIN SELECT RAISE(ABORT, 'refused'); END"),
              0);
    EXPECT_EQ(hx.updateDDBRecoveryStats(&args), 2);
    EXPECT_TRUE(log.contains("Encountered a DB error for AdminJobId [70] QuadrelId [2]: refused"));
}

TEST_F(StoreOutcome, ASiloJobMarksTheStoresOfTheCopyThatItArchived) {
    // Stores 1 and 2 meet both conditions. Store 3 is in copy 5 but was archived by job 8, and
    // store 4 was archived by job 9 but is in copy 6, so each of these fails one condition.
    ASSERT_EQ(catalog.exec("INSERT INTO IdxSIDBStore (SIDBStoreId, SIDBSiloJobId) VALUES (1, 9), (2, 9), (3, 8), (4, 9);"
                           "INSERT INTO archCopySIDBStore (CopyId, SIDBStoreId) VALUES (5, 1), (5, 2), (5, 3), (6, 4)"),
              0);
    UpdateDDBArchiveStatusArgs_t args{9, 5, 1234, 2};
    EXPECT_EQ(hx.updateDDBArchiveStatus(&args), 0);
    const auto stores = [&] {
        return catalog.text("SELECT group_concat(r, ' ') FROM (SELECT SIDBStoreId || ':' || SIDBSiloedTime || ':' ||"
                            " SIDBSiloStatus AS r FROM IdxSIDBStore ORDER BY SIDBStoreId)");
    };
    EXPECT_EQ(stores(), "1:1234:2 2:1234:2 3:0:0 4:0:0");
    // An update that matches no store counts as a failure, not as nothing to do.
    UpdateDDBArchiveStatusArgs_t otherJob{7, 5, 99, 1};
    EXPECT_EQ(hx.updateDDBArchiveStatus(&otherJob), 2) << "no store of the copy was archived by the job";
    EXPECT_TRUE(log.contains("Encountered a DB error for copy [5]: "));
    EXPECT_EQ(stores(), "1:1234:2 2:1234:2 3:0:0 4:0:0");
}

TEST_F(StoreOutcome, ARestoreCopyThatCannotBeLookedUpIsNotRecorded) {
    // Without a caller's transaction the method starts its own, so this fault hits before any
    // look-up. The fetch fault below hits the look-up itself, and a failed look-up must not be
    // taken for "no item yet", which would insert one.
    zk::db::faults::injectNext(Point::Start, 1025);
    EXPECT_EQ(hx.setCopyIdUsedForRestore(77, 101, nullptr), 2);
    EXPECT_EQ(catalog.scalar("SELECT COUNT(*) FROM JMMisc"), 0);
    zk::db::faults::injectNext(Point::Fetch, 1025);
    EXPECT_EQ(hx.setCopyIdUsedForRestore(77, 101, nullptr), 2);
    EXPECT_TRUE(log.contains("Failed to lookup JMMisc JId[77] due to Err[1025, "));
    EXPECT_EQ(catalog.scalar("SELECT COUNT(*) FROM JMMisc"), 0);
    ASSERT_EQ(catalog.exec("CREATE TRIGGER refuse BEFORE UPDATE ON JMMisc BEGIN SELECT RAISE(ABORT, 'refused'); END"),
              0);
    // Succeeds although updates are refused, because job 77 has no item yet and one is inserted.
    // The second call finds that item, tries to update it and fails, so 101 stays.
    EXPECT_EQ(hx.setCopyIdUsedForRestore(77, 101, nullptr), 0);
    EXPECT_EQ(hx.setCopyIdUsedForRestore(77, 102, nullptr), 2);
    EXPECT_TRUE(log.contains("Failed to update JMMisc JId[77] due to Err["));
    EXPECT_EQ(catalog.scalar("SELECT intData FROM JMMisc WHERE jobId = 77"), 101);
    // Nor is a new item that the catalogue refuses, or one whose commit fails.
    ASSERT_EQ(catalog.exec("CREATE TRIGGER refuseNew BEFORE INSERT ON JMMisc BEGIN SELECT RAISE(ABORT, 'refused');"
                           " END"),
              0);
    EXPECT_EQ(hx.setCopyIdUsedForRestore(78, 101, nullptr), 2);
    EXPECT_TRUE(log.contains("Failed to insert into JMMisc JId[78] due to Err[2019, refused]"));
    ASSERT_EQ(catalog.exec("DROP TRIGGER refuseNew"), 0);
    // The insert goes through this time and only the commit fails, so the count of 0 below shows
    // that the new row was undone.
    zk::db::faults::injectNext(Point::Commit, 1025);
    EXPECT_EQ(hx.setCopyIdUsedForRestore(78, 101, nullptr), 2);
    EXPECT_TRUE(log.contains("Failed to update JMMisc JId[78] due to Err[1025, "));
    EXPECT_EQ(catalog.scalar("SELECT COUNT(*) FROM JMMisc WHERE jobId = 78"), 0);
}

// The restore copy is the job's local item of its own type: another
// deployment's item of the job, the job's other items and another job's
// restore copy stay.
TEST_F(StoreOutcome, TheRestoreCopyIsTheJobsOwnLocalItem) {
    // Each row differs from the wanted key in just one part: quadrelId 3, itemType 45 or job 78.
    // The first call must therefore add a fourth row, and the second must change that row from 101
    // to 102.
    ASSERT_EQ(catalog.exec("INSERT INTO JMMisc (id, jobId, quadrelId, itemType, intData) VALUES"
                           " (1, 77, 3, 84, 5), (2, 77, 2, 45, 6), (3, 78, 2, 84, 7)"),
              0);
    EXPECT_EQ(hx.setCopyIdUsedForRestore(77, 101, nullptr), 0);
    EXPECT_EQ(hx.setCopyIdUsedForRestore(77, 102, nullptr), 0);
    EXPECT_EQ(catalog.text("SELECT group_concat(r, ' ') FROM (SELECT jobId || ':' || quadrelId || ':' || itemType ||"
                           " ':' || intData AS r FROM JMMisc ORDER BY jobId, quadrelId, itemType)"),
              "77:2:45:6 77:2:84:102 77:3:84:5 78:2:84:7");
}

// A job too wide for its column keeps no restore copy, on the caller's
// transaction or its own: never the item of the job of its low half.
TEST_F(StoreOutcome, AJobTooWideForItsColumnKeepsNoRestoreCopy) {
    ASSERT_EQ(hx.setCopyIdUsedForRestore(77, 101, nullptr), 0);
    // 4294967296 + 77 = 4294967373, whose low 32 bits are 77. A narrowed id would overwrite the
    // 101 stored above with 102.
    constexpr long long kTooWide = (1LL << 32) + 77;
    DBtran callers;
    ASSERT_EQ(callers.startTran(), 0);
    // The cast gives both list elements the same type; a bare nullptr beside a DBtran* would leave
    // the list's type undeducible.
    for (DBtran* tran : {static_cast<DBtran*>(nullptr), &callers}) {
        // Cleared so that the second pass must log the message itself and cannot pass on the first
        // one's.
        log.clear();
        EXPECT_EQ(hx.setCopyIdUsedForRestore(kTooWide, 102, tran), 2);
        EXPECT_TRUE(log.contains("Job id [4294967373] does not fit its column: no restore copy kept"));
    }
    // The refusal leaves the caller's transaction usable: it still commits, and nothing of the
    // refused call comes with it.
    ASSERT_EQ(callers.commitTran(), 0);
    EXPECT_EQ(catalog.text("SELECT group_concat(jobId || ':' || intData) FROM JMMisc"), "77:101");
}

}  // namespace
