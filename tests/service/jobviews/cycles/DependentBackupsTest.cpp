// The jobs that go with a backup, the list pruning walks: the job's cycle
// narrowed by its application type and backup level.
#include <map>

#include "platform/db/DBFaults.h"
#include "tests/service/jobviews/cycles/CycleFixture.h"
#include "tests/support/ProcedureStandIn.h"

namespace jobviews_test {
namespace {

using zk::db::faults::Point;
using Jobs = std::vector<int64_t>;

class DependentBackups : public CycleTest {
protected:
    int dependents(uint64_t jobId, GetFullCycleByJobRet_t& cycle, uint64_t cycleType = 0) {
        GetFullCycleByJobArgs_t a = args(jobId, 0, cycleType);
        return hx.getDependentBackups(&a, &cycle);
    }
};

// Asked for job 2 of the cycle 1, 2, 5, 3 (job 5 started with job 2), at each
// level of job 2, from the full cycle and from the retained jobs alike.
TEST_F(DependentBackups, NarrowTheCycleByApplicationTypeAndLevel) {
    const Jobs whole = {1, 2, 5, 3}, tail = {2, 5, 3}, alone = {2}, laterDependents = {2, 3};
    constexpr int kOther = 64;
    struct Group {
        const char* name;
        std::vector<int> appTypes;
        std::map<int, Jobs> byLevel;  // levels 2, 4, 512 and another
    };
    const Group groups[] = {
        {"tail kept, no whole cycle",
         {2, 3, 5, 22, 23, 27, 31, 37, 61, 62, 79, 80, 103, 128},
         {{2, tail}, {4, tail}, {512, alone}, {kOther, tail}}},
        {"tail kept, whole cycle for other levels",
         {9, 15, 53, 65, 71, 75, 76, 106},
         {{2, tail}, {4, tail}, {512, alone}, {kOther, whole}}},
        {"types not named", {0, 1, 13, 129, 200}, {{2, alone}, {4, alone}, {512, alone}, {kOther, whole}}},
        {"job alone", {58, 66, 67, 68, 73, 83, 89, 90}, {{2, alone}, {4, alone}, {512, alone}, {kOther, alone}}},
        {"kept cycle, the job not last", {45, 56, 57, 82}, {{2, alone}, {4, alone}, {512, alone}, {kOther, alone}}},
        // The job, then the dependents that started after it: job 5 started with
        // job 2, and job 2 is not listed twice.
        {"dependents", {4, 16, 70, 81},
         {{2, laterDependents}, {4, laterDependents}, {512, laterDependents}, {kOther, laterDependents}}},
    };
    archiveFile(20, 2, 34);
    for (const Group& g : groups)
        for (int type : g.appTypes) {
            appType(type);
            for (const auto& [lvl, expected] : g.byLevel) {
                level(2, lvl);
                for (uint64_t cycleType : {0, 10}) {
                    SCOPED_TRACE(std::string(g.name) + ": type " + std::to_string(type) + " level " +
                                 std::to_string(lvl) + " cycle type " + std::to_string(cycleType));
                    GetFullCycleByJobRet_t cycle;
                    ASSERT_EQ(dependents(2, cycle, cycleType), 0);
                    EXPECT_EQ(jobIds(cycle), expected);
                    EXPECT_EQ(cycle.appTypeId, static_cast<uint64_t>(type));
                }
            }
        }
}

// The dependents are the job's own subclient's, read from the job of its own
// deployment, and with a copy only those with an archive file on it; they come
// earliest first, by job id among those that started together (job 8 with 3).
TEST_F(DependentBackups, DependentsKeepToTheSubclientDeploymentAndCopy) {
    appType(81);
    sql("INSERT INTO JMBkpStats (jobId, quadrelId, appId, appType, bkpLevel, opType, servStartDate, servEndDate,"
        " status) VALUES (7, 2, 501, 81, 2, 4, 320, 330, 1), (2, 3, 501, 81, 1, 4, 50, 60, 1),"
        " (8, 2, 500, 81, 2, 4, 300, 340, 1), (9, 2, 500, 81, 2, 4, 310, 340, 1)");
    archiveFile(40, 2, 1);
    archiveFile(41, 3, 1);
    archiveFile(41, 3, 1, 3);  // the same id in deployment 3
    sql("INSERT INTO archFileCopy (archFileId, quadrelId, archCopyId) VALUES (40, 2, 102), (40, 2, 103),"
        " (41, 2, 103), (41, 3, 102)");
    const struct {
        uint64_t copyId;
        Jobs expected;
    } cases[] = {{0, {2, 3, 8, 9}}, {102, {2}}, {103, {2, 3}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.copyId);
        GetFullCycleByJobArgs_t a = args(2, c.copyId);
        GetFullCycleByJobRet_t cycle;
        ASSERT_EQ(hx.getDependentBackups(&a, &cycle), 0);
        EXPECT_EQ(jobIds(cycle), c.expected) << "copy " << c.copyId;
        EXPECT_EQ(cycle.jobs.back().flags, 0);  // cycle 1 is not the last
    }
    // A dependent of the last cycle comes with its facts and its flag, and is not disabled.
    GetFullCycleByJobArgs_t last = args(4);
    GetFullCycleByJobRet_t lastCycle;
    ASSERT_EQ(hx.getDependentBackups(&last, &lastCycle), 0);
    ASSERT_EQ(jobIds(lastCycle), (Jobs{4, 6}));
    EXPECT_EQ(facts(lastCycle.jobs.back()), (std::vector<int64_t>{6, 2, 4, 2, 0, 500, 550, 10, 5, 1, 0, 2}));
}

// Without a full before the job, the cycle starts at the subclient's own first
// job: subclient 501's backup (job 7, started at 320) does not start it.
TEST_F(DependentBackups, WithoutAFullTheCycleStartsAtTheSubclientsOwnFirstJob) {
    appType(81);
    level(1, 2);
    sql("INSERT INTO JMBkpStats (jobId, quadrelId, appId, appType, bkpLevel, servStartDate) VALUES"
        " (7, 2, 501, 81, 2, 320)");
    GetFullCycleByJobRet_t cycle;
    ASSERT_EQ(dependents(2, cycle), 0);
    EXPECT_EQ(jobIds(cycle), (Jobs{2, 3}));
}

TEST_F(DependentBackups, KeptCycleTypesKeepItWhenTheJobEndsItWithItsFile) {
    struct File {
        int jobId, fileType, quadrelId;
    };
    struct Case {
        const char* name;
        std::vector<File> files;
        int jobId;
        Jobs expected;
    };
    const Case cases[] = {
        {"the last job with a file of type 34", {{3, 34, 2}, {5, 34, 2}}, 3, {1, 2, 5, 3}},
        {"the last job with files of other types", {{3, 33, 2}, {5, 33, 2}}, 3, {3}},
        {"the last job without files", {}, 3, {3}},
        {"a job before the last", {{3, 34, 2}, {5, 34, 2}}, 5, {5}},
        {"the file of type 34 is another job's", {{5, 34, 2}}, 3, {3}},
        {"the file of type 34 is job 3's of deployment 3", {{3, 34, 3}}, 3, {3}},
    };
    appType(45);
    int fileId = 30;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sql("DELETE FROM archFile");
        for (const File& f : c.files) archiveFile(++fileId, f.jobId, f.fileType, f.quadrelId);
        GetFullCycleByJobRet_t cycle;
        ASSERT_EQ(dependents(c.jobId, cycle), 0);
        EXPECT_EQ(jobIds(cycle), c.expected);
    }
}

// The last-full-cycle flag of a job taken alone stays only when the job ends
// its cycle; the other rules leave it as read.
TEST_F(DependentBackups, TheLastCycleFlagOfAJobAloneFollowsItsPlace) {
    struct Case {
        int appType;
        int jobId;
        Jobs expected;
        bool lastFullCycle;
    };
    const Case cases[] = {
        {58, 6, {6}, true},     {58, 4, {4}, false},    {45, 4, {4}, false},
        {13, 4, {4, 6}, true},  {81, 4, {4, 6}, true},  {2, 4, {4, 6}, true},  // job 4 is a full
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("type " + std::to_string(c.appType) + " job " + std::to_string(c.jobId));
        appType(c.appType);
        GetFullCycleByJobRet_t cycle;
        ASSERT_EQ(dependents(c.jobId, cycle), 0);
        EXPECT_EQ(jobIds(cycle), c.expected);
        EXPECT_EQ(cycle.lastFullCycle, c.lastFullCycle);
    }
}

// Job 3 ends a cycle of two (stand-in rows): counting its archive files fails
// once the table is gone; a cycle of the job alone is not counted at all.
TEST_F(DependentBackups, AFailedArchiveFileCountKeepsTheWholeCycle) {
    const zk::test::ProcedureStandIn full("archFullCycleByJob", &standInCycle<false>);
    sql("ALTER TABLE archFile RENAME TO archFileGone");
    standInRows = {{3, 45, 300, 0}};
    GetFullCycleByJobRet_t single;
    EXPECT_EQ(dependents(3, single), 0);
    EXPECT_EQ(jobIds(single), Jobs{3});

    standInRows = {{1, 45, 100, 0}, {3, 45, 300, 0}};
    GetFullCycleByJobRet_t cycle;
    EXPECT_EQ(dependents(3, cycle), -1);
    EXPECT_EQ(jobIds(cycle), (Jobs{1, 3}));
    EXPECT_TRUE(log.contains("Error getting number of archive files for job [3] quadrelId [2] fileType [34]: "));
}

TEST_F(DependentBackups, FailuresOfTheCycleAndOfTheDependentsAreReturned) {
    struct Case {
        const char* name;
        int appType;
        uint64_t jobId;
        uint64_t cycleType;
        const char* failingProcedure;  // null: none
        int result;
        Jobs jobs;
        const char* line;
    };
    const Case cases[] = {
        {"a job not found", 13, 99, 0, nullptr, -1, {},
         "ArMgrHX::getFullCycleByJob(): jobId [99] quadrelId [2] copyId [0] is not found. Something is wrong."},
        {"a retained job not found", 13, 99, 10, nullptr, -1, {},
         "ArMgrHX::getDependentCycleByJob(): jobId [99] quadrelId [2] copyId [0] is not found."},
        {"a failed cycle", 13, 2, 0, "archFullCycleByJob", 1025, {},
         "ArMgrHX::getFullCycleByJob(): Error retrieving full cycle with jobId [2] quadrelId [2] copyId [0]: "},
        {"failed dependents", 81, 2, 0, "SqlFindDependentJobs", 1025, {2},
         "ArMgrHX::getDependentBackups(): Error retrieving dependent SQL backup jobs with jobId [2] quadrelId [2]: "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        log.clear();
        appType(c.appType);
        if (c.failingProcedure) zk::db::faults::injectNext(Point::Call, 1025, c.failingProcedure);
        GetFullCycleByJobRet_t cycle;
        EXPECT_EQ(dependents(c.jobId, cycle, c.cycleType), c.result);
        EXPECT_EQ(jobIds(cycle), c.jobs);
        EXPECT_TRUE(log.contains(c.line));
    }
}

}  // namespace
}  // namespace jobviews_test
