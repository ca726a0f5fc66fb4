// The job list of a copy: the copy's view with its selection, the rules each
// job row follows, the delay and archive-check window in local time, the side
// lists and the failure paths.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Db/Proc/archViewJobsByCopy.h"
#include "platform/base/ArchBaseError.h"
#include "platform/db/DBFaults.h"
#include "platform/db/DBResult.h"
#include "platform/mm/ErrorTrans.h"
#include "tests/service/jobviews/copyjobs/CopyJobsFixture.h"
#include "tests/support/ProcedureStandIn.h"
#include "tests/support/RecordingProcedure.h"

namespace {

using namespace copyjobs_test;
using zk::db::DBValue;
using zk::db::faults::Point;
using zk::test::localText;
using zk::test::localTime;
namespace col = zkfam::ArchViewJobsByCopy_col;

// Holds the arguments and stood-in rows shared by the calls of one test. Without a StoodInView the
// list comes from the real view over the fixture's tables, which suits tests of selection; with
// one, each column of a row can be set freely, which suits tests of the rules applied to rows
// after they are read.
class JobListByCopy : public CopyJobsTest {
protected:
    // Selections such as isAged, backupLevel and clientIds carry over from one call to the next;
    // only the copy and the side-list switches are set anew. The default copy 10 is the primary
    // one, so tests of delay, waiting sizes or validity windows pass 20 instead.
    int list(GetJobListByAGCRet_t& ret, int64_t copyId = 10, bool sideLists = false) {
        args.copyId = copyId;
        args.includeDestCopies = args.includeMedia = args.includeArchCheckHistory = sideLists;
        return hx.getJobListByAGC(&args, &ret);
    }
    // One stood-in row: job id, state, job status, application type, level,
    // disabled bits, size on media, start; backup size 10, archive-check status 7.
    void row(long long job, long long status, long long jobStatus, long long appType, long long level,
             long long disabled = 0, long long sizeOnMedia = 1, long long start = 0) {
        // Check status 7 serves as a marker: a result of 7 shows that the status passed through
        // untouched, while 0 shows that a rule cleared it.
        rows.add({{col::o_jobId, DBValue{job}}, {col::o_quadrelId, DBValue{2LL}}, {col::o_status, DBValue{status}},
                  {col::o_jobStatus, DBValue{jobStatus}}, {col::o_appTypeId, DBValue{appType}},
                  {col::o_level, DBValue{level}}, {col::o_disabled, DBValue{disabled}},
                  {col::o_sizeOnMedia, DBValue{sizeOnMedia}}, {col::o_sizeOfBackup, DBValue{10LL}},
                  {col::o_archCheckStatus, DBValue{7LL}}, {col::o_startTime, DBValue{start}}});
    }

