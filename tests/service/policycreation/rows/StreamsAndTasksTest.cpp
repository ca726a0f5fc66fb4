// The streams of a copy, task rows and the default-schedule association that
// copy creation and the system subclients share.
#include <tuple>

#include "Db/Proc/TM_AddEntityToTask.h"
#include "Db/Tbl/archTask.h"
#include "platform/db/DBProcRegistry.h"
#include "service/policycreation/CopyStreamRecords.h"
#include "tests/service/policycreation/rows/RowsTestKit.h"

namespace {

using zk::db::faults::injectNext;
using zk::db::faults::Point;

// Policy 10 with copy 100; copy 200 of a global dedup policy 20 with two streams.
class CopyStreams : public rowstest::RowsTest {
protected:
    // The existing media groups are in drive pool 7 while args() asks for pool 8, so the pool in
    // streams() tells a new group from an old one.
    void SetUp() override {
        sql("INSERT INTO archGroup (id, name) VALUES (10, 'sp'), (20, 'global');"
            "INSERT INTO archGroupCopy (id, archGroupId, copy) VALUES (100, 10, 1), (200, 20, 1);"
            "INSERT INTO MMMediaGroup (MediaGroupId, DrivePoolId) VALUES (1, 7), (2, 7);"
            "INSERT INTO archStream (archGroupId, archGroupCopyId, stream, mediaGroupId) VALUES (20, 200, 1, 1), "
            "(20, 200, 2, 2)");
    }
    // The policy is fixed at 10, so passing copy 200 makes a mismatched pair. A gacpCopyId of 0
    // sets no bound on the streams. The flags value needs more than 32 bits, and the refusal's log
    // line has to show it whole, as 4294967296.
    static CreateArchStreamArgs_t args(int copyId, int maxStream, int gacpCopyId = 0, DBtran* tran = nullptr) {
        CreateArchStreamArgs_t a;
        a.archGroupId = 10;
        a.copyId = copyId;
        a.maxStream = maxStream;
        a.drivePoolId = 8;
        a.flags = 0x100000000ULL;
        a.gacpCopyId = gacpCopyId;
        a.tran = tran;
        return a;
    }
    // Takes the record by value because the service wants a pointer, and the tests pass
    // temporaries.
    int create(CreateArchStreamArgs_t a) { return hx.createArchStream(&a, nullptr); }
    // The copy's streams and the drive pool of each one's media group, as "stream:pool ...".
    std::string streams(int copyId) {
        // The inner SELECT puts the streams in order before they are joined into text. The join
        // drops a stream whose media group does not exist, so a missing group shows as a missing
        // stream.
        return catalog.text("SELECT group_concat(S.stream || ':' || G.DrivePoolId, ' ') FROM (SELECT * FROM archStream "
                            "WHERE archGroupCopyId = " + std::to_string(copyId) + " ORDER BY stream) S JOIN "
                            "MMMediaGroup G ON G.MediaGroupId = S.mediaGroupId");
    }
};

TEST_F(CopyStreams, StreamsUpToTheCountEachWithAMediaGroupOfItsOwn) {
    // Copy 200 has two streams, so asking for two just meets the bound; three are refused with 109
    // in the next test.
    ASSERT_EQ(create(args(100, 2, 200)), 0);
    EXPECT_EQ(streams(100), "1:8 2:8");
    // The pool alone would not show two streams sharing one media group; the distinct count does.
    EXPECT_EQ(catalog.scalar("SELECT COUNT(DISTINCT mediaGroupId) FROM archStream WHERE archGroupCopyId = 100"), 2);
    EXPECT_EQ(catalog.text("SELECT group_concat(archGroupId || ':' || isActive, ' ') FROM archStream"
                           " WHERE archGroupCopyId = 100"),
              "10:1 10:1") << "the streams are the policy's and ready to write";
    // Remembered so that, after the count is raised, stream 1 can be shown to have the same group
    // and not a new one in the same pool.
    const long long firstGroup = catalog.scalar("SELECT mediaGroupId FROM archStream WHERE archGroupCopyId = 100 "
                                                "AND stream = 1");
    // A higher count adds the missing streams; the existing ones keep their media groups.
    ASSERT_EQ(create(args(100, 3)), 0);
    EXPECT_EQ(streams(100), "1:8 2:8 3:8");
    EXPECT_EQ(catalog.scalar("SELECT mediaGroupId FROM archStream WHERE archGroupCopyId = 100 AND stream = 1"),
              firstGroup);
    // The bounding copy itself takes more streams than it has: it sets the bound.
    ASSERT_EQ(create(args(100, 4, 100)), 0);
    EXPECT_EQ(streams(100), "1:8 2:8 3:8 4:8");
}

TEST_F(CopyStreams, ProcedureStatusesAndTheOwnTransaction) {
    // Three streams against the two of copy 200. This refusal has a status of its own, 109; other
    // errors of the procedure come back as 2.
    EXPECT_EQ(create(args(100, 3, 200)), 109);
    EXPECT_TRUE(log.contains("ArMgrHX::createArchStream() error while creating copy streams. The no. of streams for "
                             "storage policy/copy [10, 100] exceeds streams on GACP copy[200], flags[4294967296]."));
    // A copy that is not one of the policy's.
    EXPECT_EQ(create(args(200, 1)), 2);
    EXPECT_TRUE(log.contains("ArMgrHX::createArchStream() error for copy [200] maxStream [1] drivePoolId [8] "
                             "spareMediaGroupId [0] desiredMediaTypeId [0] recordingFormatId [0]: "));
    injectNext(Point::Call, 2001, "archStreamCreate");
    EXPECT_EQ(create(args(100, 1)), 2);
    injectNext(Point::Start, 1025);
    EXPECT_EQ(create(args(100, 1)), 2);
    EXPECT_TRUE(log.contains("Error starting transaction in ArMgrHX::createArchStream: "));
    injectNext(Point::Commit, 1025);
    EXPECT_EQ(create(args(100, 1)), 1025);
    EXPECT_TRUE(log.contains("Error committing transaction in ArMgrHX::createArchStream: [1025, "));
    // One check for all the failures above: the bound, the foreign copy, the failed call, the
    // failed start and the failed commit each left copy 100 without streams.
    EXPECT_EQ(count("archStream WHERE archGroupCopyId = 100"), 0);

    // No row from the procedure counts as success.
    const auto original = zk::db::replaceProcedure("archStreamCreate", [](zk::db::ProcCall&) { return 0; });
    EXPECT_EQ(create(args(100, 1)), 0);
    // The registry is shared by the whole process, so the stub would otherwise serve later tests.
    // The check before it is an EXPECT, which goes on after a failure and so lets this line run.
    zk::db::replaceProcedure("archStreamCreate", original);
}

TEST_F(CopyStreams, CallersTransactionIsNeitherCommittedNorRolledBack) {
    DBtran tran;
    ASSERT_EQ(tran.startTran(), 0);
    ASSERT_EQ(create(args(100, 2, 0, &tran)), 0);
    // Refused inside the transaction that already holds two new streams. Those two must survive
    // the refusal and be there after the commit.
    EXPECT_EQ(create(args(100, 3, 200, &tran)), 109);
    EXPECT_TRUE(tran.isActive());
    ASSERT_EQ(tran.commitTran(), 0);
    EXPECT_EQ(streams(100), "1:8 2:8");
}

TEST_F(CopyStreams, EntitiesJoinADefaultScheduleOnce) {
    // The second pass repeats the same three entities and must add nothing.
    for (int pass = 0; pass < 2; ++pass) {
        // The first two entries are the same copy with different schedule kinds, so the kind is
        // part of what makes an association distinct. The third is an application without a copy.
        for (const auto& [app, copy, kind] : {std::tuple{0, 100, 1024}, {0, 100, 0x400000}, {51, 0, 32}}) {
            TM_AddEntityToTask proc(nullptr);
            proc.setValues(app, 0, 0, 0, 0, 0, 0, copy, 0, kind);
            // Both statuses are accepted here; the row counts after the loops decide whether an
            // entity was added once.
            const int rc = getOneRow(proc, false, -1, 0);
            EXPECT_TRUE(rc == 0 || rc == 100) << rc;
        }
    }
    // Six calls, three rows: one for each distinct pair of entity and kind.
    EXPECT_EQ(count("TM_DefaultScheduleEntity"), 3);
    EXPECT_EQ(count("TM_DefaultScheduleEntity WHERE scheduleKind = 32 AND appId = 51 AND copyId = 0"), 1);
}

class CopyTasks : public rowstest::RowsTest {
protected:
    // The values are chosen so that changes show: day number 5 differs from the 17th of the next
    // event, its time is not midnight, and the last event is filled in although a new task has not
    // run.
    static ArchTask_t task(int periodType) {
        ArchTask_t t;
        t.type = 3;
        t.periodType = periodType;
        t.dayNumber = 5;
        t.nextEvent.stamp = {2026, 3, 17, 14, 30, 12, 0};
        t.lastEvent.stamp = {2025, 1, 2, 3, 4, 5, 0};
        return t;
    }
};

TEST_F(CopyTasks, MonthlyTaskRunsFromTheStartOfItsDayAndNoTaskHasRun) {
    // Only period type 4 is adjusted: its day number becomes the 17 of the next event, and the
    // time falls back to 00:00:00. Types 1 and 2 keep day number 5 and 14:30:12.
    struct Case {
        int periodType;
        int dayNumber, hour;
    } cases[] = {{4, 17, 0}, {1, 5, 14}, {2, 5, 14}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.periodType);
        // The call changes the record it is given, so each round starts with a new one.
        ArchTask_t t = task(c.periodType);
        int id = 0;
        ASSERT_EQ(hx.createArchTask(t, 9, nullptr, id), 0);
        ASSERT_GT(id, 0);
        EXPECT_EQ(t.dayNumber, c.dayNumber);
        EXPECT_EQ(t.nextEvent.stamp.day, 17);
        EXPECT_EQ(t.nextEvent.stamp.hour, c.hour);
        EXPECT_EQ(t.nextEvent.stamp.minute, c.hour ? 30 : 0);
        // The last event is cleared in the caller's record, whatever the period type.
        EXPECT_EQ(t.lastEvent.stamp.year, 0);
        // The row is read back as well, since the checks above see only the record: both must hold
        // the same day number and time.
        EXPECT_EQ(catalog.scalar("SELECT dayNumber FROM archTask WHERE id = " + std::to_string(id)), c.dayNumber);
        EXPECT_EQ(catalog.text("SELECT strftime('%H:%M:%S', nextEvent) FROM archTask WHERE id = " +
                               std::to_string(id)),
                  c.hour ? "14:30:12" : "00:00:00");
    }
}

