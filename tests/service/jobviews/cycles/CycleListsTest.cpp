// A job's full cycle and the jobs retained with it: the rows in order with the
// job's own facts, the job missing from the rows, a failed fetch and ids wider
// than the catalogue's columns.
#include <functional>

#include "frame/ArchiveManagerHX.h"
#include "platform/db/DBFaults.h"
#include "tests/service/jobviews/cycles/CycleFixture.h"
#include "tests/support/ProcedureStandIn.h"

namespace jobviews_test {
namespace {

using zk::db::faults::Point;

// The two cycle reads, by the job's id and copy.
struct Read {
    const char* name;
    const char* procedure;
    std::function<int(ArchiveManagerHX&, uint64_t jobId, uint64_t copyId, GetFullCycleByJobRet_t&)> run;
};

const Read kReads[] = {
    {"full cycle", "archFullCycleByJob",
     [](ArchiveManagerHX& hx, uint64_t jobId, uint64_t copyId, GetFullCycleByJobRet_t& c) {
         return hx.getFullCycleByJob(static_cast<int>(jobId), 2, static_cast<int>(copyId), &c);
     }},
    {"retained jobs", "GetDependentJobsToRetain",
     [](ArchiveManagerHX& hx, uint64_t jobId, uint64_t copyId, GetFullCycleByJobRet_t& c) {
         GetFullCycleByJobArgs_t a;
         a.jobId = jobId;
         a.copyId = copyId;
         a.cycleType = 10;  // not read here
         return hx.getDependentCycleByJob(&a, &c);
     }},
};

class CycleLists : public CycleTest {};

TEST_F(CycleLists, ListTheCycleEarliestFirstWithTheJobsFacts) {
    struct Case {
        int jobId;
        std::vector<int64_t> jobs;
        bool lastFullCycle;
    };
    const Case cases[] = {
        {2, {1, 2, 5, 3}, false}, {1, {1, 2, 5, 3}, false}, {6, {4, 6}, true}, {4, {4, 6}, true}};
    appType(81);
    // Job 2 of deployment 3 is another subclient's incremental.
    sql("INSERT INTO JMBkpStats (jobId, quadrelId, appId, appType, bkpLevel, servStartDate)"
        " VALUES (2, 3, 501, 81, 2, 250)");
    for (const Read& read : kReads)
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(read.name) + " of job " + std::to_string(c.jobId));
            GetFullCycleByJobRet_t cycle;
            ASSERT_EQ(read.run(hx, c.jobId, 0, cycle), 0);
            EXPECT_EQ(jobIds(cycle), c.jobs);
            EXPECT_EQ(cycle.appId, 500u);
            EXPECT_EQ(cycle.appTypeId, 81u);
            EXPECT_EQ(cycle.lastFullCycle, c.lastFullCycle);
        }
    for (const Read& read : kReads) {
        SCOPED_TRACE(read.name);
        GetFullCycleByJobRet_t cycle;
        ASSERT_EQ(read.run(hx, 2, 0, cycle), 0);
        EXPECT_EQ(facts(*std::next(cycle.jobs.begin())),
                  (std::vector<int64_t>{2, 2, 4, 2, 64, 200, 250, 30, 20, 3, 0, 0}));
    }
}