    GetJobListByAGCArgs_t args;
    ViewRows rows{zkfam::ArchViewJobsByCopy_columnCount};
};

TEST_F(JobListByCopy, ListsTheJobsOfTheCopyOncePerJobWithTheSideListsOfEveryClient) {
    // Narrows the jobs to client 902, while the side lists below still report job 100, which
    // belongs to client 901.
    args.clientIds = {902};
    GetJobListByAGCRet_t ret;
    ASSERT_EQ(list(ret, 10, true), 0);
    EXPECT_EQ(keys(ret.jobs), "2:101") << "the view lists the clients asked for";
    const JobInfoListEl_t& job = ret.jobs.front();
    EXPECT_EQ(job.clientName, "beta");
    EXPECT_EQ(job.subClientName, "sc2");
    EXPECT_EQ(job.startTime, kStart101);
    EXPECT_EQ(job.level, 2);
    EXPECT_EQ(job.status, 100);
    EXPECT_EQ(job.sizeOnMedia, 7);
    EXPECT_EQ(job.toBeCopied, 0) << "its only waiting row is out of play";
    EXPECT_EQ(ret.copyName, "primary");
    EXPECT_EQ(ret.policyName, "sp1");
    EXPECT_EQ(ret.primaryCopyId, 10);
    EXPECT_EQ(ret.totalSizeOnMedia, 7);
    EXPECT_EQ(ret.sizeToCopy, 0);

    // The side lists cover every client: job 100 waits for copy 20 only (40
    // is inactive, 30 is fed from 20), lies on tape and disk, was checked twice.
    ASSERT_EQ(ret.destCopies.size(), 1u);
    // Job 100 is absent from ret.jobs here, so this entry cannot have been derived from the jobs
    // listed.
    EXPECT_EQ(keys(ret.destCopies), "2:100");
    EXPECT_EQ(ret.destCopies[0].destCopyName, "second");
    ASSERT_EQ(ret.media.size(), 2u);
    EXPECT_EQ(ret.media[0].barcode, "B500");
    EXPECT_EQ(ret.media[1].barcode, "mp77") << "a disk medium is named by its mount path";
    ASSERT_EQ(ret.archChecks.size(), 2u);
    EXPECT_EQ(ret.archChecks[0].archCheckEndTime, 40);
    EXPECT_EQ(ret.archChecks[0].archCheckStatus, 1);
    EXPECT_EQ(ret.archChecks[1].archCheckEndTime, 50);
    EXPECT_EQ(ret.archChecks[1].archCheckStatus, 5);

    // The other client brings up job 100, whose waiting row on copy 20 is in play, so the mark
    // that was 0 for job 101 turns to 1.
    args.clientIds = {901};
    GetJobListByAGCRet_t other;
    ASSERT_EQ(list(other, 10, true), 0);
    ASSERT_EQ(keys(other.jobs), "2:100");
    EXPECT_EQ(other.jobs.front().toBeCopied, 1) << "copy 20 waits for it";
    EXPECT_EQ(other.totalSizeOnMedia, 10) << "the first of its two data rows";
}

TEST_F(JobListByCopy, TheViewSelectsByAgeLevelStartTimeAndClient) {
    struct Case {
        const char* name;
        int64_t isAged, level, begin, end;
        std::vector<int32_t> clients;
        const char* expected;
    };
    // isAged 0 takes jobs in play, 1 aged ones and 2 both; a level, begin or end of 0 sets no
    // limit. Both time bounds are inclusive, since job 100 is found from kStart100 as well as
    // until kStart100. The highest job id comes first, not the latest start: job 102 started
    // before job 100 yet precedes it. Naming client 901 twice must not double its job.
    const Case cases[] = {
        {"jobs in play", 0, 0, 0, 0, {}, "2:101 2:100"},
        {"aged jobs", 1, 0, 0, 0, {}, "2:102"},
        {"both", 2, 0, 0, 0, {}, "2:102 2:101 2:100"},
        {"full levels", 2, 1, 0, 0, {}, "2:102 2:100"},
        {"levels 2 and 256", 2, 2, 0, 0, {}, "2:101"},
        {"started from", 2, 0, kStart100, 0, {}, "2:101 2:100"},
        {"started until", 2, 0, 0, kStart100, {}, "2:102 2:100"},
        {"one client", 2, 0, 0, 0, {901}, "2:102 2:100"},
        {"a client twice and another", 0, 0, 0, 0, {901, 902, 901}, "2:101 2:100"},
    };
    for (const Case& c : cases) {
        args.isAged = c.isAged;
        args.backupLevel = c.level;
        args.timeBegin = c.begin;
        args.timeEnd = c.end;
        args.clientIds = c.clients;
        GetJobListByAGCRet_t ret;
        ASSERT_EQ(list(ret), 0) << c.name;
        EXPECT_EQ(keys(ret.jobs), c.expected) << c.name;
    }
}

// A job's admin-job statistics must lie inside the window and level selection
// as its backup statistics do: job 100's started earlier at level 2, job 101's
// later at level 1; deployment 3 has statistics of a job 102 of its own.
TEST_F(JobListByCopy, TheJobsAdminStatisticsMustFitTheSelectionToo) {
    // The times are set 10 seconds off the backup statistics, so that a bound 5 seconds off falls
    // between the two starts of one job. The rows of deployment 3 must not affect job 102 of
    // deployment 2.
    sql("INSERT INTO JMAdminJobStatsTable (jobId, quadrelId, servStart, ER_BkpLevel) VALUES"
        " (100, 2, " + std::to_string(kStart100 - 10) + ", 2), (101, 2, " + std::to_string(kStart101 + 10) +
        ", 1), (102, 3, 1, 4);"
        "INSERT INTO JMBkpStats (jobId, quadrelId, appId, bkpLevel, status, servStartDate) VALUES"
        " (102, 3, 301, 4, 1, 1)");
    struct Case {
        const char* name;
        int64_t level, begin, end;
        const char* expected;
    };
    // A job drops out when either of its statistics misses the selection. With full levels, job
    // 100 fails by its admin level 2 and job 101 by its backup level 2. From kStart100 - 5, job
    // 100 fails because its admin start lies 10 seconds before kStart100. Job 102 has no admin
    // statistics in its own deployment and is then judged by its backup statistics alone.
    const Case cases[] = {
        {"every job", 0, 0, 0, "2:102 2:101 2:100"},
        {"full levels", 1, 0, 0, "2:102"},
        {"levels 2 and 256", 2, 0, 0, ""},
        {"started from", 0, kStart100 - 5, 0, "2:101"},
        {"started until", 0, 0, kStart101 + 5, "2:102 2:100"},
    };
    // Job 102 is aged and would be missing from each expectation under the default of 0.
    args.isAged = 2;
    for (const Case& c : cases) {
        args.backupLevel = c.level;
        args.timeBegin = c.begin;
        args.timeEnd = c.end;
        GetJobListByAGCRet_t ret;
        ASSERT_EQ(list(ret), 0) << c.name;
        EXPECT_EQ(keys(ret.jobs), c.expected) << c.name;
    }
}

// Every level each selection counts: job 102 (aged) takes each level in turn.
TEST_F(JobListByCopy, EachBackupLevelFallsUnderItsSelection) {
    // Levels 4 and 512 belong to neither selection, so a job at such a level shows up only when no
    // level is asked for.
    const struct {
        int level;
        bool full, incremental;
    } levels[] = {{1, true, false},     {64, true, false}, {128, true, false}, {1024, true, false},
                  {16384, true, false}, {32768, true, false}, {2, false, true}, {256, false, true},
                  {4, false, false},    {512, false, false}};
    // Job 102 is the only aged job on the copy, so each list is either "2:102" or empty, and the
    // comparison below can treat it as a yes or no.
    args.isAged = 1;
    for (const auto& l : levels) {
        sql("UPDATE JMBkpStats SET bkpLevel = " + std::to_string(l.level) + " WHERE jobId = 102");
        for (const int selection : {1, 2}) {
            args.backupLevel = selection;
            GetJobListByAGCRet_t ret;
            ASSERT_EQ(list(ret), 0) << l.level;
            // Compares two truth values, so a level that wrongly appears fails the test just as
            // one that is wrongly left out.
            EXPECT_EQ(keys(ret.jobs) == "2:102", selection == 1 ? l.full : l.incremental)
                << "level " << l.level << ", selection " << selection;
        }
    }
}

// Near misses of the to-be-copied mark and of the side lists (jobs of client
// 901, complete on copy 10 unless said):
// - 110 waits for its own copy 20, for copy 50 of policy 5, and in deployment 3 for copy 30;
// - 111 waits for copy 20 only in state 103;
// - 112 waits for copy 20 out of play (bit 256), and in deployment 3 in play;
// - 113 is complete on copy 20 and waits for copy 30;
// - 114 has a second data type still waiting on copy 10; 115 waits on copy 10
//   only in deployment 3; both wait for copy 20;
// - job 102, out of play on copy 10, waits for copy 20;
// - job 103 of deployment 2 is on copy 10 with backup statistics of deployment 3 only.
TEST_F(JobListByCopy, TheWaitingMarkAndSideListsKeepToTheJobsRowsInPlayElsewhereInItsPolicy) {
    // Each job differs from a plainly waiting one in a single condition, so a condition lost from
    // the view or a cursor changes one entry of the expected texts. The check of job 100 in
    // deployment 3 ends at 60, later than the two genuine ones, and would show up as a third
    // entry.
    sql("INSERT INTO JMBkpStats (jobId, quadrelId, appId, bkpLevel, status, servStartDate) VALUES"
        " (110, 2, 301, 1, 1, 1780000000), (111, 2, 301, 1, 1, 1780000000), (112, 2, 301, 1, 1, 1780000000),"
        " (113, 2, 301, 1, 1, 1780000000), (114, 2, 301, 1, 1, 1780000000), (115, 2, 301, 1, 1, 1780000000),"
        " (103, 3, 301, 1, 1, 1780000000);"
        "INSERT INTO JMJobDataStats (jobId, archGrpId, archGrpCopyId, dataType, quadrelId, appId, status, disabled)"
        " VALUES (110, 1, 10, 1, 2, 301, 100, 0), (110, 1, 20, 1, 2, 301, 101, 0), (110, 5, 50, 1, 2, 301, 101, 0),"
        " (110, 1, 30, 1, 3, 301, 101, 0),"
        " (111, 1, 10, 1, 2, 301, 100, 0), (111, 1, 20, 1, 2, 301, 103, 0),"
        " (112, 1, 10, 1, 2, 301, 100, 0), (112, 1, 20, 1, 2, 301, 101, 256), (112, 1, 20, 1, 3, 301, 101, 0),"
        " (113, 1, 10, 1, 2, 301, 100, 0), (113, 1, 20, 1, 2, 301, 100, 0), (113, 1, 30, 1, 2, 301, 101, 0),"
        " (114, 1, 10, 1, 2, 301, 100, 0), (114, 1, 10, 2, 2, 301, 101, 0), (114, 1, 20, 1, 2, 301, 101, 0),"
        " (115, 1, 10, 1, 2, 301, 100, 0), (115, 1, 10, 1, 3, 301, 101, 0), (115, 1, 20, 1, 2, 301, 101, 0),"
        " (102, 1, 20, 1, 2, 301, 101, 0), (103, 1, 10, 1, 2, 301, 100, 0);"
        "INSERT INTO archCheckHistory (jobId, quadrelId, archCopyId, archCheckEndTime, archCheckStatus) VALUES"
        " (100, 3, 10, 60, 9);");
    // Reports only the jobs added here; ids below 110 belong to the fixture and are covered by the
    // key lists.
    const auto waiting = [](const GetJobListByAGCRet_t& ret) {
        std::string text;
        for (const JobInfoListEl_t& job : ret.jobs)
            if (job.jobKey.jobId >= 110) text += std::to_string(job.jobKey.jobId) + ":" + std::to_string(job.toBeCopied) + " ";
        return text;
    };
    GetJobListByAGCRet_t primary;
    ASSERT_EQ(list(primary, 10, true), 0);
    // Job 103 is missing because its backup statistics exist only in another deployment, and job
    // 102 because it is aged.
    EXPECT_EQ(keys(primary.jobs), "2:115 2:114 2:113 2:112 2:111 2:110 2:101 2:100");
    // Waiting in state 103 counts as much as in 101, hence 111:1. Job 112 gets 0, because its row
    // in deployment 2 is out of play and the one in play belongs to deployment 3.
    EXPECT_EQ(waiting(primary), "115:1 114:1 113:1 112:0 111:1 110:1 ");
    // This list is stricter than the mark. Job 113 is marked but absent, because copy 30 takes its
    // data from copy 20, and job 114 is absent because one of its data types has not reached copy
    // 10 yet.
    EXPECT_EQ(keys(primary.destCopies), "2:100 2:110 2:111 2:115");
    std::string destinations;
    // Job 110 must contribute "second" once, and neither copy 50 of the other policy nor copy 30
    // of deployment 3.
    for (const auto& dest : primary.destCopies) destinations += dest.destCopyName + " ";
    EXPECT_EQ(destinations, "second second second second ");
    ASSERT_EQ(primary.archChecks.size(), 2u) << "job 100 of deployment 3 was checked too";
    EXPECT_EQ(primary.archChecks[1].archCheckEndTime, 50);

    GetJobListByAGCRet_t second;
    ASSERT_EQ(list(second, 20, true), 0);
    // Seen from copy 20, rows waiting for copy 20 itself no longer count, so 110, 111 and 115 drop
    // to 0. Job 114 stays marked through its second data type on copy 10, and 113 through copy 30.
    // Job 112 is not listed, as it is out of play on this copy.
    EXPECT_EQ(waiting(second), "115:0 114:1 113:1 111:0 110:0 ");
    EXPECT_EQ(keys(second.destCopies), "2:113") << "copy 30 is fed from copy 20";
}

TEST_F(JobListByCopy, EachJobRowFollowsTheStateFullJobAndCheckRules) {
    struct Case {
        const char* name;
        int copyId;
        int copyType, isSnap;
        long long status, jobStatus, appType, level, disabled, sizeOnMedia;
        // expectDisabled is the stored bits with 4 added for a full job, so an out-of-play full
        // job gives 1 + 4 = 5.
        long long expectStatus, expectDisabled, expectCheck;
    };
    // The rules meet in these rows. Bit 4 needs state 100, a job status that counts as finished
    // (1, 3 and 14 do, 2 does not) and a full level, which a selective copy waives unless it is
    // the primary one. An out-of-play row with nothing on media loses its state and check, unless
    // the copy is a snapshot copy. Only state 101 clears the check of a row in play.
    const Case cases[] = {
        {"synthetic-full type at level 1", 20, 0, 0, 100, 14, 37, 1, 0, 1, 100, 0, 7},
        {"synthetic-full type at level 32768", 20, 0, 0, 100, 14, 37, 32768, 0, 1, 100, 4, 7},
        {"other type at level 64", 20, 0, 0, 100, 14, 5, 64, 0, 1, 100, 4, 7},
        {"other type at level 1024", 20, 0, 0, 100, 1, 5, 1024, 0, 1, 100, 0, 7},
        {"a job that did not finish", 20, 0, 0, 100, 2, 5, 64, 0, 1, 100, 0, 7},
        {"a job waiting for the copy", 20, 0, 0, 101, 1, 5, 64, 0, 1, 101, 0, 0},
        {"waiting, state 102, keeps its check", 20, 0, 0, 102, 1, 5, 2, 0, 1, 102, 0, 7},
        {"being copied, state 103, keeps its check", 20, 0, 0, 103, 1, 5, 2, 0, 1, 103, 0, 7},
        {"selective copy: every finished level", 20, 2, 0, 100, 3, 5, 2, 0, 1, 100, 4, 7},
        {"selective primary copy: by level", 10, 2, 0, 100, 3, 5, 2, 0, 1, 100, 0, 7},
        {"out of play with nothing on media", 20, 0, 0, 100, 1, 5, 1, 1, 0, 0, 1, 0},
        {"out of play with data on media", 20, 0, 0, 100, 1, 5, 1, 1, 3, 100, 5, 7},
        {"out of play on a snapshot copy", 20, 0, 1, 100, 1, 5, 1, 1, 0, 100, 5, 7},
    };
    for (const Case& c : cases) {
        // The type and the snapshot flag are read from the copy itself, not from the view's rows,
        // so they have to be set in the table.
        sql("UPDATE archGroupCopy SET type = " + std::to_string(c.copyType) +
            ", isSnapCopy = " + std::to_string(c.isSnap) + " WHERE id = " + std::to_string(c.copyId));
        rows.clear();
        row(100, c.status, c.jobStatus, c.appType, c.level, c.disabled, c.sizeOnMedia);
        StoodInView view("archViewJobsByCopy", rows);
        GetJobListByAGCRet_t ret;
        ASSERT_EQ(list(ret, c.copyId), 0) << c.name;
        ASSERT_EQ(ret.jobs.size(), 1u) << c.name;
        EXPECT_EQ(ret.jobs.front().status, c.expectStatus) << c.name;
        EXPECT_EQ(ret.jobs.front().disabled, c.expectDisabled) << c.name;
        EXPECT_EQ(ret.jobs.front().archCheckStatus, c.expectCheck) << c.name;
        // Puts all copies back; otherwise copy 10 would remain selective after its case, as the
        // later cases update copy 20 only.
        sql("UPDATE archGroupCopy SET type = 0, isSnapCopy = 0");
    }

    // The full levels of each application type whose fulls are synthetic, and of another type (5).
    for (long long appType : {2, 3, 22, 23, 37, 61, 62, 79, 80, 103, 5}) {
        for (long long level : {1, 64, 128, 1024, 16384, 32768}) {
            // These two levels are full for the synthetic types and not for type 5; the other four
            // behave the other way round.
            const bool syntheticLevel = level == 1024 || level == 32768;
            rows.clear();
            row(100, 100, 14, appType, level, 0, 1);
            StoodInView view("archViewJobsByCopy", rows);
            GetJobListByAGCRet_t ret;
            ASSERT_EQ(list(ret, 20), 0);
            ASSERT_EQ(ret.jobs.size(), 1u);
            // Type 37 at level 1024 compares true with true and expects 4, at level 64 false with
            // true and expects 0. Type 5 at level 64 compares false with false and expects 4.
            EXPECT_EQ(ret.jobs.front().disabled, syntheticLevel == (appType != 5) ? 4 : 0)
                << "type " << appType << " level " << level;
        }
    }
}

// Rows are merged only with their direct predecessor, by deployment and job id. Job 5 therefore
// appears twice, because job 6 separates its runs, and a view that did not sort by job would yield
// repeated entries.
TEST_F(JobListByCopy, RunsOfOneJobMergeIntoTheirFirstRowAndAddUpOnce) {
    // It equals the starting key, so it is taken for a repeat and neither listed nor added to the
    // totals.
    row(0, 101, 1, 5, 2);  // deployment 2, job 0: the key before the first row
    row(5, 101, 1, 5, 2, 0, 4);
    // Its 99 bytes must not reach the total, nor its state 100 replace the 101 of the row before.
    row(5, 100, 1, 5, 2, 0, 99);
    row(6, 102, 1, 5, 2, 1, 3);  // out of play: not to be copied
    row(5, 103, 1, 5, 2, 0, 2);
    StoodInView view("archViewJobsByCopy", rows);
    GetJobListByAGCRet_t ret;
    // Starting from 1000 shows that the totals are set afresh by the call and not added to what
    // the caller left there.
    ret.totalSizeOnMedia = ret.sizeToCopy = 1000;
    ASSERT_EQ(list(ret, 20), 0);
    EXPECT_EQ(keys(ret.jobs), "2:5 2:6 2:5");
    EXPECT_EQ(ret.jobs.front().status, 101) << "the first row of a run wins";
    EXPECT_EQ(ret.totalSizeOnMedia, 4 + 3 + 2);
    // The two runs of job 5 wait in states 101 and 103 and give 6 + 8 = 14; what already lies on
    // media is taken off the backup size.
    EXPECT_EQ(ret.sizeToCopy, (10 - 4) + (10 - 2));

    GetJobListByAGCRet_t primary;
    ASSERT_EQ(list(primary, 10), 0);
    EXPECT_EQ(primary.totalSizeOnMedia, 4 + 3 + 2);
    EXPECT_EQ(primary.sizeToCopy, 0) << "nothing waits for the primary copy";
}

TEST_F(JobListByCopy, TheCopyDelayCountsCalendarDaysAcrossTheSummerTimeChange) {
    // Three calendar days back is 28 March at 12:00, which is only 71 hours ago because the clocks
    // went forward in between.
    const long long now = localTime(2026, 3, 31, 12);  // summer time began on the 29th
    zk::seams::setWallClock([now] { return now; });
    // Copy 10 gets the delay too, so that the check on the primary copy proves the setting is
    // ignored there and not merely absent.
    sql("UPDATE archGroupCopy SET delayedDays = 3 WHERE id IN (10, 20)");
    struct Case {
        long long start;
        bool inside;
    };
    // A start counts as inside only when it is later than the cut-off, so the exact moment is
    // already outside. The 11:30 start lies 71.5 hours back: a delay computed as 3 times 24 hours
    // would call it inside.
    const Case cases[] = {
        {localTime(2026, 3, 29, 12), true},       // two days ago
        {localTime(2026, 3, 28, 12) + 1, true},   // just after the cut-off, three calendar days back
        {localTime(2026, 3, 28, 12), false},      // at the cut-off
        {localTime(2026, 3, 28, 11, 30), false},  // less than 72 hours ago, but before the cut-off
        {localTime(2026, 3, 27, 12), false},      // four days ago
    };
    for (const Case& c : cases) {
        rows.clear();
        row(100, 100, 1, 5, 2, 0, 1, c.start);
        StoodInView view("archViewJobsByCopy", rows);
        GetJobListByAGCRet_t ret;
        ASSERT_EQ(list(ret, 20), 0);
        EXPECT_EQ(ret.jobs.front().insideCopyDelay, c.inside) << localText(c.start);
        GetJobListByAGCRet_t primary;
        ASSERT_EQ(list(primary, 10), 0);
        EXPECT_FALSE(primary.jobs.front().insideCopyDelay) << "the primary copy has no delay";
    }
}

// The window starts at a local midnight found by going back whole calendar units from the clock,
// so the 10:00 of the current time plays no part in it.
TEST_F(JobListByCopy, ACheckThatEndedBeforeTheValidityPeriodCountsAsFailed) {
    zk::seams::setWallClock([] { return localTime(2026, 4, 2, 10); });
    struct Case {
        int periodType, period;
        long long windowStart;  // 0: no window
    };
    // From 2 April, five days lead to 28 March, one week to 26 March, one month to 2 March and two
    // years to 2 April 2024. A period of 0 or an unknown unit sets no window, and the statuses
    // then stay as stored.
    const Case cases[] = {
        {1, 5, localTime(2026, 3, 28)},  // days, back across the summer time change
        {2, 1, localTime(2026, 3, 26)},  // weeks
        {3, 1, localTime(2026, 3, 2)},   // months
        {4, 2, localTime(2024, 4, 2)},   // years: 24 months
        {1, 0, 0},
        {9, 1, 0},  // a unit that is none of the four
    };
    for (const Case& c : cases) {
        sql("UPDATE archGroupCopy SET archCheckValidPeriodType = " + std::to_string(c.periodType) +
            ", archCheckValidPeriod = " + std::to_string(c.period) + " WHERE id = 20");
        // Without a window the checks still need an end time; one day before the clock's date is a
        // past moment that must leave status 5 alone.
        const long long at = c.windowStart ? c.windowStart : localTime(2026, 4, 1);
        rows.clear();
        // job: (status, end of the check)
        const long long checks[][2] = {{5, at - 1}, {5, at}, {4, at - 1}, {5, 0}};
        for (long long job = 1; job <= 4; ++job) {
            row(job, 100, 1, 5, 2);
            // Replaces the marker 7 that row() puts in, since the window rule is tested on
            // statuses 4 and 5.
            rows.last()[col::o_archCheckStatus] = checks[job - 1][0];
            rows.last()[col::o_archCheckEndTime] = checks[job - 1][1];
        }
        StoodInView view("archViewJobsByCopy", rows);
        GetJobListByAGCRet_t ret;
        ASSERT_EQ(list(ret, 20), 0) << c.periodType << "/" << c.period;
        std::string statuses;
        for (const JobInfoListEl_t& job : ret.jobs) statuses += std::to_string(job.archCheckStatus);
        // In "1545" only job 1 changes, from 5 to 1. The check ending exactly at the start keeps
        // 5, status 4 is not touched in this list, and an end time of 0 is not compared with the
        // window.
        EXPECT_EQ(statuses, c.windowStart ? "1545" : "5545") << c.periodType << "/" << c.period;
    }
}

TEST_F(JobListByCopy, TheErrorTextComesFromEitherErrorTable) {
    // Code 7001 is unknown to the first table only and 7002 to both, which forces the fallback and
    // then the empty text. Code 6001 is excluded from neither table and gets the archive manager's
    // text, so that table takes precedence.
    ArchBaseError::setUnknownCodes({7001, 7002});
    ErrorTrans::setUnknownCodes({7002});
    const long long codes[] = {0, 6001, 7001, 7002};
    for (long long job = 1; job <= 4; ++job) {
        row(job, 100, 1, 5, 2);
        rows.last()[col::o_errorCode] = codes[job - 1];
    }
    StoodInView view("archViewJobsByCopy", rows);
    GetJobListByAGCRet_t ret;
    ASSERT_EQ(list(ret, 20), 0);
    std::vector<std::string> texts;
    for (const JobInfoListEl_t& job : ret.jobs) texts.push_back(job.errorText);
    EXPECT_EQ(texts, (std::vector<std::string>{"", "Archive manager error [6001]", "Media management error [7001]",
                                               ""}));
}

TEST_F(JobListByCopy, SideListsAreReadOnlyWhenTheListHoldsJobs) {
    // The fixture's tables still hold side-list data for copy 10, so empty lists below mean that
    // they were not read.
    StoodInView view("archViewJobsByCopy", rows);  // no rows
    GetJobListByAGCRet_t empty;
    ASSERT_EQ(list(empty, 10, true), 0);
    EXPECT_TRUE(empty.jobs.empty());
    EXPECT_TRUE(empty.destCopies.empty() && empty.media.empty() && empty.archChecks.empty());

    GetJobListByAGCRet_t kept;
    // The condition looks at the caller's list and not at the rows just read: one entry left from
    // before is enough to have the side lists read, even though the view returns nothing.
    kept.jobs.emplace_back().jobKey.jobId = 77;
    ASSERT_EQ(list(kept, 10, true), 0);
    EXPECT_EQ(keys(kept.jobs), "2:77") << "what the caller put in stays";
    EXPECT_EQ(keys(kept.destCopies), "2:100");
    EXPECT_EQ(kept.media.size(), 2u);
    EXPECT_EQ(kept.archChecks.size(), 2u);
}

// The side lists cover every client of the copy, whatever clients the job
// list itself was narrowed to: each cursor is told so by its flag 1.
TEST_F(JobListByCopy, SideListCursorsAreAskedForEveryClient) {
    zk::test::ProcedureStandIn destCopies("archCopyByToBeCopiedJob", &zk::test::recordingBody);
    zk::test::ProcedureStandIn media("archMediaPerJobByCopy", &zk::test::recordingBody);
    zk::test::ProcedureStandIn checks("archCheckHistoryByCopy", &zk::test::recordingBody);
    // The recordings are global, so remains of an earlier test would shift the indexes used below.
    zk::test::g_recordedInputs.clear();
    zk::test::g_recordedAnswer.clear();
    args.clientIds = {902};
    GetJobListByAGCRet_t ret;
    // The job list itself still runs on the fixture's tables. It has to find client 902's job, or
    // the three cursors would not be called at all.
    ASSERT_EQ(list(ret, 10, true), 0);
    // Calls are recorded in the order they are made: destination copies, media, checks. The
    // indexes below depend on that order.
    ASSERT_EQ(zk::test::g_recordedInputs.size(), 3u);
    // Inputs count from 0, with the window taking two places: copy 0, level 1, window 2 and 3,
    // flag 4. The other two cursors take the age after the copy, which moves their flag to 5.
    EXPECT_EQ(zk::test::g_recordedInputs[0].at(4), DBValue{1LL});  // after copy, level and window
    EXPECT_EQ(zk::test::g_recordedInputs[1].at(5), DBValue{1LL});  // after copy, age, level and window
    EXPECT_EQ(zk::test::g_recordedInputs[2].at(5), DBValue{1LL});
    zk::test::g_recordedInputs.clear();
}

TEST_F(JobListByCopy, FailuresEndTheListWhereTheyHappen) {
    GetJobListByAGCRet_t noCopy;
    EXPECT_EQ(list(noCopy, 99), 1);
    EXPECT_EQ(noCopy.copyName, "");
    // The low 32 bits of this id are 10, so an id cut down to 32 bits on its way would find the
    // primary copy and return 0.
    EXPECT_EQ(list(noCopy, 1LL << 32 | 10), 1) << "an id wider than 32 bits names no copy";

    // Points copy 20 at a policy that cannot be found. The copy's name is already filled in by
    // then, which shows that the copy is read before its policy.
    sql("UPDATE archGroupCopy SET archGroupId = 5 WHERE id = 20");
    GetJobListByAGCRet_t noPolicy;
    EXPECT_EQ(list(noPolicy, 20), 1);
    EXPECT_EQ(noPolicy.copyName, "second");
    EXPECT_EQ(noPolicy.policyName, "");
    sql("UPDATE archGroupCopy SET archGroupId = 1 WHERE id = 20");

    {
        ViewRows none(1);
        StoodInView noPeriod("ArchDecrementPeriod", none);
        sql("UPDATE archGroupCopy SET archCheckValidPeriodType = 1, archCheckValidPeriod = 3 WHERE id = 10");
        GetJobListByAGCRet_t ret;
        EXPECT_EQ(list(ret), zk::db::DB_NO_DATA);
        EXPECT_TRUE(ret.jobs.empty());
        EXPECT_EQ(ret.policyName, "sp1");
        EXPECT_EQ(ret.primaryCopyId, 10);
        EXPECT_TRUE(log.contains("ArchDecrementPeriod failed for copy [10] period ["));
        // Switches the validity window off again, so that the next list does not go through the
        // period calculation and the fetch count below holds.
        sql("UPDATE archGroupCopy SET archCheckValidPeriod = 0");
    }

    // Three fetches succeed and the fourth fails, in the middle of the job rows. A further fetch
    // placed before the job list would move the failure, and this number would have to follow.
    zk::db::faults::injectAfter(Point::Fetch, 3, 2011);  // the copy, the policy, the first job row
    GetJobListByAGCRet_t partly;
    EXPECT_EQ(list(partly), 2011);
    EXPECT_EQ(keys(partly.jobs), "2:101") << "the job read before the failure stays";
    EXPECT_TRUE(log.contains("Error opening getJobListByAGC for copy [10], error"));

    // Failing the second of the three cursors shows both sides of the order: what was read before
    // it is kept, and what comes after it is not started.
    zk::db::faults::injectNext(Point::Call, 2001, "archMediaPerJobByCopy");
    GetJobListByAGCRet_t side;
    EXPECT_EQ(list(side, 10, true), 2001);
    EXPECT_EQ(keys(side.destCopies), "2:100") << "read before the media";
    EXPECT_TRUE(side.media.empty());
    EXPECT_TRUE(side.archChecks.empty()) << "not read after the media failed";
    EXPECT_TRUE(log.contains("Error in cursor ArchMediaPerJobByCopy for copy [10], error"));
}
}  // namespace
