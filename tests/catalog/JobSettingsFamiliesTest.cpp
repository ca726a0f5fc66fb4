// The catalogue families of jobs, subclients, dedup recovery history, settings,
// drive pools and data paths: the where and update texts their users pass.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "Db/Tbl/APP_Application.h"
#include "Db/Tbl/IdxSIDBRecoveryHistory.h"
#include "Db/Tbl/JMAdminJobInfoTable.h"
#include "Db/Tbl/JMBkpStats.h"
#include "Db/Tbl/JMMisc.h"
#include "Db/Tbl/MMConfigs.h"
#include "support/TableColumns.h"
#include "support/TestCatalog.h"

namespace {

// ---- the tables on a catalogue -------------------------------------------

class JobSettingsTables : public zk::test::CatalogTest {
protected:
    // Runs write in one transaction: committed when it gives 0, else rolled back.
    template <class Write>
    int inTransaction(Write write) {
        // The transaction is handed to write, which builds its table wrappers on it. If the start
        // fails, write does not run and there is nothing to roll back.
        DBtran tran(false);
        if (int rc = tran.startTran()) return rc;
        const int rc = write(&tran);
        // Any nonzero code undoes the work, including 100 for no row, and write's own code is
        // returned so that the test sees the first failure.
        if (rc != 0) {
            tran.rollbackTran();
            return rc;
        }
        return tran.commitTran(false);
    }