// The cycle keeps to the subclient's own fulls and jobs: subclient 501's full
// of deployment 2 (job 7, started at 250) neither ends nor starts one, also
// when subclient 500 has no full before the job (job 1 an incremental). On a
// copy, a job counts by its own deployment's archive files: job 6's file on
// copy 104 is deployment 3's. Each row of the last cycle carries flag 2.
TEST_F(CycleLists, TheCycleKeepsToTheSubclientsOwnFullsJobsAndFiles) {
    sql("INSERT INTO JMBkpStats (jobId, quadrelId, appId, appType, bkpLevel, servStartDate) VALUES"
        " (7, 2, 501, 13, 1, 250)");
    archiveFile(40, 4, 1);
    archiveFile(60, 6, 1, 3);
    sql("INSERT INTO archFileCopy (archFileId, quadrelId, archCopyId) VALUES (40, 2, 104), (60, 3, 104)");
    struct Case {
        const char* name;
        int jobId;
        uint64_t copyId;
        std::vector<int64_t> jobs;
        std::vector<int64_t> flags;
    };
    const Case cases[] = {
        {"a job after another subclient's full", 3, 0, {1, 2, 5, 3}, {0, 0, 0, 0}},
        {"the last cycle", 6, 0, {4, 6}, {2, 2}},
        {"the last cycle on copy 104", 4, 104, {4}, {2}},
    };
    for (const Read& read : kReads)
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(read.name) + ": " + c.name);
            GetFullCycleByJobRet_t cycle;
            ASSERT_EQ(read.run(hx, c.jobId, c.copyId, cycle), 0);
            EXPECT_EQ(jobIds(cycle), c.jobs);
            std::vector<int64_t> flags;
            for (const auto& el : cycle.jobs) flags.push_back(el.flags);
            EXPECT_EQ(flags, c.flags);
        }
    level(1, 2);
    for (const Read& read : kReads) {
        SCOPED_TRACE(std::string(read.name) + ": no full before the job");
        GetFullCycleByJobRet_t cycle;
        ASSERT_EQ(read.run(hx, 3, 0, cycle), 0);
        EXPECT_EQ(jobIds(cycle), (std::vector<int64_t>{1, 2, 5, 3}));
    }
}

TEST_F(CycleLists, OnlyTheRetainedJobsCarryTheirRetentionEnd) {
    // The latest hold of the job on the asked copy; none on another copy or copy 0.
    // On copy 104 only jobs 2 and 3 have their archive files (file 1 of deployment 3 is another file), in
    // both reads.
    struct Case {
        const Read& read;
        uint64_t copyId;
        std::vector<int64_t> ends;
    };
    const Case cases[] = {{kReads[1], 102, {0, 3000, 0, 0}}, {kReads[1], 103, {0, 0, 0, 9000}},
                          {kReads[1], 0, {0, 0, 0, 0}},      {kReads[0], 0, {0, 0, 0, 0}},
                          {kReads[1], 104, {0, 0}},          {kReads[0], 104, {0, 0}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.read.name) + " on copy " + std::to_string(c.copyId));
        if (c.copyId == 102) {
            // The full cycle on a copy keeps the jobs with an archive file there.
            for (int job : {1, 2, 5, 3}) archiveFile(job, job, 1);
            sql("INSERT INTO archFileCopy (archFileId, quadrelId, archCopyId) VALUES (1, 2, 102), (2, 2, 102),"
                " (5, 2, 102), (3, 2, 102), (3, 2, 103), (1, 2, 103), (2, 2, 103), (5, 2, 103), (2, 2, 104),"
                " (3, 2, 104), (1, 3, 104)");
            // Job 2 of deployment 3 holds longer on copy 102; that is not this job's hold.
            sql("INSERT INTO JMJobDataStats (jobId, quadrelId, archGrpId, archGrpCopyId, dataType,"
                " manualRetentionEndTime) VALUES (2, 3, 1, 102, 1, 5000)");
        }
        GetFullCycleByJobRet_t cycle;
        ASSERT_EQ(c.read.run(hx, 2, c.copyId, cycle), 0);
        std::vector<int64_t> ends;
        for (const auto& el : cycle.jobs) ends.push_back(el.retentionEndTime);
        EXPECT_EQ(ends, c.ends);
    }
}

TEST_F(CycleLists, AJobMissingFromTheRowsKeepsTheRowsAndTheCallersFacts) {
    standInRows = {{8, 81, 100, 2}, {9, 81, 200, 2}};
    const std::string lines[] = {
        "ArMgrHX::getFullCycleByJob(): jobId [2] quadrelId [2] copyId [0] is not found. Something is wrong.",
        "ArMgrHX::getDependentCycleByJob(): jobId [2] quadrelId [2] copyId [0] is not found. Something is wrong."};
    const zk::test::ProcedureStandIn full("archFullCycleByJob", &standInCycle<false>);
    const zk::test::ProcedureStandIn retained("GetDependentJobsToRetain", &standInCycle<true>);
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(kReads[i].name);
        log.clear();
        GetFullCycleByJobRet_t cycle;
        cycle.appId = 77;
        cycle.appTypeId = 88;
        cycle.lastFullCycle = false;
        EXPECT_EQ(kReads[i].run(hx, 2, 0, cycle), -1);
        EXPECT_EQ(jobIds(cycle), (std::vector<int64_t>{8, 9}));
        EXPECT_EQ(cycle.appId, 77u);
        EXPECT_EQ(cycle.appTypeId, 88u);
        EXPECT_FALSE(cycle.lastFullCycle);
        EXPECT_TRUE(log.contains(lines[i]));
    }
}

