// The procedure archFullCycleByJob: the jobs of the full backup cycle that
// holds a job, earliest first.
#include <gtest/gtest.h>

#include <vector>

#include "Db/Proc/archFullCycleByJob.h"
#include "support/TestCatalog.h"

namespace {

// One seeded set of backup jobs serves both tests: one lists the job ids of a cycle for several
// starting jobs, the other reads the columns of a single row. As the cases show, a cycle runs from
// a full backup up to the next full of the same subclient, whichever of its jobs is asked about.
// Job ids repeat between deployments, so each call passes the job id together with quadrelId. A
// copy id of 0 leaves the cycle whole, and another value keeps the jobs with an archive file on
// that copy.
class FullCycleByJob : public zk::test::CatalogTest {
protected:
    void SetUp() override {
        // Subclient 500: F1 (job 1) I1 (2) I1' (3) | F2 (4) I2 (5); only job 2
        // has an archive file on copy 102. Subclient 600 begins with an
        // incremental (job 7) before its first full (job 8), then jobs 12 and
        // 11 start together. Subclient 700 has another deployment's job 1,
        // whose archive file is on copy 102.
        ASSERT_EQ(catalog.exec(R"(
            INSERT INTO JMBkpStats (jobId, quadrelId, appId, appType, bkpLevel, opType, servStartDate, servEndDate,
                                    totalUncompBytes, totalCompBytes, status) VALUES
                (1, 2, 500, 4, 1, 4, 100, 150, 1000, 500, 1), (2, 2, 500, 4, 2, 4, 200, 250, 10, 5, 1),
                (3, 2, 500, 4, 2, 4, 300, 350, 10, 5, 3), (4, 2, 500, 4, 1, 4, 400, 450, 1000, 500, 1),
                (5, 2, 500, 4, 2, 4, 500, 550, 10, 5, 1), (7, 2, 600, 4, 2, 4, 100, 150, 10, 5, 1),
                (8, 2, 600, 4, 1, 4, 200, 250, 10, 5, 1), (1, 3, 700, 4, 1, 4, 100, 150, 10, 5, 1),
                (12, 2, 600, 4, 2, 4, 300, 350, 10, 5, 1), (11, 2, 600, 4, 2, 4, 300, 350, 10, 5, 1);
            INSERT INTO archFile (id, quadrelId, appId, jobId) VALUES (21, 2, 500, 2), (31, 2, 500, 3), (11, 3, 700, 1);
            INSERT INTO archFileCopy (archFileId, quadrelId, archCopyId) VALUES (21, 2, 102), (31, 2, 101),
                (11, 3, 102);
        )"),
                  0);
    }

    // The state variable starts at 0 and must be the same one for every fetch of a listing. The
    // loop ends on any nonzero code, so the check for 100 tells a normal end from an error.
    std::vector<int> jobs(int jobId, int quadrelId, int copyId) {
        ArchFullCycleByJob proc(nullptr);
        proc.setIsolationType(4);
        proc.setValues(jobId, quadrelId, copyId);
        std::vector<int> out;
        int state = 0;
        int rc;
        while ((rc = getNextRow(&proc, &state, -1, 0)) == 0) out.push_back(proc.getDataPtr()->o_jobId);
        EXPECT_EQ(rc, 100) << proc.getErrorStr(rc);
        return out;
    }
};

TEST_F(FullCycleByJob, ListsTheCycleOfTheJobEarliestFirst) {
    struct Case {
        const char* what;
        int jobId, quadrelId, copyId;
        std::vector<int> jobs;
    };
    // Job 3 starts at 300, between the fulls at 100 and 400, so its cycle is 1, 2, 3. With copy
    // 102 only job 2 is left, since job 3's file 31 is on copy 101 and job 1 has no file. Jobs 11
    // and 12 both start at 300, so the id decides their order.
    const Case cases[] = {
        {"from an incremental", 3, 2, 0, {1, 2, 3}},
        {"from its full", 1, 2, 0, {1, 2, 3}},
        {"the latest cycle", 5, 2, 0, {4, 5}},
        {"before the first full", 7, 2, 0, {7}},
        {"jobs that started together, by id", 8, 2, 0, {8, 11, 12}},
        {"the jobs with files on the copy", 3, 2, 102, {2}},
        {"another deployment's job", 1, 3, 0, {1}},
        {"an unknown job", 6, 2, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(jobs(c.jobId, c.quadrelId, c.copyId), c.jobs);
    }
}

TEST_F(FullCycleByJob, RowsCarryTheJobStatistics) {
    ArchFullCycleByJob proc(nullptr);
    proc.setValues(1, 2, 0);
    int state = 0;
    // Rows come earliest first, so a single fetch gives job 1, the full that started at 100.
    ASSERT_EQ(getNextRow(&proc, &state, -1, 0), 0);
    const ArchFullCycleByJob_t& row = *proc.getDataPtr();
    EXPECT_EQ(row.o_quadrelId, 2);
    EXPECT_EQ(row.o_appId, 500);
    EXPECT_EQ(row.o_appTypeId, 4);
    EXPECT_EQ(row.o_opType, 4);
    EXPECT_EQ(row.o_backupLevel, 1);
    EXPECT_EQ(row.o_startDate, 100);
    EXPECT_EQ(row.o_endDate, 150);
    EXPECT_EQ(row.o_sizeOfApp, 1000);
    EXPECT_EQ(row.o_sizeOnMedia, 500);
    EXPECT_EQ(row.o_status, 1);
}

}  // namespace
