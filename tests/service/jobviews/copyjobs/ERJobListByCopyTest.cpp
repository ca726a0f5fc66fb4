// The extended-retention job list of a copy: the disaster-recovery backups of
// the copy's view, the rules of its rows (full jobs, checks, retention end in
// local time) and its side lists, which it reads also without jobs.
#include <gtest/gtest.h>

#include <string>

#include "Db/Proc/archViewDRJobsByCopy.h"
#include "platform/db/DBFaults.h"
#include "tests/service/jobviews/copyjobs/CopyJobsFixture.h"

namespace {

using namespace copyjobs_test;
using zk::db::DBValue;
using zk::db::faults::Point;
using zk::test::localText;
using zk::test::localTime;
namespace col = zkfam::ArchViewDRJobsByCopy_col;

// Draws on two sources: the fixture's tables, extended through sql(), or rows given to a
// StoodInView that answers in place of archViewDRJobsByCopy. args lives as long as the test, so a
// filter set for one call still holds for the next.
class ERJobListByCopy : public CopyJobsTest {
protected:
    // Each call rewrites only the copy and the three side-list switches; other selections, such as
    // clientIds, stay as the test left them. The default copy 20 is not the primary one, so jobs
    // waiting for it count towards sizeToCopy.
    int list(GetERJobsByAGCRet_t& ret, int64_t copyId = 20, bool sideLists = false) {
        args.copyId = copyId;
        args.includeDestCopies = args.includeMedia = args.includeArchCheckHistory = sideLists;
        return hx.getERJobsByAGC(&args, &ret);
    }
    // One stood-in row: job id, state, level, disabled bits; 6 bytes on media of 10.
    zk::db::DBRowValues& row(long long job, long long status, long long level, long long disabled = 0) {
        // The reference handed back lets a test overwrite or add columns once the row is in, as
        // the check and retention tests do.
        return rows.add({{col::o_quadrelId, DBValue{2LL}}, {col::o_jobId, DBValue{job}},
                         {col::o_status, DBValue{status}}, {col::o_level, DBValue{level}},
                         {col::o_disabled, DBValue{disabled}}, {col::o_sizeOnMedia, DBValue{6LL}},
                         {col::o_sizeOfBackup, DBValue{10LL}}, {col::o_retentionDays, DBValue{-1LL}}});
    }