// Only bit 2 of the job's own row marks its cycle as the last.
TEST_F(CycleLists, Bit2OfTheJobsRowMarksTheLastCycle) {
    const zk::test::ProcedureStandIn full("archFullCycleByJob", &standInCycle<false>);
    const zk::test::ProcedureStandIn retained("GetDependentJobsToRetain", &standInCycle<true>);
    struct Case {
        int flags;
        bool lastFullCycle;
    };
    for (const Read& read : kReads)
        for (const Case& c : {Case{0x1, false}, Case{0x2, true}}) {
            SCOPED_TRACE(std::string(read.name) + " flags " + std::to_string(c.flags));
            standInRows = {{2, 81, 100, c.flags}};
            GetFullCycleByJobRet_t cycle;
            ASSERT_EQ(read.run(hx, 2, 0, cycle), 0);
            EXPECT_EQ(cycle.lastFullCycle, c.lastFullCycle);
        }
}

TEST_F(CycleLists, AFailedFetchIsAnsweredWithItsCodeAndKeepsTheRowsBefore) {
    const std::string lines[] = {
        "ArMgrHX::getFullCycleByJob(): Error retrieving full cycle with jobId [2] quadrelId [2] copyId [0]: ",
        "ArMgrHX::getDependentCycleByJob(): Error retrieving dependant jobs for  jobId [2] quadrelId [2] copyId [0]: "};
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(kReads[i].name);
        log.clear();
        zk::db::faults::injectAfter(Point::Fetch, 1, 1025);
        GetFullCycleByJobRet_t cycle;
        EXPECT_EQ(kReads[i].run(hx, 2, 0, cycle), 1025);
        EXPECT_EQ(jobIds(cycle), (std::vector<int64_t>{1}));
        EXPECT_EQ(cycle.appId, 0u) << "the job's row never came";
        EXPECT_TRUE(log.contains(lines[i]));
    }
}

// The procedures take 32-bit ids: a wider id names no job, never the job of its low half.
TEST_F(CycleLists, AnIdWiderThanItsColumnNamesNoJob) {
    const uint64_t wide = (uint64_t{1} << 32) + 2;
    struct Case {
        const char* name;
        GetFullCycleByJobArgs_t args;
        std::function<int(ArchiveManagerHX&, GetFullCycleByJobArgs_t*, GetFullCycleByJobRet_t*)> run;
        const char* line;
    };
    GetFullCycleByJobArgs_t wideCopy = args(2, wide);
    GetFullCycleByJobArgs_t wideDeployment = args(2);
    wideDeployment.quadrelId = wide;
    const Case cases[] = {
        {"retained jobs", args(wide, 0, 10), &ArchiveManagerHX::getDependentCycleByJob,
         "ArMgrHX::getDependentCycleByJob(): jobId [4294967298] quadrelId [2] copyId [0] is not found."},
        {"dependent backups", args(wide), &ArchiveManagerHX::getDependentBackups,
         "ArMgrHX::getDependentBackups(): jobId [4294967298] quadrelId [2] copyId [0] is not found."},
        {"dependent backups of a wide copy", wideCopy, &ArchiveManagerHX::getDependentBackups,
         "ArMgrHX::getDependentBackups(): jobId [2] quadrelId [2] copyId [4294967298] is not found."},
        {"dependent backups of a wide deployment", wideDeployment, &ArchiveManagerHX::getDependentBackups,
         "ArMgrHX::getDependentBackups(): jobId [2] quadrelId [4294967298] copyId [0] is not found."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GetFullCycleByJobArgs_t a = c.args;
        GetFullCycleByJobRet_t cycle;
        EXPECT_EQ(c.run(hx, &a, &cycle), -1);
        EXPECT_TRUE(cycle.jobs.empty());
        EXPECT_TRUE(log.contains(c.line));
    }
}

}  // namespace
}  // namespace jobviews_test
