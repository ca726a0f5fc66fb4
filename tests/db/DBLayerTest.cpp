/*
 * Runs the database layer against a SQLite catalogue supplied by the fixture and compares the
 * codes it returns with what the tables then hold. Writes usually go from a filled record through
 * setValues to rowInsert or rowUpdate; reads go from setWhere through getOneRow or getNextRow to
 * getDataPtr. Many results are then checked by plain SQL through the fixture, so that a wrapper is
 * not the sole witness of its own work. Code 0 means success, 100 no row and 1004 several rows.
 * Tests that change the default time-out, the injected faults or the catalogue settings act on
 * state outside their own objects, so the order of their steps matters.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "Db/Tbl/archAgingRule.h"
#include "Db/Tbl/archFile.h"
#include "Db/Tbl/archGroupCopy.h"
#include "Db/Tbl/archTask.h"
#include "Db/Tbl/JMBkpJobInfo.h"
#include "Db/Tbl/JMMisc.h"
#include "Db/Tbl/NBCounter.h"
#include "Db/Tbl/NBGlobalParam.h"
#include "platform/db/DBConnection.h"
#include "platform/db/DBFaults.h"
#include "platform/db/DBQuery.h"
#include "platform/db/DBtranRollbackActions.h"
#include "platform/db/DBMutation.h"
#include "platform/log/LogCapture.h"
#include "platform/settings/DataFolder.h"
#include "tests/support/TestCatalog.h"

using namespace zk::db;

namespace {

// GoogleTest builds a new fixture object for each test, and the row counts below rely on
// archAgingRule being empty at the start.
class DBLayer : public zk::test::CatalogTest {
protected:
    // Inserts one rule inside tran, or on its own when tran is null, and returns the wrapper's
    // code. The 30 days are read back by a later test, and a second call with the same copyId ends
    // in a constraint error.
    static int insertRule(DBtran* tran, int copyId, int flags = 0) {
        ArchAgingRule rule(tran);
        ArchAgingRule_t rec;
        rec.copyId = copyId;
        rec.retentionDays = 30;
        rec.flags = flags;
        rule.setValues(&rec);
        return rule.rowInsert(true);
    }

    // Counts by plain SQL on the fixture's catalogue, also while the settings point the layer to
    // another one.
    long long rules() const { return catalog.scalar("SELECT COUNT(*) FROM archAgingRule"); }
};

// Inserts count archive files, `batch` per transaction, running a batch again
// when the catalogue is busy; returns the first failure or 0.
int insertFiles(int count, int batch, int tag) {
    // The counter moves on only after a commit, so a batch that is run again uses the same names:
    // with done at 20 and tag 1 it writes file-1-20 to file-1-29 once more. The count should be a
    // multiple of batch, since 25 rows in batches of 10 would become 30.
    for (int done = 0; done < count;) {
        DBtran tran(false);
        int rc = tran.startTran();
        // The first failing insert ends the loop and leaves its code in rc, which then skips the
        // commit and decides about the retry.
        for (int i = 0; rc == 0 && i < batch; ++i) {
            ArchFile file(&tran);
            ArchFile_t rec;
            rec.quadrelId = 2;
            rec.jobId = tag;
            std::snprintf(rec.name, sizeof rec.name, "file-%d-%d", tag, done + i);
            file.setValues(&rec);
            rc = file.rowInsert(true);
        }
        if (rc == 0) rc = tran.commitTran(false);
        if (rc == 0) {
            done += batch;
            continue;
        }
        // Rolling back before the code is examined clears the partial batch on both paths, so a
        // retry does not meet its own earlier rows and a return leaves no transaction behind.
        tran.rollbackTran();
        if (!isRetryable(rc)) return rc;
    }
    return 0;
}

}  // namespace

TEST_F(DBLayer, CommitKeepsAndRollbackDropsTheTransactionsRows) {
    {
        DBtran tran(false);
        ASSERT_EQ(tran.startTran(), 0);
        ASSERT_EQ(insertRule(&tran, 1), 0);
        ASSERT_EQ(tran.commitTran(false), 0);
    }
    {
        DBtran tran(false);
        ASSERT_EQ(tran.startTran(), 0);
        ASSERT_EQ(insertRule(&tran, 2), 0);
        ASSERT_EQ(tran.rollbackTran(), 0);
    }
    {
        DBtran tran(false);
        ASSERT_EQ(tran.startTran(), 0);
        ASSERT_EQ(insertRule(&tran, 3), 0);
    }  // never ended: rolled back with the object
    // The count shows that one row survived, and the next line that it is the committed one.
    EXPECT_EQ(rules(), 1);
    EXPECT_EQ(catalog.scalar("SELECT copyId FROM archAgingRule"), 1);
}

// A transaction counts as open on the thread that started it until it ends,
// whichever way it ends.
TEST_F(DBLayer, ATransactionIsOpenOnlyOnItsThreadUntilItEnds) {
    EXPECT_FALSE(DBtran::openOnThisThread());
    {
        // Three objects exist from here on, but they are started one after another, so at each
        // check at most one of them can be open. An object that has not been started does not
        // count.
        DBtran committed, rolledBack, dropped;
        ASSERT_EQ(committed.startTran(), 0);
        // Starts as true so that the check passes only if the other thread really stored false.
        // The join before the check makes reading it free of a race.
        bool elsewhere = true;
        std::thread([&] { elsewhere = DBtran::openOnThisThread(); }).join();
        EXPECT_FALSE(elsewhere);
        ASSERT_EQ(committed.commitTran(), 0);
        EXPECT_FALSE(DBtran::openOnThisThread());
        ASSERT_EQ(rolledBack.startTran(), 0);
        EXPECT_TRUE(DBtran::openOnThisThread());
        ASSERT_EQ(rolledBack.rollbackTran(), 0);
        EXPECT_FALSE(DBtran::openOnThisThread());
        ASSERT_EQ(dropped.startTran(), 0);
        EXPECT_TRUE(DBtran::openOnThisThread());
    }
    EXPECT_FALSE(DBtran::openOnThisThread());
}

// Work that follows a rollback runs once, after the transaction ended (so it
// may write outside it), whichever way it is rolled back, also after a failed
// commit; a commit drops it.
TEST_F(DBLayer, RollbackActionsRunOnceAfterARollbackAndNeverAfterACommit) {
    // Declared outside the block because the last action runs when its transaction is destroyed at
    // the end of that block, and it still writes here.
    std::vector<std::string> ran;
    // Builds an action that notes its name and inserts a rule without a transaction. The list
    // grows after the insert, so the actions use copyId 10, 11 and 12 in turn and do not collide
    // on the key.
    const auto note = [&](const char* what) {
        return [&ran, what] {
            EXPECT_FALSE(DBtran::openOnThisThread()) << what;
            EXPECT_EQ(insertRule(nullptr, 10 + static_cast<int>(ran.size())), 0) << what;
            ran.push_back(what);
        };
    };
    {
        DBtran committed, rolledBack, dropped, failedCommit;
        ASSERT_EQ(committed.startTran(), 0);
        zk::db::afterRollback(committed, note("committed"));
        ASSERT_EQ(committed.commitTran(), 0);
        // Starting the same object again and rolling it back would run the first action if the
        // commit had merely kept it for later.
        ASSERT_EQ(committed.startTran(), 0);
        ASSERT_EQ(committed.rollbackTran(), 0);  // the action went with the commit

        ASSERT_EQ(rolledBack.startTran(), 0);
        // The exception must neither leave rollbackTran, which still returns 0, nor keep the
        // action registered after it from running.
        zk::db::afterRollback(rolledBack, [] { throw std::runtime_error("an action that fails"); });
        zk::db::afterRollback(rolledBack, note("rolled back"));  // runs all the same
        ASSERT_EQ(rolledBack.rollbackTran(), 0);
        ASSERT_EQ(rolledBack.rollbackTran(), 0);  // once only

        ASSERT_EQ(failedCommit.startTran(), 0);
        zk::db::afterRollback(failedCommit, note("failed commit"));
        // The commit returns the injected 5 and the caller rolls back, as after a real failure.
        // Across both calls the action may be noted just once.
        faults::injectNext(faults::Point::Commit, 5);
        ASSERT_EQ(failedCommit.commitTran(), 5);
        ASSERT_EQ(failedCommit.rollbackTran(), 0);

        ASSERT_EQ(dropped.startTran(), 0);
        zk::db::afterRollback(dropped, note("dropped"));
    }
    // The order follows the ends of the transactions, with the destroyed one last. The three rules
    // counted next are the rows the actions wrote themselves, which shows that those inserts were
    // kept.
    EXPECT_EQ(ran, (std::vector<std::string>{"rolled back", "failed commit", "dropped"}));
    EXPECT_EQ(rules(), 3);
}

TEST_F(DBLayer, ReadsOutsideTheTransactionSeeOnlyCommittedRows) {
    DBtran tran(false);
    ASSERT_EQ(tran.startTran(), 0);
    ASSERT_EQ(insertRule(&tran, 5), 0);

    ArchAgingRule inside(&tran);
    inside.setWhere("copyId = %d", 5);
    // The transaction sees its own uncommitted row, while the same where text outside it gives 100
    // further down.
    EXPECT_EQ(getOneRow(&inside, false, -1, 0), 0);

    ArchAgingRule outside(nullptr);
    outside.setIsolationType(4);
    outside.setWhere("copyId = %d", 5);
    EXPECT_EQ(getOneRow(&outside, false, -1, 0), 100);
    ASSERT_EQ(tran.commitTran(false), 0);
    // The same wrapper asks again with its where text unchanged, so its first read must not have
    // left an old view of the data behind.
    EXPECT_EQ(getOneRow(&outside, false, -1, 0), 0);
    EXPECT_EQ(outside.getDataPtr()->retentionDays, 30);
}

TEST_F(DBLayer, OneRowReadsGiveRowNoRowOrSeveralRows) {
    ASSERT_EQ(insertRule(nullptr, 1, 7), 0);
    ASSERT_EQ(insertRule(nullptr, 2, 7), 0);
    ArchAgingRule rule(nullptr);
    rule.setWhere("copyId = %d", 1);
    EXPECT_EQ(getOneRow(&rule, false, -1, 0), 0);
    EXPECT_EQ(rule.getDataPtr()->flags, 7);
    rule.setWhere("copyId = %d", 9);
    EXPECT_EQ(getOneRow(&rule, false, -1, 0), 100);
    // A new where text replaces the former one. Had it been added to copyId = 9, this read would
    // give 100 and not the 1004 for two matching rows.
    rule.setWhere("flags = %d", 7);
    EXPECT_EQ(getOneRow(&rule, false, -1, 0), 1004);
    EXPECT_NE(std::string(rule.getErrorStr(1004)).find("several rows"), std::string::npos);
    // With the limit of one row the second match is no longer seen, so the same where text now
    // succeeds.
    rule.setTop(1);
    EXPECT_EQ(getOneRow(&rule, false, -1, 0), 0);
    EXPECT_EQ(rule.getDataPtr()->copyId, 1);  // default order copyId
}

TEST_F(DBLayer, NullsEmptyTextsAndZerosReadBackAsTheyAre) {
    // The table is rebuilt with plain columns so that it can hold nulls and, in row 4, an empty
    // blob written as x''.
    ASSERT_EQ(catalog.exec("DROP TABLE JMMisc; CREATE TABLE JMMisc (id INTEGER, jobId INTEGER, selfRefId INTEGER, "
                           "itemType INTEGER, attribute INTEGER, intData INTEGER, data TEXT, quadrelId INTEGER);"
                           "INSERT INTO JMMisc (id, jobId, intData, data) VALUES (1, 5, NULL, NULL), "
                           "(2, 0, 0, ''), (3, 7, -4, 'text'), (4, 1, 2, x'')"),
              SQLITE_OK);
    // A null number reads as 0, just like the stored zero of row 2. A null text stays distinct
    // from an empty one by being a null pointer, and the empty blob reads as an empty text.
    const struct {
        int id;
        int intData;
        const char* data;  // null: a null text
    } cases[] = {{1, 0, nullptr}, {2, 0, ""}, {3, -4, "text"}, {4, 2, ""}};
    for (const auto& c : cases) {
        JMMisc misc(nullptr);
        misc.setWhere("id = %d", c.id);
        ASSERT_EQ(getOneRow(&misc, false, -1, 0), 0) << c.id;
        EXPECT_EQ(misc.getDataPtr()->intData, c.intData) << c.id;
        if (!c.data)
            EXPECT_EQ(misc.getDataPtr()->data, nullptr) << c.id;
        else
            EXPECT_STREQ(misc.getDataPtr()->data, c.data) << c.id;
    }
}

TEST_F(DBLayer, NextRowWalksInOrderAndCountsRows) {
    // Inserted out of order, so that reading 1, 2, 3 shows sorting and not the order of insertion.
    for (int id : {3, 1, 2}) ASSERT_EQ(insertRule(nullptr, id), 0);
    ArchAgingRule rule(nullptr);
    // Zero tells getNextRow that no row has been read yet. It then counts the rows delivered and
    // ends at 3, because the call that returns 100 adds nothing.
    int state = 0;
    std::vector<int> seen;
    int rc;
    while ((rc = getNextRow(&rule, &state, -1, 0)) == 0) seen.push_back(rule.getDataPtr()->copyId);
    EXPECT_EQ(rc, 100);
    EXPECT_EQ(seen, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(state, 3);
    EXPECT_EQ(rule.getDataPtr()->copyId, 3);  // the last row stays in the record

    // The wrapper is used again after a complete walk, now with the cursor calls made by hand.
    // Copy 3 comes first because the order is reversed.
    rule.setOrderBy("copyId DESC");
    ASSERT_EQ(rule.openCursor(), 0);
    ASSERT_EQ(rule.fetchCursor(true), 0);
    EXPECT_EQ(rule.getDataPtr()->copyId, 3);
    EXPECT_EQ(rule.closeCursor(), 0);
    // Fetching from a closed cursor reports the end of the data; it does not open the cursor
    // again.
    EXPECT_EQ(rule.fetchCursor(true), 100);
}

TEST_F(DBLayer, UpdatesAndDeletesReportRowsThatMatchedNothing) {
    ASSERT_EQ(insertRule(nullptr, 1), 0);
    ASSERT_EQ(insertRule(nullptr, 2), 0);
    ArchAgingRule rule(nullptr);
    rule.setWhere("copyId = %d", 1);
    // The text is the assignment list and its arguments are bound like those of a where text. Copy
    // 1 gets fullCycles 4 and flags 0 | 2 = 2, which the next query folds into 4 * 10 + 2 = 42.
    EXPECT_EQ(rule.rowUpdate("fullCycles = %d, flags = flags | %d", 4, 2), 0);
    EXPECT_EQ(catalog.scalar("SELECT fullCycles * 10 + flags FROM archAgingRule WHERE copyId = 1"), 42);
    rule.setWhere("copyId = %d", 9);
    EXPECT_EQ(rule.rowUpdate("fullCycles = 0"), 100);
    EXPECT_EQ(rule.rowDelete(), 100);

    // A whole record goes back to the row of its key only, every column of it.
    rule.setWhere("copyId = %d", 2);
    ASSERT_EQ(getOneRow(&rule, false, -1, 0), 0);
    ArchAgingRule_t& rec = *rule.getDataPtr();
    // The members get different values, so that two columns swapped in the update would show in
    // the joined text below.
    rec.retentionDays = 31, rec.fullCycles = 3, rec.flags = 4, rec.weekStart = 5, rec.monthStart = 6;
    rec.yearStart = 1999, rec.archiverRetDays = 8, rec.retentionJobs = 9, rec.minutesSinceDayStarts = 10;
    // Without a where text the key in the record has to choose the row, and the count after the
    // update shows that copy 1 was not overwritten.
    rule.resetClauses();
    EXPECT_EQ(rule.rowUpdate(nullptr), 0);
    EXPECT_EQ(catalog.scalar("SELECT COUNT(*) FROM archAgingRule WHERE yearStart = 1999"), 1);
    EXPECT_EQ(catalog.text("SELECT retentionDays || ':' || fullCycles || ':' || flags || ':' || weekStart || ':' ||"
                           " monthStart || ':' || yearStart || ':' || archiverRetDays || ':' || retentionJobs || ':' ||"
                           " minutesSinceDayStarts FROM archAgingRule WHERE copyId = 2"),
              "31:3:4:5:6:1999:8:9:10");

    // Starts at a value that is not success, so the 0 expected below must have been written by the
    // call.
    int status = -1;
    rule.setWhere("fullCycles < %d", 4);  // copy 1's 4 is on the bound, copy 2's 3 below it
    EXPECT_EQ(rule.getRowsInTable(&status, true), 1);
    EXPECT_EQ(status, 0);
    rule.setWhere("copyId = %d", 1);
    EXPECT_EQ(rule.rowDelete(), 0);
    EXPECT_EQ(rules(), 1);

    // A where text that was refused refuses the update and the delete: they reach no row.
    rule.setWhere("copyId IN (%s)", "2) OR (1 = 1");
    // Copy 2 is the one row left, and the refused condition would have matched it. Finding its
    // flags still at 4 afterwards rules out both the update to 7 and the delete.
    EXPECT_EQ(rule.rowUpdate("flags = %d", 7), DB_UNSAFE_TEXT);
    EXPECT_EQ(rule.rowDelete(), DB_UNSAFE_TEXT);
    EXPECT_EQ(catalog.scalar("SELECT COUNT(*) FROM archAgingRule WHERE flags = 4"), 1);
}

// A table without a key is written back only through the where text that
// found the row; with none, the update or delete is refused instead of
// reaching every row.
TEST_F(DBLayer, KeylessTableWritesOnlyWhereItsTextSays) {
    ASSERT_EQ(catalog.exec("INSERT INTO NBGlobalParam (name, value) VALUES ('a', '1'), ('b', '2')"), SQLITE_OK);
    NBGlobalParam param(nullptr);
    param.setWhere("name = '%s'", "a");
    ASSERT_EQ(getOneRow(&param, false, -1, 0), 0);
    // The name changes in the record while the where text still says 'a', so the update finds the
    // row by its old name and writes the new one. Taking the name from the record would match
    // nothing.
    std::snprintf(param.getDataPtr()->name, sizeof param.getDataPtr()->name, "renamed");
    EXPECT_EQ(param.rowUpdate(nullptr), 0);
    EXPECT_EQ(catalog.text("SELECT group_concat(name, ',') FROM (SELECT name FROM NBGlobalParam ORDER BY name)"),
              "b,renamed");

    // Neither a key nor a where text is left now, so both writes below are refused and the two
    // rows remain.
    param.resetClauses();
    EXPECT_EQ(param.rowUpdate(nullptr), DB_BAD_CALL);
    EXPECT_EQ(std::string(param.getErrorStr(DB_BAD_CALL)),
              "NBGlobalParam: a whole-record update needs a key or a where text");
    EXPECT_EQ(param.rowDelete(), DB_BAD_CALL);
    EXPECT_EQ(std::string(param.getErrorStr(DB_BAD_CALL)), "NBGlobalParam: a delete needs a where text or a key");
    EXPECT_EQ(catalog.scalar("SELECT COUNT(*) FROM NBGlobalParam"), 2);

    // The function returns a count, so a failure reaches the caller through status alone: the 0
    // rows by themselves would look like an empty result.
    int status = 0;
    param.setWhere("id IN (%s)", "1); DELETE FROM NBGlobalParam; --");
    EXPECT_EQ(param.getRowsInTable(&status, true), 0);
    EXPECT_EQ(status, DB_UNSAFE_TEXT);
    EXPECT_EQ(catalog.scalar("SELECT COUNT(*) FROM NBGlobalParam"), 2);
}

// Float and time members go in, come back and go back to their row unchanged.
TEST_F(DBLayer, FloatAndTimeColumnsKeepTheirValuesBothWays) {
    const zk::db::mutation::TestsOwnSql own;  // the statements are the test's way to the values, not under test
    JMBkpJobInfo job(nullptr);
    JMBkpJobInfo_t rec;
    // 2.5 and the later 3.25 are exact in binary, so they can be compared for equality and by
    // their text without a tolerance.
    rec.jobId = 1, rec.quadrelId = 2, rec.currentThroughput = 2.5f;
    job.setValues(&rec);
    ASSERT_EQ(job.rowInsert(true), 0);
    job.setWhere("jobId = %d", 1);
    ASSERT_EQ(getOneRow(&job, false, -1, 0), 0);
    EXPECT_EQ(job.getDataPtr()->currentThroughput, 2.5f);
    job.getDataPtr()->currentThroughput = 3.25f;
    // With the where text gone, the whole-record update has to find its row by the key.
    job.resetClauses();
    ASSERT_EQ(job.rowUpdate(nullptr), 0);
    EXPECT_EQ(catalog.text("SELECT currentThroughput FROM JMBkpJobInfo WHERE jobId = 1"), "3.25");

    ArchTask task(nullptr);
    ArchTask_t when;
    when.type = 3;
    tagTIMESTAMP_STRUCT stamp;
    // Single-digit parts show the padding: month 5 and hour 7 must be stored as 05 and 07 in the
    // text form.
    stamp.year = 2024, stamp.month = 5, stamp.day = 6, stamp.hour = 7, stamp.minute = 8, stamp.second = 9;
    when.nextEvent = stamp;
    task.setValues(&when);
    ASSERT_EQ(task.rowInsert(true), 0);
    EXPECT_EQ(catalog.text("SELECT nextEvent FROM archTask WHERE type = 3"), "2024-05-06 07:08:09");
    // A second wrapper reads the row, so the stamp has to come from the table and not from the
    // record that was inserted.
    ArchTask read(nullptr);
    read.setWhere("type = %d", 3);
    ASSERT_EQ(getOneRow(&read, false, -1, 0), 0);
    EXPECT_EQ(zkdbFormatTimestamp(read.getDataPtr()->nextEvent.stamp), "2024-05-06 07:08:09");
}

TEST_F(DBLayer, InsertFillsTheSerialMemberAlsoInACompositeKey) {
    ArchGroupCopy copy(nullptr);
    ArchGroupCopy_t rec;
    std::strcpy(rec.name, "primary");
    copy.setValues(&rec);
    ASSERT_EQ(copy.rowInsert(true), 0);
    EXPECT_EQ(copy.getDataPtr()->id, 1);
    // The record already holds id 1 from the first insert, yet the second one must take a new
    // number and store 2 in the record.
    ASSERT_EQ(copy.rowInsert(true), 0);
    EXPECT_EQ(copy.getDataPtr()->id, 2);

    DBtran tran(false);
    ASSERT_EQ(tran.startTran(), 0);
    ArchFile file(&tran);
    ArchFile_t fileRec;
    fileRec.quadrelId = 2;
    file.setValues(&fileRec);
    ASSERT_EQ(file.rowInsert(true), 0);
    EXPECT_EQ(file.getDataPtr()->id, 1);  // the first of an empty table, as the copy's
    // The number has to take the first row into account although it is not committed yet;
    // otherwise this insert would get 1 again.
    ASSERT_EQ(file.rowInsert(true), 0);
    EXPECT_EQ(file.getDataPtr()->id, 2);
    ASSERT_EQ(tran.commitTran(false), 0);
    ASSERT_EQ(file.rowInsert(true), 0);  // no transaction: one of its own
    EXPECT_EQ(file.getDataPtr()->id, 3);
    EXPECT_EQ(catalog.scalar("SELECT COUNT(DISTINCT id) FROM archFile"), 3);
}

// An insert that numbers its row under a transaction of its own ends that
// transaction also when the catalogue refuses the row: the next one is
// committed and seen by every reader.
TEST_F(DBLayer, ARefusedInsertInItsOwnTransactionLeavesNothingOpen) {
    // The trigger refuses one value only, so the same wrapper can fail and then succeed. RAISE
    // with ABORT makes SQLite report a constraint error carrying the given text.
    ASSERT_EQ(catalog.exec("CREATE TRIGGER refuse BEFORE INSERT ON archFile WHEN NEW.quadrelId = 9"
                           " BEGIN SELECT RAISE(ABORT, 'refused'); END"),
              0);
    ArchFile file(nullptr);
    ArchFile_t rec;
    rec.quadrelId = 9;
    file.setValues(&rec);
    EXPECT_EQ(file.rowInsert(true), DB_SQLITE_BASE + SQLITE_CONSTRAINT);
    EXPECT_STREQ(file.getErrorStr(DB_SQLITE_BASE + SQLITE_CONSTRAINT), "refused");
    // If the refused insert had left its transaction open, this row could end up inside it and be
    // missing from the counts taken through the fixture.
    rec.quadrelId = 2;
    file.setValues(&rec);
    ASSERT_EQ(file.rowInsert(true), 0);
    EXPECT_EQ(catalog.scalar("SELECT COUNT(*) FROM archFile WHERE quadrelId = 2"), 1);
    // With the count before it, this shows that the refused row left no trace.
    EXPECT_EQ(catalog.scalar("SELECT COUNT(*) FROM archFile"), 1);
}

TEST_F(DBLayer, QuotesInTextValuesStayLiterals) {
    const char* evil = "x'); DROP TABLE archAgingRule; --";
    ArchGroupCopy copy(nullptr);
    ArchGroupCopy_t rec;
    std::strcpy(rec.name, evil);
    // The name is copied into an array in the record, but description is a pointer and gets a heap
    // copy of its own.
    rec.description = strdup("it's \"quoted\"");
    copy.setValues(&rec);
    ASSERT_EQ(copy.rowInsert(true), 0);

    ArchGroupCopy reader(nullptr);
    // The whole text, quote and semicolon included, is bound as one value and so finds the row
    // stored under exactly that name.
    reader.setWhere("name = '%s'", evil);
    ASSERT_EQ(getOneRow(&reader, false, -1, 0), 0);
    EXPECT_STREQ(reader.getDataPtr()->name, evil);
    EXPECT_STREQ(reader.getDataPtr()->description, "it's \"quoted\"");
    // Pasted into the SQL, this text would make the condition true for the stored row. As a bound
    // value it is merely a name that no row has.
    reader.setWhere("name = '%s'", "nothing' OR '1' = '1");
    EXPECT_EQ(getOneRow(&reader, false, -1, 0), 100);
    EXPECT_EQ(catalog.scalar("SELECT COUNT(*) FROM sqlite_master WHERE name = 'archAgingRule'"), 1);

    ArchGroupCopy unsafe(nullptr);
    // Here the conversion stands outside quotes and would go into the SQL as it is, so the text is
    // refused before a statement runs.
    unsafe.setWhere("id IN (%s)", "1); DELETE FROM archGroupCopy; --");
    EXPECT_EQ(getOneRow(&unsafe, false, -1, 0), DB_UNSAFE_TEXT);
    EXPECT_EQ(catalog.scalar("SELECT COUNT(*) FROM archGroupCopy"), 1);
}

// NBCounter.name holds 18 characters; archGroupCopy.name 256, its description any length.
TEST_F(DBLayer, TextsLongerThanTheirColumnAreRefused) {
    // One text exactly at the limit and one a single character above it.
    const std::string fits(18, 'n'), tooLong(19, 'n');
    ASSERT_EQ(catalog.exec("INSERT INTO NBCounter (id, name, next_h, next_l) VALUES (1, '" + fits + "', 0, 1)"), 0);
    struct Case {
        const char* name;
        const char* where;
        std::string value;
        int rc;
    };
    // The length counts where a column of the wrapper's table is compared for equality, whether it
    // is written plain, qualified or quoted. LIKE and <> still run with the 19 characters, and <>
    // then finds the stored row. In the sub-select the name belongs to archGroupCopy, where 200
    // characters fit.
    const Case cases[] = {
        {"fits", "name = '%s'", fits, DB_OK},
        {"one too many", "name = '%s'", tooLong, DB_TEXT_TOO_LONG},
        {"qualified", "NBCounter.name='%s'", tooLong, DB_TEXT_TOO_LONG},
        {"another table's qualified column", "archGroupCopy.name = '%s'", std::string(200, 'c'),
         DB_SQLITE_BASE + SQLITE_ERROR},  // not measured against NBCounter.name; SQLite refuses the name
        {"quoted name", "\"name\" = '%s'", tooLong, DB_TEXT_TOO_LONG},
        {"after a sub-select", "id IN (SELECT id FROM archGroupCopy) OR name = '%s'", tooLong, DB_TEXT_TOO_LONG},
        {"pattern", "name LIKE '%s'", tooLong, DB_NO_DATA},
        {"not equal", "name <> '%s'", tooLong, DB_OK},
        {"another table's column", "id IN (SELECT id FROM archGroupCopy WHERE name = '%s')", std::string(200, 'c'),
         DB_NO_DATA},
    };
    // Opened before the loop, so the log lines of the refused reads are gathered as well as those
    // of the update.
    zk::log::Capture capture;
    for (const Case& c : cases) {
        const zk::db::mutation::TestsOwnSql own;  // the where texts are the test's own
        NBCounter counter(nullptr);
        counter.setWhere(c.where, c.value.c_str());
        EXPECT_EQ(getOneRow(&counter, false, -1, 0), c.rc) << c.name;
    }

    NBCounter counter(nullptr);
    counter.setWhere("id = %d", 1);
    // The refusal covers the complete update: next_l must still be 1 afterwards, although its own
    // new value would fit.
    EXPECT_EQ(counter.rowUpdate("next_l = %d, name = '%s'", 5, tooLong.c_str()), DB_TEXT_TOO_LONG);
    EXPECT_EQ(std::string(counter.getErrorStr(DB_TEXT_TOO_LONG)),
              "NBCounter: a text of 19 characters does not fit column name (at most 18)");
    EXPECT_EQ(catalog.scalar("SELECT next_l FROM NBCounter WHERE name = '" + fits + "'"), 1);
    EXPECT_TRUE(capture.contains("a text of 19 characters does not fit column name"));
    // The log may give the length and the column, but not the text itself.
    for (const auto& line : capture.lines()) EXPECT_EQ(line.text.find(tooLong), std::string::npos);

    const std::string longDescription(4096, 'd');
    ASSERT_EQ(catalog.exec("INSERT INTO archGroupCopy (id, name, description) VALUES (3, 'other', 'short'),"
                           " (4, 'long', '" + longDescription + "')"),
              0);
    ArchGroupCopy copy(nullptr);
    // A column without a length limit takes 4096 characters in a comparison, and the right one of
    // the two rows is found.
    copy.setWhere("description = '%s'", longDescription.c_str());
    EXPECT_EQ(getOneRow(&copy, false, -1, 0), DB_OK);
    EXPECT_EQ(copy.getDataPtr()->id, 4);
}

TEST_F(DBLayer, ErrorsCarrySQLitesText) {
    ArchAgingRule rule(nullptr);
    rule.setWhere("noSuchColumn = %d", 1);
    int rc = getOneRow(&rule, false, -1, 0);
    // SQLite's general error code 1 is shared by many mistakes, so the text is what tells the
    // caller that the column is missing.
    EXPECT_EQ(rc, DB_SQLITE_BASE + 1);
    EXPECT_NE(std::string(rule.getErrorStr(rc)).find("no such column"), std::string::npos);

    ASSERT_EQ(insertRule(nullptr, 1), 0);
    // The copyId is the key of the table, so the same insert fails the second time.
    rc = insertRule(nullptr, 1);
    EXPECT_EQ(rc, DB_SQLITE_BASE + 19);  // constraint
}

// A code without a text of its own would reach the caller as "unknown".
TEST(DBResultText, EveryCodeOfTheLayerNamesItsOwnFailure) {
    std::set<std::string> texts;
    // The set compares the texts by content, and insert reports false in second when two codes
    // share one text.
    for (int code : {DB_OK, DB_NO_DATA, DB_MANY_ROWS, DB_BUSY, DB_NO_BODY, DB_NOT_REGISTERED, DB_BAD_CALL,
                     DB_UNSAFE_TEXT, DB_NO_CATALOG, DB_TEXT_TOO_LONG, DB_SQLITE_BASE + SQLITE_CONSTRAINT})
        EXPECT_TRUE(texts.insert(resultText(code)).second) << code << ": " << resultText(code);
    // No code of the layer has this number, so it gets the fallback text, and none of the codes
    // above may have ended in that same fallback.
    EXPECT_EQ(texts.count(resultText(-7)), 0u);
    EXPECT_STREQ(resultText(-7), "unknown database error");
}

TEST_F(DBLayer, InjectedFaultsHitTheNextStartCommitAndFetch) {
    // An injected fault is used up by the call it hits, which is why the same call succeeds when
    // it is repeated below.
    faults::injectNext(faults::Point::Start, 1025);
    DBtran tran(false);
    EXPECT_EQ(tran.startTran(), 1025);
    EXPECT_STREQ(tran.getErrorStr(1025), "injected fault at transaction start");
    EXPECT_STREQ(tran.getErrorStr(DB_BUSY + 1), "unknown database error");  // not the failure's code: no text of its own
    ASSERT_EQ(tran.startTran(), 0);
    ASSERT_EQ(insertRule(&tran, 1), 0);
    faults::injectNext(faults::Point::Commit, 1011);
    EXPECT_EQ(tran.commitTran(false), 1011);
    EXPECT_TRUE(isRetryable(1011));
    // The failed commit left the transaction and its row in place, so it can simply be committed
    // again.
    ASSERT_EQ(tran.commitTran(false), 0);

    ArchAgingRule rule(nullptr);
    faults::injectNext(faults::Point::Fetch, 1012);
    EXPECT_EQ(getOneRow(&rule, false, -1, 0), 1012);
    // Without a where text this finds exactly the one rule inserted above, which also confirms
    // that the repeated commit kept it.
    EXPECT_EQ(getOneRow(&rule, false, -1, 0), 0);
}

TEST_F(DBLayer, BusyCatalogueGivesTheRetryableCode) {
    sqlite3* other = nullptr;
    // A separate connection holds SQLite's write lock and plays the part of another writer.
    ASSERT_EQ(sqlite3_open(catalog.paths().main.c_str(), &other), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    // With no time to wait the start fails at once. That startTran itself reports the busy
    // catalogue shows that the write lock is asked for at the start and not at the first insert.
    setDefaultQueryTimeout(0);
    DBtran tran(false);
    EXPECT_EQ(tran.startTran(), DB_BUSY);
    ArchAgingRule rule(nullptr);
    // The wrapper has a time-out of its own, set apart from the default that the transaction uses.
    rule.setQueryTimeout(0);
    ArchAgingRule_t rec;
    rule.setValues(&rec);
    EXPECT_EQ(rule.rowInsert(true), DB_BUSY);
    EXPECT_TRUE(isRetryable(DB_BUSY));
    // With a time-out the wait gives up when it has run out, not before, not much after.
    setDefaultQueryTimeout(1);
    DBtran waiting(false);
    // The steady clock is not moved by changes to the system time, which would spoil the
    // measurement.
    const auto begun = std::chrono::steady_clock::now();
    EXPECT_EQ(waiting.startTran(), DB_BUSY);
    const auto waited = std::chrono::steady_clock::now() - begun;
    // The lower bound leaves 50 ms below the full second for rounding in the wait; the upper one
    // is wide enough for a slow machine.
    EXPECT_GE(waited, std::chrono::milliseconds(950));
    EXPECT_LT(waited, std::chrono::seconds(4));
    sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(other);
    // The default applies beyond this test, so it is raised from the short wait before the end.
    setDefaultQueryTimeout(30);
    // The object whose start failed earlier can be started once the lock is gone.
    EXPECT_EQ(tran.startTran(), 0);
}

TEST_F(DBLayer, WrapperThatCouldNotJoinItsTransactionRefusesEverything) {
    DBtran tran(false);
    ASSERT_EQ(tran.startTran(), 0);
    // The fault hits the next wrapper that is built on a transaction. The log capture has to be in
    // place before that, because the constructor writes the message.
    faults::injectNext(faults::Point::Register, 1);
    zk::log::Capture capture;
    ArchAgingRule rule(&tran);
    // A null transaction here does not mean the same as a wrapper built with nullptr. That one
    // writes on its own; this one has to refuse, or its rows would be kept even if the caller
    // rolled back.
    EXPECT_EQ(rule.getTran(), nullptr);
    EXPECT_TRUE(capture.contains("ArchAgingRule Constructor [0x"));
    ArchAgingRule_t rec;
    rec.copyId = 8;
    rule.setValues(&rec);
    EXPECT_EQ(rule.rowInsert(true), DB_NOT_REGISTERED);
    EXPECT_NE(std::string(rule.getErrorStr(DB_NOT_REGISTERED)).find("ArchAgingRule"), std::string::npos);
    EXPECT_EQ(getOneRow(&rule, false, -1, 0), DB_NOT_REGISTERED);
    int state = 1;  // as if a first row had been read
    // Even in the middle of a walk the refusal comes back as its own code; 100 would make the
    // caller believe that the rows had ended.
    EXPECT_EQ(getNextRow(&rule, &state, 0, 0), DB_NOT_REGISTERED);
    EXPECT_EQ(rule.rowUpdate("flags = 1"), DB_NOT_REGISTERED);
    EXPECT_EQ(rule.rowDelete(), DB_NOT_REGISTERED);
    ASSERT_EQ(tran.commitTran(false), 0);
    EXPECT_EQ(rules(), 0);
}

TEST_F(DBLayer, WrapperOutlivingItsTransactionRefusesToRunAlone) {
    // Held by pointer so that the transaction can be destroyed while the wrapper built on it still
    // exists.
    auto tran = std::make_unique<DBtran>(false);
    ArchAgingRule rule(tran.get());
    EXPECT_EQ(rule.getTran(), tran.get());
    tran.reset();
    ArchAgingRule_t rec;
    rule.setValues(&rec);
    // The wrapper refuses and does not fall back to writing alone, which would store a row outside
    // the transaction it was meant for.
    EXPECT_EQ(rule.rowInsert(true), DB_NOT_REGISTERED);
    EXPECT_EQ(rules(), 0);
}

TEST_F(DBLayer, TwoThreadsWriteWithoutLostOrDuplicatedRows) {
    // Starting at -1 keeps a thread that stored no result from looking like a success.
    int results[2] = {-1, -1};
    // Each thread commits 20 batches of 10 rows. The tags 1 and 2 keep their file names apart.
    std::thread a([&] { results[0] = insertFiles(200, 10, 1); });
    std::thread b([&] { results[1] = insertFiles(200, 10, 2); });
    a.join();
    b.join();
    EXPECT_EQ(results[0], 0);
    EXPECT_EQ(results[1], 0);
    // The three counts catch different faults: the total shows lost rows, the distinct ids a
    // number given out twice, and the distinct names a batch stored again by a retry.
    EXPECT_EQ(catalog.scalar("SELECT COUNT(*) FROM archFile"), 400);
    EXPECT_EQ(catalog.scalar("SELECT COUNT(DISTINCT id) FROM archFile"), 400);
    EXPECT_EQ(catalog.scalar("SELECT COUNT(DISTINCT name) FROM archFile"), 400);
}

TEST_F(DBLayer, TwoProcessesWriteWithoutLostOrDuplicatedRows) {
    ASSERT_EQ(insertRule(nullptr, 1), 0);  // the parent has pooled connections before the fork
    pid_t children[2];
    for (int i = 0; i < 2; ++i) {
        children[i] = fork();
        ASSERT_GE(children[i], 0);
        // SQLite connections must not be carried across a fork, so the child has to work on
        // connections of its own. It leaves through _exit, which skips the exit handlers and the
        // rest of the test run that it inherited from the parent.
        if (children[i] == 0) _exit(insertFiles(150, 10, 10 + i) == 0 ? 0 : 1);
    }
    for (pid_t child : children) {
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        // The exit status has a meaning only if the child ended normally, so that is tested first;
        // a child killed by a signal fails here.
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    EXPECT_EQ(catalog.scalar("SELECT COUNT(*) FROM archFile"), 300);
    EXPECT_EQ(catalog.scalar("SELECT COUNT(DISTINCT id) FROM archFile"), 300);
    EXPECT_EQ(rules(), 1);
    EXPECT_EQ(insertRule(nullptr, 2), 0);  // the parent's connections still work
}

TEST_F(DBLayer, MissingCatalogueIsCreatedOnFirstUse) {
    // The folder in the path is new as well, so the first use has to create it along with the
    // database files.
    std::string fresh = catalog.folder() + "/new/catalog.db";
    zk::settings::set("Database", "CATALOG_PATH", fresh);
    zk::settings::set("Database", "HISTORY_PATH", catalog.folder() + "/new/history.db");
    EXPECT_EQ(catalogPaths().main, fresh);
    EXPECT_EQ(insertRule(nullptr, 1), 0);
    ArchAgingRule rule(nullptr);
    rule.setWhere("copyId = %d", 1);
    EXPECT_EQ(getOneRow(&rule, false, -1, 0), 0);
    EXPECT_TRUE(std::filesystem::exists(catalog.folder() + "/new/history.db"));
    EXPECT_EQ(rules(), 0);  // the fixture's own catalogue is untouched
}

// A catalogue that cannot be used is refused with a code the caller can tell
// from a busy one, and with the reason in the text, before any row is touched.
TEST_F(DBLayer, CatalogueThatCannotBeOpenedIsRefusedWithTheReason) {
    // The first is a plain file that the paths below use as if it were a folder, so nothing can be
    // opened beneath it. The second can be opened but holds 4096 letters and no SQLite header.
    const std::string blocker = catalog.folder() + "/a-file";
    const std::string garbage = catalog.folder() + "/garbage.db";
    {
        std::ofstream(blocker) << "x";
        std::ofstream(garbage) << std::string(4096, 'g');
    }
    struct Case {
        std::string main, history;
        int code;
        std::string text;
    } cases[] = {
        {blocker + "/catalog.db", blocker + "/history.db", DB_NO_CATALOG,
         "cannot open the catalogue " + blocker + "/history.db: unable to open database file"},
        {garbage, catalog.paths().history, DB_SQLITE_BASE + SQLITE_NOTADB, "file is not a database"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.main);
        zk::settings::set("Database", "CATALOG_PATH", c.main);
        zk::settings::set("Database", "HISTORY_PATH", c.history);
        int code = 0;
        std::string error;
        // The same refusal is now asked for through a leased connection, a single query, a
        // transaction and a wrapper, which must agree on the code; the first three must also give
        // the same text.
        EXPECT_FALSE(acquireConnection(code, error));
        EXPECT_EQ(code, c.code);
        EXPECT_EQ(error, c.text);
        DBRowValues row;
        error.clear();
        EXPECT_EQ(queryOneRow(nullptr, "SELECT 1", {}, row, &error), c.code);
        EXPECT_EQ(error, c.text);
        DBtran tran(false);
        EXPECT_EQ(tran.startTran(), c.code);
        EXPECT_EQ(tran.getErrorStr(c.code), c.text);
        ArchAgingRule rule(nullptr);
        ArchAgingRule_t rec;
        rec.copyId = 1;
        rule.setValues(&rec);
        EXPECT_EQ(rule.rowInsert(true), c.code);
        int status = 0;
        // The count is 0 here as for an empty table, so the reason has to be read from status.
        EXPECT_EQ(rule.getRowsInTable(&status, true), 0);
        EXPECT_EQ(status, c.code);
    }
    EXPECT_EQ(rules(), 0);
}

TEST_F(DBLayer, CataloguePathsDefaultToTheDataFolderAndTheCataloguesFolder) {
    zk::settings::set("Database", "CATALOG_PATH", "");
    zk::settings::set("Database", "HISTORY_PATH", "");
    EXPECT_EQ(catalogPaths().main, zk::settings::dataFolder() + "/catalog.db");
    EXPECT_EQ(catalogPaths().history, zk::settings::dataFolder() + "/history.db");
    zk::settings::set("Database", "CATALOG_PATH", "/srv/cat/main.db");
    // With no history path set, the file goes into the folder of the main one and keeps the name
    // history.db, whatever the main file is called. No connection is taken, so the folder need not
    // exist.
    EXPECT_EQ(catalogPaths().history, "/srv/cat/history.db");
}

// Values bind by their kind and read back as the same kind; a count of values
// that does not fit the statement is refused rather than run with nulls.
TEST_F(DBLayer, StatementValuesBindByKindAndMustMatchThePlaceholders) {
    int code = 0;
    std::string error;
    // The lease stays in scope to the end of the test, while the statement in the inner block is
    // released before the next ones are prepared on the same connection.
    ConnectionLease lease = acquireConnection(code, error);
    ASSERT_TRUE(lease) << error;
    {
        // A bare ? in a select list has no column type that could convert it, so the kind read
        // back is the kind that was bound.
        StatementHandle stmt = prepare(lease.get(), "SELECT ?, ?, ?, ?", {DBValue(2.5), DBValue(7LL), DBValue(std::string("t")), DBValue()}, code, error);
        ASSERT_TRUE(stmt) << error;
        ASSERT_EQ(sqlite3_step(stmt.get()), SQLITE_ROW);
        EXPECT_EQ(columnValue(stmt.get(), 0), DBValue(2.5));
        EXPECT_EQ(columnValue(stmt.get(), 1), DBValue(7LL));
        EXPECT_EQ(columnValue(stmt.get(), 2), DBValue(std::string("t")));
        EXPECT_EQ(columnValue(stmt.get(), 3), DBValue());
    }
    struct Case {
        DBRowValues values;
        int code;
        const char* text;
    } cases[] = {
        {{DBValue(1LL), DBValue(2LL)}, DB_SQLITE_BASE + SQLITE_RANGE, "column index out of range"},
        {{}, DB_BAD_CALL, "the statement takes 1 values, 0 given: SELECT ?"},
    };
    for (const Case& c : cases) {
        // Cleared for each case so that a code or text from the previous one cannot satisfy the
        // checks.
        code = 0;
        error.clear();
        EXPECT_FALSE(prepare(lease.get(), "SELECT ?", c.values, code, error));
        EXPECT_EQ(code, c.code);
        EXPECT_EQ(error, c.text);
    }
}