    GetJobListByAGCArgs_t args;
    ViewRows rows{zkfam::ArchViewDRJobsByCopy_columnCount};
};

TEST_F(ERJobListByCopy, ListsTheDisasterRecoveryBackupsOfTheCopy) {
    // Job 200 has two data rows on copy 20, of 80 and 1 bytes, and a waiting one on copy 30, yet
    // must appear once with 80 as its size. Job 202 has a data row on copy 20 but must drop out,
    // because statistics are matched by deployment as well as by job id.
    sql("INSERT INTO JMAdminJobStatsTable (jobId, quadrelId, opType, servStart, servEnd, archGrpID, archGrpName,"
        " ER_BkpLevel, ER_DbName, ER_Destination, ER_SendCount, ER_MediasUsed, username, totalBackupSize)"
        " VALUES (200, 2, 31, 1780000000, 1780000600, 1, 'sp1', 1, 'db1', 'dest1', 2, 'B500,B501', 'admin', 90);"
        "INSERT INTO JMJobDataStats (jobId, archGrpId, archGrpCopyId, dataType, quadrelId, status, sizeOnMedia,"
        " manualRetentionEndTime) VALUES (200, 1, 20, 1, 2, 100, 80, 0), (200, 1, 20, 2, 2, 100, 1, 0),"
        " (200, 1, 30, 1, 2, 101, 0, 0), (201, 1, 30, 1, 2, 100, 5, 0), (202, 1, 20, 1, 2, 100, 5, 0);"
        // Job 201 is on copy 30 only; the only admin-job statistics of a job 202 are deployment 3's.
        "INSERT INTO JMAdminJobStatsTable (jobId, quadrelId, opType, servStart, archGrpID) VALUES"
        " (201, 2, 31, 1780000000, 1), (202, 3, 31, 1780000000, 1);"
        "INSERT INTO archAgingRule (copyId, retentionDays) VALUES (10, 60), (20, 30);");
    args.clientIds = {902};  // no effect on this list
    GetERJobsByAGCRet_t ret;
    ASSERT_EQ(list(ret), 0);
    ASSERT_EQ(keys(ret.jobs), "2:200");
    const ERJobInfoEl_t& job = ret.jobs.front();
    EXPECT_EQ(job.storagePolicy, "sp1");
    EXPECT_EQ(job.DB, "db1");
    EXPECT_EQ(job.destination, "dest1");
    EXPECT_EQ(job.usedMedia, "B500,B501");
    EXPECT_EQ(job.userName, "admin");
    EXPECT_EQ(job.sendCount, 2);
    EXPECT_EQ(job.sizeOfBackup, 90);
    EXPECT_EQ(job.disabled, 4) << "a complete level-1 job is full";
    // The start falls on 28 May 2026, and copy 20's own 30 days lead to 27 June; the 60 days of
    // copy 10 would have given 27 July.
    EXPECT_EQ(job.retentionEndTime, localTime(2026, 6, 27)) << localText(job.retentionEndTime);
    EXPECT_EQ(ret.totalSizeOnMedia, 80);
    EXPECT_EQ(ret.copyName, "second");
    EXPECT_EQ(ret.primaryCopyId, 10);

    // The same answer without the filter shows that client 902 narrowed nothing.
    args.clientIds.clear();
    GetERJobsByAGCRet_t again;
    ASSERT_EQ(list(again), 0);
    EXPECT_EQ(keys(again.jobs), "2:200");
}

TEST_F(ERJobListByCopy, EachRowFollowsTheFullJobCheckAndSizeRules) {
    // Five days back from this fixed clock put the start of the check window at local midnight of
    // 28 March.
    zk::seams::setWallClock([] { return localTime(2026, 4, 2, 10); });
    sql("UPDATE archGroupCopy SET archCheckValidPeriodType = 1, archCheckValidPeriod = 5 WHERE id = 20");
    const long long windowStart = localTime(2026, 3, 28);
    row(1, 100, 1);
    // Complete like job 1, but level 1024 does not count as full here, so bit 4 stays off.
    row(2, 100, 1024);
    // A waiting job keeps its check status in this list, whereas getJobListByAGC clears it for
    // state 101.
    row(3, 101, 1)[col::o_archCheckStatus] = 3LL;
    row(4, 100, 2, 1)[col::o_sizeOnMedia] = 0LL;  // out of play, nothing on media: its state stays
    for (const auto& [status, end] : {std::pair{4LL, windowStart - 1}, std::pair{5LL, windowStart - 1},
                                      std::pair{5LL, windowStart}}) {
        // The ids come out as 9, 10 and 11: 5 + 4, 5 + 5, and 5 + 5 + 1 for the check that ended
        // exactly at the window's start. Before the window both status 4 and status 5 turn into 1;
        // at its start 5 is kept.
        auto& checked = row(5 + status + (end == windowStart), 100, 2);
        checked[col::o_archCheckStatus] = status;
        checked[col::o_archCheckEndTime] = end;
    }
    StoodInView view("archViewDRJobsByCopy", rows);
    GetERJobsByAGCRet_t ret;
    ASSERT_EQ(list(ret), 0);
    std::string seen;
    for (const ERJobInfoEl_t& job : ret.jobs)
        seen += std::to_string(job.jobKey.jobId) + ":" + std::to_string(job.status) + "/" +
                std::to_string(job.disabled) + "/" + std::to_string(job.archCheckStatus) + " ";
    EXPECT_EQ(seen, "1:100/4/0 2:100/0/0 3:101/0/3 4:100/1/0 9:100/0/1 10:100/0/1 11:100/0/5 ");
    // Seven rows are listed, but job 4 has nothing on media, which leaves six times 6 bytes.
    EXPECT_EQ(ret.totalSizeOnMedia, 6 * 6);
    EXPECT_EQ(ret.sizeToCopy, 10 - 6) << "only the waiting job in play";

    GetERJobsByAGCRet_t primary;
    // The same rows listed for the primary copy: job 3 is still in state 101 but adds nothing to
    // copy.
    ASSERT_EQ(list(primary, 10), 0);
    EXPECT_EQ(primary.sizeToCopy, 0);
}

TEST_F(ERJobListByCopy, TheRetentionEndIsALocalMidnightRaisedToThePinnedEnd) {
    struct Case {
        const char* name;
        long long start, days, pinned, expected;
    };
    const long long start = localTime(2026, 3, 10, 15, 20);
    // Days are counted on the calendar: 10 March plus 30 is midnight of 9 April, although one day
    // in between has only 23 hours. A pinned end replaces the computed one only when it is later,
    // and -1 from either side outranks any date.
    const Case cases[] = {
        {"30 days, across the summer time change", start, 30, 0, localTime(2026, 4, 9)},
        {"a later pinned end wins", start, 30, localTime(2026, 5, 1), localTime(2026, 5, 1)},
        {"an earlier pinned end does not", start, 30, localTime(2026, 4, 1), localTime(2026, 4, 9)},
        {"0 days: the start's own day", start, 0, 0, localTime(2026, 3, 10)},
        {"into the next year", localTime(2026, 12, 20, 8), 15, 0, localTime(2027, 1, 4)},
        {"kept for good by days", start, -1, localTime(2026, 5, 1), -1},
        {"kept for good by pin", start, 30, -1, -1},
    };
    for (const Case& c : cases) {
        // Without this the first case's row would stay in front, and front() below would keep
        // reading it.
        rows.clear();
        auto& r = row(1, 100, 2);
        r[col::o_startTime] = c.start;
        r[col::o_retentionDays] = c.days;
        r[col::o_pinJobEndTime] = c.pinned;
        StoodInView view("archViewDRJobsByCopy", rows);
        GetERJobsByAGCRet_t ret;
        ASSERT_EQ(list(ret), 0) << c.name;
        EXPECT_EQ(ret.jobs.front().retentionEndTime, c.expected)
            << c.name << ": " << localText(ret.jobs.front().retentionEndTime);
    }
}

TEST_F(ERJobListByCopy, SideListsAreReadAlsoWithoutJobsAndStopAtAFailure) {
    StoodInView view("archViewDRJobsByCopy", rows);  // no rows
    GetERJobsByAGCRet_t ret;
    // The three lists are filled from the fixture's tables, since only the job view is stood in
    // for.
    ASSERT_EQ(list(ret, 10, true), 0);
    EXPECT_TRUE(ret.jobs.empty());
    EXPECT_EQ(keys(ret.destCopies), "2:100");
    EXPECT_EQ(ret.media.size(), 2u);
    EXPECT_EQ(ret.archChecks.size(), 2u);

    // This cursor is the first of the three side lists, so its failure must leave the other two
    // unread as well.
    zk::db::faults::injectNext(Point::Call, 2001, "archCopyByToBeCopiedJob");
    GetERJobsByAGCRet_t failed;
    EXPECT_EQ(list(failed, 10, true), 2001);
    EXPECT_TRUE(failed.destCopies.empty() && failed.media.empty() && failed.archChecks.empty());
    EXPECT_TRUE(log.contains("Error in cursor ArchCopyByToBeCopiedJob for copy [10], error"));

    GetERJobsByAGCRet_t noCopy;
    EXPECT_EQ(list(noCopy, 99), 1);
}

}  // namespace