    // A failed ASSERT returns only from this helper, not from the test that called it, so the SQL
    // is printed to show which seed went wrong.
    void seed(const std::string& sql) { ASSERT_EQ(catalog.exec(sql), 0) << sql; }
};

// Where texts are plain strings that the compiler cannot check against the schema, so a renamed or
// dropped column is caught here by name.
TEST_F(JobSettingsTables, FreshCatalogueHasTheTablesAndTheColumnsTheirUsersName) {
    // Named by the families' foreign keys or read by their users' where texts.
    const std::pair<const char*, const char*> others[] = {
        {"JMJobStats", "jobId, quadrelId"},
        {"JMJobInfo", "jobId, quadrelId, opType, state"},
        {"JMBkpJobInfo", "jobId, applicationId"},
        {"IdxSIDBStore", "SIDBStoreId"},
        {"IdxSIDBSubStore", "SIDBStoreId, SubStoreId"},
        {"APP_Client", "id, name"},
        {"APP_uAGType", "type"},
        {"APP_InstanceName", "id"},
        {"APP_BackupSetName", "id"},
        {"APP_SubClientProp", "componentNameId, attrName, attrVal"},
        {"archGroup", "id"},
        {"archGroupCopy", "id"},
        {"archStream", "archGroupCopyId, mediaGroupId"},
        {"MMMediaGroup", "MediaGroupId, DrivePoolId"},
        {"MMCopyManagerCtrl", "CopyManagerCtrlId"},
        {"MMSpareGroup", "SpareGroupId"},
        {"MMMasterPool", "MasterPoolId"},
        {"MMMountPath", "MasterPoolId, MountPathTypeId"},
    };
    for (const auto& [table, columns] : others) zk::test::expectTableColumns(catalog, table, columns);
}

// The end of a recovery job as the copy updates write it: the job's rows get
// the run's outcome; without rows, one row per corrupted sub-store is added.
int recordRecoveryEnd(DBtran* tran, int jobId, int startTime, int endTime, int status, const char* reason,
                      const std::vector<int>& subStores) {
    IdxSIDBRecoveryHistory history(tran);
    // The sub-store is left out of the condition on purpose: one update then closes every row of
    // the job.
    history.setWhere("AdminJobId = %d AND QuadrelId = %d", jobId, 2);
    // The quotes around %s belong to the SQL literal and must stay; quotes inside the reason come
    // through unchanged, as the failure text test shows.
    int rc = history.rowUpdate(
        "StartTime = %d, EndTime = %d, InitFrom = %d, Status = %d, flags = %d, FailureReason = '%s'", startTime,
        endTime, 1, status, 2, reason);
    // 0 means that rows were updated and the work is done, and other codes are errors. Only 100,
    // no row matched, goes on to the inserts.
    if (rc != 100) return rc;
    for (int subStore : subStores) {
        // A new record for each sub-store starts from zeros, so SIDBStoreId, which this helper is
        // not given, is stored as 0.
        IdxSIDBRecoveryHistory_t rec;
        rec.AdminJobId = jobId;
        rec.QuadrelId = 2;
        rec.SubStoreId = subStore;
        rec.StartTime = startTime;
        rec.EndTime = endTime;
        rec.InitFrom = 1;
        rec.Status = status;
        rec.flags = 2;
        // At most one character less than the array is copied, and the fresh record's last byte is
        // already 0, so a long reason is cut but still terminated.
        std::strncpy(rec.FailureReason, reason, sizeof rec.FailureReason - 1);
        history.setValues(&rec);
        // Stopping at the first failed insert lets inTransaction roll back the rows already added
        // for other sub-stores.
        if ((rc = history.rowInsert(true)) != 0) return rc;
    }
    return 0;
}

// A counter report of a running recovery for one sub-store.
int reportCounters(DBtran* tran, int storeId, int jobId, int subStore, long long allPrimary, long long newPrimary) {
    IdxSIDBRecoveryHistory history(tran);
    // Job, deployment and sub-store pick the row for the read and again for the update at the end,
    // so the condition must not change in between.
    history.setWhere("AdminJobId = %d AND QuadrelId = %d AND SubStoreId = %d", jobId, 2, subStore);
    int rc = getOneRow(&history, false, -1, 0);
    // The first report of a sub-store finds no row, so its counts become the starting totals.
    if (rc == 100) {
        IdxSIDBRecoveryHistory_t rec;
        rec.SIDBStoreId = storeId;
        rec.AdminJobId = jobId;
        rec.QuadrelId = 2;
        rec.SubStoreId = subStore;
        rec.AllPrimaryEntries = allPrimary;
        rec.NewPrimaryEntries = newPrimary;
        history.setValues(&rec);
        return history.rowInsert(true);
    }
    if (rc != 0) return rc;
    // The pointer leads into the wrapper's own record, so changes made through it are what the
    // update writes back.
    IdxSIDBRecoveryHistory_t* rec = history.getDataPtr();
    rec->SIDBStoreId = storeId;
    rec->AllPrimaryEntries += allPrimary;
    rec->NewPrimaryEntries += newPrimary;
    // With no update text, the wrapper writes its whole record to the row. Columns not touched
    // above keep their values only because the row was fetched first.
    return history.rowUpdate(nullptr);
}

TEST_F(JobSettingsTables, RecoveryCountersAddUpPerSubStoreAndTouchNoOtherRow) {
    // Rows that share all but one key column with the job's: an earlier job, another deployment.
    seed("INSERT INTO IdxSIDBRecoveryHistory (SIDBStoreId, AdminJobId, QuadrelId, SubStoreId, AllPrimaryEntries) "
         "VALUES (6, 499, 2, 1, 50), (6, 500, 1, 1, 60)");
    // The three reports give sub-store 1 the counts 10 and 4, then 5 and 1, and sub-store 2 the
    // counts 3 and 3.
    ASSERT_EQ(inTransaction([](DBtran* t) { return reportCounters(t, 7, 500, 1, 10, 4); }), 0);
    ASSERT_EQ(inTransaction([](DBtran* t) { return reportCounters(t, 7, 500, 2, 3, 3); }), 0);
    // The store id is no part of the key: a later report may move the row to another store.
    ASSERT_EQ(inTransaction([](DBtran* t) { return reportCounters(t, 8, 500, 1, 5, 1); }), 0);

    EXPECT_EQ(catalog.scalar("SELECT COUNT(*) FROM IdxSIDBRecoveryHistory WHERE AdminJobId = 500 AND QuadrelId = 2"),
              2);
    // The two neighbouring rows still read 50 and 60, which shows that both job and deployment
    // limit the update.
    EXPECT_EQ(catalog.text("SELECT group_concat(SIDBStoreId || ':' || AllPrimaryEntries || ':' || NewPrimaryEntries)"
                           " FROM IdxSIDBRecoveryHistory WHERE AdminJobId <> 500 OR QuadrelId <> 2"),
              "6:50:0,6:60:0");
    const std::string jobsRow =
        " FROM IdxSIDBRecoveryHistory WHERE AdminJobId = 500 AND QuadrelId = 2 AND SubStoreId = ";
    // 10 + 5 gives 15 and, below, 4 + 1 gives 5; the store is the 8 of the last report, not a
    // leftover 7.
    EXPECT_EQ(catalog.scalar("SELECT AllPrimaryEntries" + jobsRow + "1"), 15);
    EXPECT_EQ(catalog.scalar("SELECT NewPrimaryEntries" + jobsRow + "1"), 5);
    EXPECT_EQ(catalog.scalar("SELECT SIDBStoreId" + jobsRow + "1"), 8);
    EXPECT_EQ(catalog.scalar("SELECT SIDBStoreId FROM IdxSIDBRecoveryHistory WHERE SubStoreId = 2"), 7);
    EXPECT_EQ(catalog.scalar("SELECT AllPrimaryEntries FROM IdxSIDBRecoveryHistory WHERE SubStoreId = 2"), 3);
    // A row inserted from a fresh record carries zero times, status and kind.
    EXPECT_EQ(catalog.scalar("SELECT StartTime + EndTime + Status + InitFrom + flags FROM IdxSIDBRecoveryHistory "
                             "WHERE SubStoreId = 2"),
              0);

    // A record written back whole replaces every other column of its row.
    ASSERT_EQ(inTransaction([](DBtran* t) {
                  IdxSIDBRecoveryHistory history(t);
                  history.setWhere("AdminJobId = %d AND QuadrelId = %d AND SubStoreId = %d", 500, 2, 2);
                  // No row, code 100, also leaves here, so a record that was never read cannot be
                  // written back.
                  if (const int rc = getOneRow(&history, false, -1, 0)) return rc;
                  IdxSIDBRecoveryHistory_t* rec = history.getDataPtr();
                  rec->StartTime = 1000, rec->EndTime = 2000, rec->InitFrom = 4, rec->Status = 5;
                  std::strcpy(rec->FailureReason, "store offline");
                  rec->AllSecondaryEntries = 6, rec->NewSecondaryEntries = 9, rec->flags = 12;
                  return history.rowUpdate(nullptr);
              }),
              0);
    // Store 7 and the two primary counts of 3 were not set in the lambda; they survive because the
    // fetched record carried them into the update.
    EXPECT_EQ(catalog.text("SELECT SIDBStoreId || ':' || StartTime || ':' || EndTime || ':' || InitFrom || ':' || Status"
                           " || ':' || FailureReason || ':' || AllPrimaryEntries || ':' || AllSecondaryEntries || ':' ||"
                           " NewPrimaryEntries || ':' || NewSecondaryEntries || ':' || flags" +
                           jobsRow + "2"),
              "7:1000:2000:4:5:store offline:3:6:3:9:12");
}

TEST_F(JobSettingsTables, RecoveryEndKeepsAFailureTextWithQuotesAsWritten) {
    // Pasted into a statement without doubling its quotes, this text would end the literal early
    // and turn the rest into SQL.
    const char* reason = "Store 'DDB_1' couldn't be reached; --'); DROP TABLE IdxSIDBRecoveryHistory; --";
    // Job 600 has two rows, so one update must reach both, while job 601 is there to stay
    // unchanged.
    seed("INSERT INTO IdxSIDBRecoveryHistory (SIDBStoreId, AdminJobId, QuadrelId, SubStoreId) VALUES "
         "(7, 600, 2, 1), (7, 600, 2, 2), (7, 601, 2, 1)");

    // The empty sub-store list means that nothing could be inserted, so only the update can
    // produce the ended rows.
    ASSERT_EQ(inTransaction([&](DBtran* t) { return recordRecoveryEnd(t, 600, 1000, 2000, 3, reason, {}); }), 0);
    // No row of the job yet: the end record goes in once per corrupted sub-store.
    ASSERT_EQ(inTransaction([&](DBtran* t) { return recordRecoveryEnd(t, 602, 1000, 2000, 3, reason, {4, 5}); }), 0);

    IdxSIDBRecoveryHistory reader(nullptr);
    reader.setIsolationType(4);
    reader.setWhere("AdminJobId = %d AND QuadrelId = %d AND SubStoreId = %d", 600, 2, 2);
    ASSERT_EQ(getOneRow(&reader, false, -1, 0), 0);
    EXPECT_STREQ(reader.getDataPtr()->FailureReason, reason);
    // This refers to the reader's own record and holds these values only until its next fetch.
    const IdxSIDBRecoveryHistory_t& ended = *reader.getDataPtr();
    EXPECT_EQ(std::vector<long long>({ended.StartTime, ended.EndTime, ended.InitFrom, ended.Status, ended.flags}),
              (std::vector<long long>{1000, 2000, 1, 3, 2}));
    EXPECT_EQ(catalog.scalar("SELECT COUNT(*) FROM IdxSIDBRecoveryHistory WHERE AdminJobId = 600 AND Status = 3"), 2);
    EXPECT_EQ(catalog.scalar("SELECT Status FROM IdxSIDBRecoveryHistory WHERE AdminJobId = 601"), 0);
    // The literal is the same reason with each quote doubled. The count of 2, for sub-stores 4 and
    // 5, shows that the insert path keeps the text as well as the update does.
    EXPECT_EQ(catalog.scalar("SELECT COUNT(*) FROM IdxSIDBRecoveryHistory WHERE AdminJobId = 602 AND Status = 3 "
                             "AND FailureReason = 'Store ''DDB_1'' couldn''t be reached; --''); DROP TABLE "
                             "IdxSIDBRecoveryHistory; --'"),
              2);
}

TEST_F(JobSettingsTables, LongFailureTextIsCutToItsArray) {
    seed("INSERT INTO IdxSIDBRecoveryHistory (AdminJobId, QuadrelId, SubStoreId, FailureReason) VALUES (1, 2, 1, '" +
         std::string(300, 'e') + "')");
    IdxSIDBRecoveryHistory history(nullptr);
    history.setWhere("AdminJobId = %d", 1);
    ASSERT_EQ(getOneRow(&history, false, -1, 0), 0);
    // SQLite does not enforce a VARCHAR length, so all 300 characters are stored and the cut to
    // 256 happens as the row is read into the record.
    EXPECT_EQ(std::string(history.getDataPtr()->FailureReason), std::string(256, 'e'));
}

TEST_F(JobSettingsTables, RecentRecoveriesCountByStoreSubStoreOrBoth) {
    // EndTime against a cut-off of 5000: two recent runs of store 7 (sub-stores 1 and 2),
    // one failed-as-4 run, one old run, one run of another deployment.
    seed("INSERT INTO IdxSIDBRecoveryHistory (SIDBStoreId, AdminJobId, QuadrelId, SubStoreId, EndTime, Status) VALUES "
         "(7, 1, 2, 1, 6000, 1), (7, 2, 2, 2, 5000, 3), (7, 3, 2, 1, 7000, 4), (7, 4, 2, 1, 4999, 1), "
         "(7, 5, 3, 1, 8000, 1)");
    struct Count {
        const char* where;
        std::vector<int> args;
        int rows;
    };
    // For store 7, jobs 1 and 2 count, as an end time of exactly 5000 is included. Job 3 has
    // status 4, job 4 ended at 4999 and job 5 belongs to deployment 3. Sub-store 1 leaves only job
    // 1, and sub-store 2 only job 2.
    const Count counts[] = {
        {"SIDBStoreId = %d AND quadrelId = %d AND EndTime >= %d AND status <> 4", {7, 2, 5000}, 2},
        {"SubStoreId = %d AND quadrelId = %d AND EndTime >= %d AND status <> 4", {1, 2, 5000}, 1},
        {"SIDBStoreId = %d AND SubStoreId = %d AND quadrelId = %d AND EndTime >= %d AND status <> 4", {7, 2, 2, 5000}, 1},
    };
    for (const Count& c : counts) {
        IdxSIDBRecoveryHistory history(nullptr);
        history.setIsolationType(4);
        // A vector cannot be spread into a variadic call, so the branch passes exactly as many
        // arguments as the text has %d places.
        if (c.args.size() == 3)
            history.setWhere(c.where, c.args[0], c.args[1], c.args[2]);
        else
            history.setWhere(c.where, c.args[0], c.args[1], c.args[2], c.args[3]);
        // Starting at -1 makes the check below fail if the count never sets the status.
        int status = -1;
        EXPECT_EQ(history.getRowsInTable(&status, true), c.rows) << c.where;
        EXPECT_EQ(status, 0) << c.where;
    }
}

TEST_F(JobSettingsTables, NewestLiveRestoreMediaAgentItemWinsAndNonPositiveNamesNone) {
    // Item 45 rows of job 900 for archive file 4000000000 (unsigned decimal); the newest names client 31.
    seed("INSERT INTO JMMisc (id, jobId, itemType, intData, data, quadrelId) VALUES "
         "(1, 900, 45, 30, '4000000000', 2), (2, 900, 45, 31, '4000000000', 2), (3, 900, 45, 99, '123', 2), "
         "(4, 901, 45, 0, '4000000000', 2)");
    struct Lookup {
        int jobId;
        const char* fileId;
        int rc;
        int mediaAgent;
    };
    // Rows 1 and 2 both match the first lookup and the higher id gives 31; row 3 is newer still
    // but names another file. The leading zero finds nothing because data is compared as text. Job
    // 901 has a row, but its 0 names no agent.
    const Lookup lookups[] = {{900, "4000000000", 0, 31}, {900, "04000000000", 100, 0}, {901, "4000000000", 0, 0}};
    for (const Lookup& l : lookups) {
        JMMisc misc(nullptr);
        // The casts matter because a variadic call does not convert its arguments: %ld must be
        // given a long.
        misc.setWhere("jobId = %ld AND quadrelId = %ld AND itemType = %d AND data='%s'", long(l.jobId), 2L, 45,
                      l.fileId);
        misc.setOrderBy("id DESC");
        misc.setTop(1);
        misc.setIsolationType(4);
        EXPECT_EQ(getOneRow(&misc, false, -1, 0), l.rc) << l.jobId << " " << l.fileId;
        const int agent = l.rc == 0 && misc.getDataPtr()->intData > 0 ? misc.getDataPtr()->intData : 0;
        EXPECT_EQ(agent, l.mediaAgent) << l.jobId << " " << l.fileId;
    }
}

// Records the copy a job's restore used: one item-84 row per job, updated in place.
int recordRestoreCopy(DBtran* tran, int jobId, int copyId) {
    // The lookup and the write share one wrapper, so the condition set here also picks the row for
    // the later update.
    JMMisc misc(tran);
    misc.setWhere("jobId = %ld AND quadrelId = %ld AND itemType = %d", long(jobId), 2L, 84);
    int rc = getOneRow(&misc, false, -1, 0);
    // With no row yet, the item is built in the wrapper's own record. The id is not set, as the
    // catalogue assigns it during the insert.
    if (rc == 100) {
        JMMisc_t* rec = misc.getDataPtr();
        rec->jobId = jobId;
        rec->quadrelId = 2;
        rec->itemType = 84;
        rec->attribute = 0;
        rec->intData = copyId;
        return misc.rowInsert(true);
    }
    // A read error is passed on as it is; otherwise only intData changes, so the row keeps its id.
    return rc != 0 ? rc : misc.rowUpdate("intData = %d", copyId);
}

TEST_F(JobSettingsTables, RestoreCopyItemIsWrittenOnceAndThenUpdated) {
    // The id is serial: 1 in an empty table, else after the highest id present.
    for (const int highest : {0, 5}) {
        SCOPED_TRACE(highest);
        // Each round begins with an empty table, so a row left from the round before cannot affect
        // the next id or satisfy the lookup.
        seed("DELETE FROM JMMisc");
        if (highest != 0)
            seed("INSERT INTO JMMisc (id, jobId, itemType, intData, quadrelId) VALUES (" + std::to_string(highest) +
                 ", 77, 45, 3, 2)");
        // The first call inserts copy 12, and the second finds that row and changes it to 14.
        ASSERT_EQ(inTransaction([](DBtran* t) { return recordRestoreCopy(t, 910, 12); }), 0);
        ASSERT_EQ(inTransaction([](DBtran* t) { return recordRestoreCopy(t, 910, 14); }), 0);

        JMMisc reader(nullptr);
        reader.setIsolationType(4);
        reader.setWhere("jobId = %ld AND quadrelId = %ld AND itemType = %d", 910L, 2L, 84);
        ASSERT_EQ(getOneRow(&reader, false, -1, 0), 0);  // one row, not two
        EXPECT_EQ(reader.getDataPtr()->intData, 14);
        // The empty table gives id 1 and the one with row 5 gives id 6; the second write must not
        // use up another id.
        EXPECT_EQ(reader.getDataPtr()->id, highest + 1);
        EXPECT_EQ(reader.getDataPtr()->data, nullptr);
        EXPECT_EQ(reader.getDataPtr()->selfRefId, 0);
    }
}

// ---- administrative jobs, backup statistics, subclients ----------------------

TEST_F(JobSettingsTables, ContentIndexingCountsAddToTheJobsRow) {
    seed("INSERT INTO JMAdminJobInfoTable (jobId, quadrelId, numFiles, skippedItems, servStart, archGrpName, "
         "otherOpName) VALUES (70, 2, 100, 1, 1700000000123, 'sp', 'op'), (70, 3, 0, 0, 0, NULL, NULL),"
         " (71, 3, 9, 9, 0, NULL, NULL)");
    const auto addCounts = [](int files, int skipped) {
        // The counts are captured by value because the returned lambda runs after addCounts has
        // ended, when its parameters are gone.
        return [files, skipped](DBtran* t) {
            JMAdminJobInfoTable admin(t);
            admin.setWhere("jobId = %d AND quadrelId = %ld", 70, 2L);
            // The sum is done in the SQL statement, so no earlier read is needed and repeated
            // calls add up: 100 + 20 + 5 is 125 files and 1 + 3 + 0 is 4 skipped items.
            return admin.rowUpdate("numFiles = (numFiles + %d), skippedItems = (skippedItems + %d)", files, skipped);
        };
    };
    ASSERT_EQ(inTransaction(addCounts(20, 3)), 0);
    ASSERT_EQ(inTransaction(addCounts(5, 0)), 0);

    JMAdminJobInfoTable admin(nullptr);
    admin.setIsolationType(4);
    admin.setWhere("JobId = %d AND quadrelId = 2", 70);
    ASSERT_EQ(getOneRow(&admin, false, -1, 0), 0);
    EXPECT_EQ(admin.getDataPtr()->numFiles, 125);
    EXPECT_EQ(admin.getDataPtr()->skippedItems, 4);
    EXPECT_EQ(admin.getDataPtr()->servStart, 1700000000123LL);  // a 64-bit time
    EXPECT_STREQ(admin.getDataPtr()->archGrpName, "sp");
    EXPECT_EQ(admin.getDataPtr()->ER_DbName, nullptr);
    admin.setWhere("jobId = %d AND quadrelId = %d", 70, 3);  // the next fetch replaces the owned texts
    ASSERT_EQ(getOneRow(&admin, false, -1, 0), 0);
    EXPECT_EQ(admin.getDataPtr()->archGrpName, nullptr);
    EXPECT_EQ(admin.getDataPtr()->numFiles, 0);  // the other deployment's row is untouched
}

TEST_F(JobSettingsTables, RunningAdministrativeJobsOfAPolicyAndCopy) {
    // Policy 5: job 1 on every copy, job 2 on copy 8, job 3 on copy 9, job 4 no longer
    // running, job 5 of another operation type, job 6 of another policy; jobs 7
    // and 8 are of another operation type in one of the two tables.
    seed("INSERT INTO JMJobInfo (jobId, quadrelId, opType, state) VALUES (1, 2, 13, 1), (2, 2, 104, 1), "
         "(3, 2, 31, 1), (4, 2, 13, 0), (5, 2, 40, 1), (6, 2, 13, 1), (7, 2, 13, 1), (8, 2, 40, 1)");
    seed("INSERT INTO JMAdminJobInfoTable (jobId, quadrelId, opType, archGrpID, archGrpCopyID) VALUES "
         "(1, 2, 13, 5, 0), (2, 2, 104, 5, 8), (3, 2, 31, 5, 9), (4, 2, 13, 5, 8), (5, 2, 40, 5, 8), (6, 2, 13, 6, 8),"
         " (7, 2, 40, 5, 8), (8, 2, 13, 5, 8)");
    const auto running = [](int copyId) {
        JMAdminJobInfoTable admin(nullptr);
        admin.setIsolationType(4);
        // Copy 0 asks for the whole policy. For a real copy the text also accepts rows with
        // archGrpCopyID 0, which stand for jobs on every copy.
        if (copyId == 0)
            admin.setWhere("archGrpID = %d AND opType IN (13, 104, 31) AND jobId IN (SELECT jobId FROM JMJobInfo "
                           "WHERE opType IN (13, 104, 31) AND state = 1)",
                           5);
        else
            admin.setWhere("archGrpID = %d AND (archGrpCopyID = 0 OR archGrpCopyID = %d) AND opType IN (13, 104, 31) "
                           "AND jobId IN (SELECT jobId FROM JMJobInfo WHERE opType IN (13, 104, 31) AND state = 1)",
                           5, copyId);
        std::vector<int> jobs;
        int state = 0;
        while (getNextRow(&admin, &state, -1, 0) == 0) jobs.push_back(admin.getDataPtr()->jobId);
        return jobs;
    };
    // Job 4 drops out by its state, job 5 by its type and job 6 by its policy. Jobs 7 and 8 show
    // that the type is tested in both tables, since each has the unlisted type 40 in just one of
    // them.
    EXPECT_EQ(running(0), (std::vector<int>{1, 2, 3}));
    // Job 1 covers every copy and job 2 is on copy 8, while job 3 on copy 9 falls away; for copy 7
    // only job 1 is left.
    EXPECT_EQ(running(8), (std::vector<int>{1, 2}));
    EXPECT_EQ(running(7), (std::vector<int>{1}));
}

TEST_F(JobSettingsTables, BackupStatisticsOfASubclientAndAJob) {
    seed("INSERT INTO JMBkpStats (jobId, quadrelId, appId, bkpLevel, servEndDate, failureReason) VALUES "
         "(10, 2, 44, 1, 1000, ''), (11, 2, 44, 2, 2000, 'it''s late'), (12, 2, 44, 2, 3000, ''), "
         "(13, 2, 45, 1, 2500, '')");
    // Subclient 45's job 13 ended later, at 2500; job 11 ended at 2000 itself.
    for (int before : {2500, 2000}) {
        JMBkpStats stats(nullptr);
        // Both cut-offs lead to job 11: it ended at 2000, which the <= still admits, and job 12 at
        // 3000 is too late for either.
        stats.setWhere("appId = %d and servEndDate <= %d", 44, before);
        stats.setOrderBy("servEndDate DESC");
        stats.setTop(1);
        ASSERT_EQ(getOneRow(&stats, false, -1, 0), 0) << before;
        EXPECT_EQ(stats.getDataPtr()->jobId, 11) << before;
        // The seed doubles the quote for SQL, so the stored and fetched text has a single one.
        EXPECT_STREQ(stats.getDataPtr()->failureReason, "it's late") << before;
    }

    JMBkpStats level(nullptr);
    level.setTop(1);
    level.setWhere("jobId = %d and quadrelId = %d", 13, 2);
    ASSERT_EQ(getOneRow(&level, false, -1, 0), 0);
    EXPECT_EQ(level.getDataPtr()->bkpLevel, 1);
}

TEST_F(JobSettingsTables, NewPolicyTakesTheDefaultSubclientOfAClientNamedWithAQuote) {
    seed("INSERT INTO APP_Client (id, name) VALUES (3, 'ma''s host'), (4, 'ma')");
    // Client 3 has a default subclient of type 106 without policies (id 21) and one
    // that already has a data policy (id 20); client 4's would match any name test.
    seed("INSERT INTO APP_Application (id, clientId, appTypeId, subclientName, dataArchGrpID, logArchGrpID) VALUES "
         "(20, 3, 106, 'default', 9, 0), (21, 3, 106, 'default', 1, 0), (22, 3, 106, 'default', 0, 1), "
         "(23, 4, 106, 'default', 0, 0)");
    ASSERT_EQ(inTransaction([](DBtran* t) {
                  APP_Application app(t);
                  // Policy ids 0 and 1 both count as no policy here, so subclients 21 and 22 match
                  // and the lowest id wins. Id 20 already has data policy 9, and id 23 belongs to
                  // client 4.
                  app.setWhere("clientId = (select id from APP_Client where name = '%s') and appTypeId = %d and "
                               "subclientName = 'default' and dataArchGrpId <= 1 and logArchGrpId <= 1",
                               "ma's host", 106);
                  app.setOrderBy("id asc");
                  app.setTop(1);
                  if (int rc = getOneRow(&app, false, -1, 0)) return rc;
                  const int id = app.getDataPtr()->id;
                  // The first condition also matches subclient 22, so the update is narrowed to
                  // the id just read.
                  app.setWhere("id = %d", id);
                  return app.rowUpdate("dataArchGrpId = %d, logArchGrpId = %d", 33, 33);
              }),
              0);
    EXPECT_EQ(catalog.scalar("SELECT id FROM APP_Application WHERE dataArchGrpID = 33 AND logArchGrpID = 33"), 21);
    // A count of 1 proves that subclient 22, which met the same search, was left alone.
    EXPECT_EQ(catalog.scalar("SELECT COUNT(*) FROM APP_Application WHERE dataArchGrpID = 33"), 1);
}

}  // namespace
