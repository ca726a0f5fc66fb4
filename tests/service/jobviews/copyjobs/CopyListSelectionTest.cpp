// The five lists of a copy (the job view, the disaster-recovery view and the
// side lists of destinations, media and archive checks) read straight from the
// catalogue: they keep the same jobs for every selection, each one as its own
// inputs allow, and the two views mark the jobs another copy waits for alike.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "Db/Cursor/archCheckHistoryByCopy.h"
#include "Db/Cursor/archCopyByToBeCopiedJob.h"
#include "Db/Cursor/archMediaPerJobByCopy.h"
#include "Db/Proc/archViewDRJobsByCopy.h"
#include "Db/Proc/archViewJobsByCopy.h"
#include "catalog/access/RowVisit.h"
#include "tests/service/jobviews/copyjobs/CopyJobsFixture.h"
#include "tests/support/RecordText.h"

namespace {

using copyjobs_test::CopyJobsTest;

constexpr int kT = 1'780'000'000;

// Policy 2: primary copy 60 and copy 61 fed from it. Each job is complete on
// copy 60, waits for copy 61, has backup and admin-job statistics, an archive
// check on copy 60 and an archive file on tape B500 there.
class CopyListSelection : public CopyJobsTest {
protected:
    void SetUp() override {
        CopyJobsTest::SetUp();
        sql("INSERT INTO archGroup (id, name, defaultCopy) VALUES (2, 'sp2', 60);"
            "INSERT INTO archGroupCopy (id, archGroupId, copy, name, isActive, sourceCopyId) VALUES"
            " (60, 2, 1, 'p2', 1, 0), (61, 2, 2, 's2', 1, 0)");
    }

    struct Job {
        int id;
        int start = kT;
        int level = 1;
        int disabled = 0;
        int app = 301;
        int adminStart = kT;
        int adminLevel = 1;
        bool admin = true;
    };
    void add(const Job& j) {
        const std::string id = std::to_string(j.id);
        const std::string app = std::to_string(j.app);
        sql("INSERT INTO JMJobDataStats (jobId, archGrpId, archGrpCopyId, dataType, quadrelId, appId, status, disabled)"
            " VALUES (" + id + ", 2, 60, 1, 2, " + app + ", 100, " + std::to_string(j.disabled) + "), (" + id +
            ", 2, 61, 1, 2, " + app + ", 101, 0);"
            "INSERT INTO JMBkpStats (jobId, quadrelId, appId, bkpLevel, status, servStartDate) VALUES (" + id +
            ", 2, " + app + ", " + std::to_string(j.level) + ", 1, " + std::to_string(j.start) + ");"
            "INSERT INTO archCheckHistory (jobId, quadrelId, archCopyId, archCheckEndTime, archCheckStatus)"
            " VALUES (" + id + ", 2, 60, 1, 1);"
            "INSERT INTO archFile (id, quadrelId, archGroupId, fileType, jobId, isValid, name) VALUES (" + id +
            "0, 2, 2, 1, " + id + ", 1, 'af');"
            "INSERT INTO archChunk (id, quadrelId, volumeId) VALUES (" + id + "0, 2, 900);"
            "INSERT INTO archChunkMapping (archChunkId, archFileId, quadrelId, archCopyId, chunkQuadrelId) VALUES"
            " (" + id + "0, " + id + "0, 2, 60, 2)");
        if (j.admin)
            sql("INSERT INTO JMAdminJobStatsTable (jobId, quadrelId, servStart, ER_BkpLevel) VALUES (" + id +
                ", 2, " + std::to_string(j.adminStart) + ", " + std::to_string(j.adminLevel) + ")");
    }