TEST_F(CopyTasks, TransactionsAndFailures) {
    DBtran tran;
    ASSERT_EQ(tran.startTran(), 0);
    ArchTask_t t = task(1);
    int id = 0;
    // With the caller's transaction the id is known before the commit, and the rollback below
    // takes the row away again.
    ASSERT_EQ(hx.createArchTask(t, 0, &tran, id), 0);
    EXPECT_GT(id, 0);
    EXPECT_TRUE(tran.isActive());
    ASSERT_EQ(tran.rollbackTran(), 0);
    EXPECT_EQ(count("archTask"), 0);

    // After a failed commit the id names a row that was not kept.
    id = 0;
    injectNext(Point::Commit, 1025);
    EXPECT_EQ(hx.createArchTask(t, 0, nullptr, id), 1025);
    EXPECT_GT(id, 0);
    EXPECT_TRUE(log.contains("Error committing transaction in ArMgrHX::createArchTask() - [1025, "));
    injectNext(Point::Start, 1025);
    EXPECT_EQ(hx.createArchTask(t, 0, nullptr, id), 2);
    EXPECT_TRUE(log.contains("Error starting transaction in ArMgrHX::createArchTask() - "));
    // Goes last, since the trigger would also stop the inserts that the earlier steps need.
    refuseInserts("archTask");
    EXPECT_EQ(hx.createArchTask(t, 0, nullptr, id), 2);
    EXPECT_TRUE(log.contains("Error inserting row in ArMgrHX::createArchTask: "));
    // Covers the failed commit, the failed start and the refused insert together.
    EXPECT_EQ(count("archTask"), 0);
}

}  // namespace