    struct Selection {
        int aged = 0, level = 0, begin = 0, end = 0;
        const char* clients = "";  // empty: every client
    };
    // "view|dr|dest|media|checks": the ids of the jobs each list holds, ascending.
    static std::string lists(const Selection& s) {
        const int all = *s.clients ? 0 : 1;
        std::string text;
        int listed = 0;
        std::set<int> jobs;
        const auto ids = [&text, &listed, &jobs](int rc) {
            text += (listed++ ? "|" : "") + (rc == 100 ? std::string() : "rc" + std::to_string(rc) + " ");
            for (int job : jobs) text += std::to_string(job) + " ";
            jobs.clear();
        };
        ArchViewJobsByCopy view(nullptr);
        view.setValues(60, 0, s.aged, s.level, s.begin, s.end, 0, 0, 0, 0, s.clients);
        ids(amhx::visitRows(view, [&](const ArchViewJobsByCopy_t& r) { return jobs.insert(r.o_jobId), true; }));
        ArchViewDRJobsByCopy dr(nullptr);
        dr.setValues(60, 0, s.aged, s.begin, s.end);
        ids(amhx::visitRows(dr, [&](const ArchViewDRJobsByCopy_t& r) { return jobs.insert(r.o_jobId), true; }));
        ArchCopyByToBeCopiedJob dest(nullptr);
        dest.setValues(60, s.level, s.begin, s.end, all, s.clients);
        ids(amhx::visitRows(dest, [&](const ArchCopyByToBeCopiedJob_t& r) { return jobs.insert(r.jobId), true; }));
        ArchMediaPerJobByCopy media(nullptr);
        media.setValues(60, s.aged, s.level, s.begin, s.end, all, s.clients);
        ids(amhx::visitRows(media, [&](const ArchMediaPerJobByCopy_t& r) { return jobs.insert(r.jobId), true; }));
        ArchCheckHistoryByCopy checks(nullptr);
        checks.setValues(60, s.aged, s.level, s.begin, s.end, all, s.clients);
        ids(amhx::visitRows(checks, [&](const ArchCheckHistoryByCopy_t& r) { return jobs.insert(r.jobId), true; }));
        return text;
    }
};

// Near misses of the age, client and window selection. The destinations list
// keeps only jobs wholly in play and has no aged selector; the
// disaster-recovery view has neither a level nor a client selection.
TEST_F(CopyListSelection, EveryListSelectsByAgeClientAndWindowAlike) {
    add({.id = 1});
    add({.id = 2, .disabled = 256});                  // aged
    add({.id = 3, .disabled = 1});                    // out of play, not aged
    add({.id = 4, .app = 302});                       // of client 902
    add({.id = 5, .start = kT - 1, .adminStart = kT - 1});
    add({.id = 6, .start = kT + 1, .adminStart = kT + 1});
    add({.id = 7, .start = -1, .adminStart = -1});    // a clock before 1970
    add({.id = 8, .adminStart = kT - 1});             // only the admin statistics lie outside
    add({.id = 9, .adminStart = kT + 1});
    add({.id = 11, .adminStart = -1});
    add({.id = 12, .start = -1});                     // only the backup statistics lie before
    // Statistics of job 1 in deployment 3, far outside every window and at level 4.
    sql("INSERT INTO JMBkpStats (jobId, quadrelId, appId, bkpLevel, status, servStartDate) VALUES (1, 3, 301, 4, 1, 5);"
        "INSERT INTO JMAdminJobStatsTable (jobId, quadrelId, servStart, ER_BkpLevel) VALUES (1, 3, 5, 4)");
    struct Case {
        const char* name;
        Selection selection;
        const char* expected;
    };
    const Case cases[] = {
        {"in play", {},
         "1 3 4 5 6 7 8 9 11 12 |1 3 4 5 6 7 8 9 11 12 |1 4 5 6 7 8 9 11 12 |1 3 4 5 6 7 8 9 11 12 |"
         "1 3 4 5 6 7 8 9 11 12 "},
        {"aged", {.aged = 1}, "2 |2 |1 4 5 6 7 8 9 11 12 |2 |2 "},
        {"both", {.aged = 2},
         "1 2 3 4 5 6 7 8 9 11 12 |1 2 3 4 5 6 7 8 9 11 12 |1 4 5 6 7 8 9 11 12 |1 2 3 4 5 6 7 8 9 11 12 |"
         "1 2 3 4 5 6 7 8 9 11 12 "},
        {"client 901", {.clients = "<ClientIdList><Client id=\"901\"/></ClientIdList>"},
         "1 3 5 6 7 8 9 11 12 |1 3 4 5 6 7 8 9 11 12 |1 5 6 7 8 9 11 12 |1 3 5 6 7 8 9 11 12 |"
         "1 3 5 6 7 8 9 11 12 "},
        {"from the start of job 1", {.begin = kT}, "1 3 4 6 9 |1 3 4 6 9 |1 4 6 9 |1 3 4 6 9 |1 3 4 6 9 "},
        {"from the first second", {.begin = 1},
         "1 3 4 5 6 8 9 |1 3 4 5 6 8 9 |1 4 5 6 8 9 |1 3 4 5 6 8 9 |1 3 4 5 6 8 9 "},
        {"until the start of job 1", {.end = kT},
         "1 3 4 5 7 8 11 12 |1 3 4 5 7 8 11 12 |1 4 5 7 8 11 12 |1 3 4 5 7 8 11 12 |1 3 4 5 7 8 11 12 "},
        {"until the first second", {.end = 1}, "7 |7 |7 |7 |7 "},
    };
    for (const Case& c : cases) EXPECT_EQ(lists(c.selection), c.expected) << c.name;
}

// Every level each selection counts, taken by job 1's backup statistics (with
// no admin-job statistics) and then by its admin-job statistics (its backup
// statistics of a level the selection keeps). The disaster-recovery view
// never selects by level.
TEST_F(CopyListSelection, EveryListSelectsEachLevelByEitherStatistics) {
    add({.id = 1, .admin = false});
    const struct {
        int level;
        bool full, incremental;
    } levels[] = {{1, true, false},     {64, true, false},    {128, true, false}, {1024, true, false},
                  {16384, true, false}, {32768, true, false}, {2, false, true},   {256, false, true},
                  {4, false, false},    {512, false, false}};
    for (const bool byAdmin : {false, true}) {
        for (const auto& l : levels) {
            for (const int selection : {1, 2}) {
                const int kept = selection == 1 ? 1 : 2;
                sql("DELETE FROM JMAdminJobStatsTable;"
                    "UPDATE JMBkpStats SET bkpLevel = " + std::to_string(byAdmin ? kept : l.level) + ";" +
                    (byAdmin ? "INSERT INTO JMAdminJobStatsTable (jobId, quadrelId, servStart, ER_BkpLevel) VALUES"
                               " (1, 2, 0, " + std::to_string(l.level) + ")"
                             : std::string()));
                const bool in = selection == 1 ? l.full : l.incremental;
                const std::string job = in ? "1 " : "";
                const std::string dr = byAdmin ? "1 " : "";  // every level, with admin statistics only
                EXPECT_EQ(lists({.level = selection}), job + "|" + dr + "|" + job + "|" + job + "|" + job)
                    << "level " << l.level << ", selection " << selection << (byAdmin ? ", admin" : ", backup");
            }
        }
    }
}

// Which jobs are the copy's and in what order: job 15 is complete on copy 60
// in deployments 2 and 3, job 16 waits for copies 61 and 63 (and for copy 64
// of policy 1, which names copy 60 as its source) and on copy 60 in deployment
// 3 only, job 14 has a second data
// type still waiting on copy 60; job 13 is complete on copy 63 only and job 17
// on copy 61 only, with pieces of copy 60 left behind.
TEST_F(CopyListSelection, EveryListKeepsToTheCopysJobsInItsOrder) {
    sql("INSERT INTO archGroupCopy (id, archGroupId, copy, name, isActive, sourceCopyId) VALUES"
        " (63, 2, 3, 't2', 1, 0), (64, 1, 5, 'cross', 1, 60)");
    add({.id = 14});
    add({.id = 15});
    add({.id = 16});
    sql("INSERT INTO JMJobDataStats (jobId, archGrpId, archGrpCopyId, dataType, quadrelId, appId, status, disabled)"
        " VALUES (14, 2, 60, 2, 2, 301, 101, 0), (15, 2, 60, 1, 3, 301, 100, 0), (15, 2, 63, 1, 3, 301, 102, 0),"
        " (16, 2, 63, 1, 2, 301, 101, 0), (16, 1, 64, 1, 2, 301, 101, 0), (16, 2, 60, 1, 3, 301, 101, 0),"
        " (13, 2, 63, 1, 2, 301, 100, 0), (13, 2, 61, 1, 2, 301, 101, 0),"
        " (17, 2, 61, 1, 2, 301, 100, 0), (17, 2, 63, 1, 2, 301, 101, 0);"
        "INSERT INTO JMBkpStats (jobId, quadrelId, appId, bkpLevel, status, servStartDate) VALUES"
        " (15, 3, 301, 1, 1, 1), (13, 2, 301, 1, 1, 1), (17, 2, 301, 1, 1, 1);"
        "INSERT INTO JMAdminJobStatsTable (jobId, quadrelId, servStart, ER_BkpLevel) VALUES (15, 3, 1, 1);"
        "INSERT INTO archCheckHistory (jobId, quadrelId, archCopyId, archCheckEndTime, archCheckStatus) VALUES"
        " (15, 3, 60, 1, 1), (13, 2, 60, 1, 1);"
        "INSERT INTO archFile (id, quadrelId, archGroupId, fileType, jobId, isValid, name) VALUES"
        " (151, 3, 2, 1, 15, 1, 'af'), (130, 2, 2, 1, 13, 1, 'af');"
        "INSERT INTO archChunk (id, quadrelId, volumeId) VALUES (151, 3, 900), (130, 2, 900);"
        "INSERT INTO archChunkMapping (archChunkId, archFileId, quadrelId, archCopyId, chunkQuadrelId) VALUES"
        " (151, 151, 3, 60, 3), (130, 130, 2, 60, 2)");
    std::string text;
    const auto job = [&text](int jobId, int quadrelId) {
        text += std::to_string(jobId) + "@" + std::to_string(quadrelId) + " ";
        return true;
    };
    ArchViewJobsByCopy view(nullptr);
    view.setValues(60, 0, 0, 0, 0, 0, 0, 0, 0, 0, "");
    amhx::visitRows(view, [&](const ArchViewJobsByCopy_t& r) { return job(r.o_jobId, r.o_quadrelId); });
    EXPECT_EQ(text, "16@2 15@2 15@3 14@2 14@2 ");
    text.clear();
    ArchViewDRJobsByCopy dr(nullptr);
    dr.setValues(60, 0, 0, 0, 0);
    amhx::visitRows(dr, [&](const ArchViewDRJobsByCopy_t& r) { return job(r.o_jobId, r.o_quadrelId); });
    EXPECT_EQ(text, "16@2 15@2 15@3 14@2 14@2 ");
    text.clear();
    for (const int source : {60, 61}) {
        ArchCopyByToBeCopiedJob dest(nullptr);
        dest.setValues(source, 0, 0, 0, 1, "");
        amhx::visitRows(dest, [&](const ArchCopyByToBeCopiedJob_t& r) {
            return job(r.jobId, r.quadrelId), text += ">" + std::to_string(r.destCopyId) + " ", true;
        });
        text += "| ";
    }
    EXPECT_EQ(text, "15@2 >61 16@2 >61 16@2 >63 15@3 >63 | | ") << "copy 61 feeds no copy";
    text.clear();
    ArchMediaPerJobByCopy media(nullptr);
    media.setValues(60, 0, 0, 0, 0, 1, "");
    amhx::visitRows(media, [&](const ArchMediaPerJobByCopy_t& r) { return job(r.jobId, r.quadrelId); });
    EXPECT_EQ(text, "14@2 15@2 16@2 15@3 ") << "waiting on the copy, job 14 has media there";
    text.clear();
    ArchCheckHistoryByCopy checks(nullptr);
    checks.setValues(60, 0, 0, 0, 0, 1, "");
    amhx::visitRows(checks, [&](const ArchCheckHistoryByCopy_t& r) { return job(r.jobId, r.quadrelId); });
    EXPECT_EQ(text, "15@2 16@2 15@3 ");
}

// Near misses of a row that another copy waits on (job 1 on copy 60, its
// statistics in deployment 2): only a row of the same job, deployment and
// policy on another copy, waiting (101 to 103) and in play, marks the job, and
// only when the caller asks.
TEST_F(CopyListSelection, BothViewsMarkAJobAnotherCopyOfItsPolicyWaitsFor) {
    sql("INSERT INTO JMJobDataStats (jobId, archGrpId, archGrpCopyId, dataType, quadrelId, appId, status) VALUES"
        " (1, 2, 60, 1, 2, 301, 100);"
        "INSERT INTO JMBkpStats (jobId, quadrelId, appId, bkpLevel, status, servStartDate) VALUES (1, 2, 301, 1, 1, 0);"
        "INSERT INTO JMAdminJobStatsTable (jobId, quadrelId, servStart, ER_BkpLevel) VALUES (1, 2, 0, 1);"
        "INSERT INTO archGroupCopy (id, archGroupId, copy, name, isActive) VALUES (50, 5, 1, 'other', 1)");
    struct Case {
        const char* name;
        const char* row;  // jobId, archGrpId, archGrpCopyId, dataType, quadrelId, status, disabled
        int marked;
    };
    const Case cases[] = {
        {"nothing waits", nullptr, 0},
        {"waiting", "1, 2, 61, 1, 2, 101, 0", 1},
        {"being copied", "1, 2, 61, 1, 2, 102, 0", 1},
        {"state 103", "1, 2, 61, 1, 2, 103, 0", 1},
        {"complete there", "1, 2, 61, 1, 2, 100, 0", 0},
        {"another state", "1, 2, 61, 1, 2, 104, 0", 0},
        {"out of play", "1, 2, 61, 1, 2, 101, 1", 0},
        {"aged", "1, 2, 61, 1, 2, 101, 256", 0},
        {"another bit", "1, 2, 61, 1, 2, 101, 2", 1},
        {"another job", "7, 2, 61, 1, 2, 101, 0", 0},
        {"another deployment", "1, 2, 61, 1, 3, 101, 0", 0},
        {"another policy", "1, 5, 50, 1, 2, 101, 0", 0},
        {"the copy itself", "1, 2, 60, 2, 2, 101, 0", 0},
    };
    const auto marks = [](int toBeCopied) {
        std::string text;
        ArchViewJobsByCopy view(nullptr);
        view.setValues(60, toBeCopied, 0, 0, 0, 0, 0, 0, 0, 0, "");
        amhx::visitRows(view, [&](const ArchViewJobsByCopy_t& r) { return text += std::to_string(r.o_toBeCopied), true; });
        text += "|";
        ArchViewDRJobsByCopy dr(nullptr);
        dr.setValues(60, toBeCopied, 0, 0, 0);
        amhx::visitRows(dr, [&](const ArchViewDRJobsByCopy_t& r) { return text += std::to_string(r.o_toBeCopied), true; });
        return text;
    };
    for (const Case& c : cases) {
        sql("DELETE FROM JMJobDataStats WHERE NOT (jobId = 1 AND archGrpCopyId = 60 AND dataType = 1)");
        if (c.row)
            sql(std::string("INSERT INTO JMJobDataStats (jobId, archGrpId, archGrpCopyId, dataType, quadrelId, status,"
                            " disabled) VALUES (") + c.row + ")");
        const bool ownRow = c.row && std::string(c.row).rfind("1, 2, 60,", 0) == 0;
        const std::string mark = std::to_string(c.marked);
        const std::string rows = ownRow ? mark + mark : mark;  // the copy's own second row is listed too
        EXPECT_EQ(marks(1), rows + "|" + rows) << c.name;
        EXPECT_EQ(marks(0), std::string(rows.size(), '0') + "|" + std::string(rows.size(), '0')) << c.name;
    }
}

// A view row carries each value of the job's statistics, its row on the copy
// and its subclient in its own column: every value below is told apart. The
// names come from the subclient's own type, instance, backup set and
// deployment; the columns the catalogue keeps nowhere are 0 or no text, and a
// copy without an aging rule keeps its disaster-recovery jobs -1 days.
TEST_F(CopyListSelection, AViewRowNamesItsOwnSubclientsPartsAndZeroesWhatIsKeptNowhere) {
    sql("INSERT INTO APP_uAGType (type, name) VALUES (33, 'fs'), (34, 'db');"
        "INSERT INTO APP_InstanceName (id, name) VALUES (7, 'inst7'), (8, 'inst8');"
        "INSERT INTO APP_BackupSetName (id, name) VALUES (5, 'bs5'), (6, 'bs6');"
        "INSERT INTO APP_Quadrel (id, aliasName) VALUES (2, 'cs2'), (3, 'cs3');"
        "UPDATE APP_Application SET instance = 7, backupSet = 5 WHERE id = 301;"
        "UPDATE APP_Application SET instance = 8, backupSet = 6, appTypeId = 34 WHERE id = 302");
    add({.id = 1});
    sql("UPDATE JMBkpStats SET totalUncompBytes = 1001, totalCompBytes = 1002, totalBackupSize = 1003,"
        " nwTransBytes = 1004, servEndDate = 1780000005, opType = 1006, status = 1007, fullCycleNum = 1008,"
        " cycleSequence = 1009, duration = 1010, numStreams = 1011, totalNumOfFiles = 1012, initFrom = 1013,"
        " bkpattributes = 1014, bkpAttributesEx = 1015, username = 'u1016', totalWriteTime = 1017,"
        " scanFileFailures = 1018, scanFolderFailures = 1019, backupFileFailures = 1020,"
        " backupFolderFailures = 1021, failureErrorCode = 1022 WHERE jobId = 1;"
        "UPDATE JMJobDataStats SET flags = 2001, sizeOnMedia = 2002, archCheckEndTime = 2003, archCheckStatus = 2004,"
        " retentionFlags = 2005, manualRetentionEndTime = 2006, copiedTime = 2007, agedTime = 2008,"
        " auxCopyStatus = 2009 WHERE jobId = 1 AND archGrpCopyId = 60;"
        "UPDATE JMAdminJobStatsTable SET uncompBytes = 3001, totalBackupSize = 3002, servEnd = 1780000003,"
        " opType = 3004, ER_SendCount = 3005, archGrpID = 3006, archGrpName = 'g3007', ER_DbName = 'db3008',"
        " ER_Destination = 'd3009', ER_MediasUsed = 'm3010', initFrom = 3011, username = 'u3012',"
        " failureErrorCode = 3013 WHERE jobId = 1");
    ArchViewJobsByCopy view(nullptr);
    view.setValues(60, 0, 0, 0, 0, 0, 0, 0, 0, 0, "");
    std::vector<std::string> seen;
    EXPECT_EQ(amhx::visitRows(view,
                              [&](const ArchViewJobsByCopy_t& r) {
                                  seen.push_back(zk::test::recordText(zkfam::ArchViewJobsByCopy_family, r));
                                  return true;
                              }),
              100);
    EXPECT_EQ(seen, std::vector<std::string>{
                        "o_jobId=1 o_quadrelId=2 o_appId=301 o_sizeOfApplication=1001 o_sizeOfAppCompressed=1002"
                        " o_sizeOfBackup=1003 o_sizeOfNWTransfer=1004 o_startTime=1780000000 o_endTime=1780000005"
                        " o_opType=1006 o_level=1 o_jobStatus=1007 o_fullCycleNum=1008 o_seqNumInCycle=1009"
                        " o_duration=1010 o_numStreams=1011 o_numObjects=1012 o_initFrom=1013 o_attributes=1014"
                        " o_attributesEx=1015 o_userName='u1016' o_totalWriteTime=1017 o_scanFileFailures=1018"
                        " o_scanFolderFailures=1019 o_bkpFileFailures=1020 o_bkpFolderFailures=1021"
                        " o_subClientId=301 o_clientId=901 o_appTypeId=33 o_instanceId=7 o_backupSetId=5"
                        " o_clientName='alpha' o_appTypeName='fs' o_instanceName='inst7' o_backupSetName='bs5'"
                        " o_subClientName='sc1' o_quadrelName='cs2' o_status=100 o_disabled=0 o_toBeCopied=0"
                        " o_jobCopyAttributes=2001 o_sizeOnMedia=2002 o_archCheckEndTime=2003 o_archCheckStatus=2004"
                        " o_extRetentionFlags=2005 o_retentionEndTime=2006 o_copiedTime=2007 o_agedTime=2008"
                        " o_errorCode=1022 o_retainedBy=0 o_copyId=60 o_dedupSaving=0 o_jobCopyStatus=2009"
                        " o_jobDescription=null o_jobDisplayFlags=0 o_indexBackupJob=0 o_clientOwnerList=null"
                        " o_RequiredByJobIds=null o_lastRefreshTime=0 o_clientDisplayName='Alpha'"});

    ArchViewDRJobsByCopy dr(nullptr);
    dr.setValues(60, 0, 0, 0, 0);
    seen.clear();
    EXPECT_EQ(amhx::visitRows(dr,
                              [&](const ArchViewDRJobsByCopy_t& r) {
                                  seen.push_back(zk::test::recordText(zkfam::ArchViewDRJobsByCopy_family, r));
                                  return true;
                              }),
              100);
    EXPECT_EQ(seen, std::vector<std::string>{
                        "o_quadrelId=2 o_jobId=1 o_status=100 o_disabled=0 o_toBeCopied=0 o_sizeOfApplication=3001"
                        " o_sizeOfBackup=3002 o_sizeOnMedia=2002 o_startTime=1780000000 o_endTime=1780000003"
                        " o_opType=3004 o_level=1 o_sendCount=3005 o_storagePolicyId=3006 o_storagePolicy='g3007'"
                        " o_DB='db3008' o_destination='d3009' o_usedMedia='m3010' o_initFrom=3011 o_userName='u3012'"
                        " o_jobCopyAttributes=2001 o_archCheckEndTime=2003 o_archCheckStatus=2004"
                        " o_extRetentionFlags=2005 o_retentionDays=-1 o_pinJobEndTime=2006 o_copiedTime=2007"
                        " o_agedTime=2008 o_errorCode=3013 o_jobDisplayFlags=0"});
}

}  // namespace
