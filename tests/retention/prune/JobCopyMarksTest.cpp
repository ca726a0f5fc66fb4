// Bad and good marks of a job on a copy, and whether a job has valid archive
// files of a file type.
#include "platform/clients/ArMgrDBInterface.h"
#include "platform/db/DBFaults.h"
#include "tests/retention/prune/PruneFixture.h"

namespace retention::test {
namespace {

class JobCopyMarks : public PruneTest {
protected:
    AuxCopyPruneManager manager;
};

TEST_F(JobCopyMarks, GoodMarkClearsBadAndDisabledBitsOfBadRowsOnly) {
    jobOnCopy(10, 4, 64 | 1 | 4096);
    jobOnCopy(10, 5, 64);
    jobOnCopy(11, 4, 1);  // disallowed, not bad: stays
    jobOnCopy(12, 4, 64 | 1);     // another job's bad row on the copy: stays
    jobOnCopy(10, 4, 64 | 1, 3);  // job 10 of deployment 3: stays
    EXPECT_EQ(manager.markJobGoodOnCopy(10, 2, 4, nullptr), 0);
    EXPECT_EQ(disabled(10, 4), 4096);
    EXPECT_EQ(disabled(10, 5), 64);
    EXPECT_EQ(disabled(12, 4), 64 | 1);
    EXPECT_EQ(disabled(10, 4, 3), 64 | 1);
    EXPECT_EQ(manager.markJobGoodOnCopy(11, 2, 4, nullptr), 0);
    EXPECT_EQ(disabled(11, 4), 1);
}

TEST_F(JobCopyMarks, GoodMarkFailureIsReturnedAndUndone) {
    jobOnCopy(10, 4, 64);
    refuseChangesOf(10);
    EXPECT_NE(manager.markJobGoodOnCopy(10, 2, 4, nullptr), 0);
    EXPECT_FALSE(linesWith("Failed to mark jobId [10] quadrelId [2] copyId [4] good: ").empty());
    EXPECT_EQ(disabled(10, 4), 64);
    zk::db::faults::injectNext(zk::db::faults::Point::Start, 5);
    EXPECT_EQ(manager.markJobGoodOnCopy(10, 2, 4, nullptr), 2);
}

TEST_F(JobCopyMarks, BadAndDisallowMarksSetTheirBits) {
    jobOnCopy(10, 4);
    jobOnCopy(11, 4);
    jobOnCopy(10, 4, 0, 3);  // job 10 of deployment 3: stays
    EXPECT_EQ(manager.markJobBadOnCopy(10, 2, 4, nullptr, 0), 0);
    EXPECT_EQ(manager.disallowJobForCopy(11, 2, 4, nullptr, false, 1), 0);
    EXPECT_EQ(disabled(10, 4), 64);
    EXPECT_EQ(disabled(11, 4), 1);
    EXPECT_EQ(disabled(10, 4, 3), 0);
    EXPECT_EQ(manager.markJobBadOnCopy(12, 2, 4, nullptr, 0), 0);  // not on the copy: nothing to mark
    // What the bool and the int select is the interface's: they reach it as given.
    EXPECT_EQ(manager.disallowJobForCopy(11, 2, 4, nullptr, true, 7), 0);
    EXPECT_TRUE(zk::clients::lastDisallowArguments().flag);
    EXPECT_EQ(zk::clients::lastDisallowArguments().kind, 7);
    EXPECT_EQ(disabled(11, 4), 1);
}

TEST_F(JobCopyMarks, JobHasValidFileOfType) {
    // File 4 is job 10's valid file of type 4, but of deployment 3.
    sql("INSERT INTO archFile (id, quadrelId, jobId, fileType, isValid) VALUES (1, 2, 10, 1, 1), (2, 2, 10, 2, 0), "
        "(3, 2, 11, 2, 1), (4, 3, 10, 4, 1)");
    struct Case {
        int job;
        int fileType;
        bool has;
    };
    for (const Case& c : {Case{10, 1, true}, Case{10, 2, false}, Case{11, 2, true}, Case{10, 3, false},
                          Case{10, 4, false}}) {
        int status = -1;
        EXPECT_EQ(manager.jobHasFileType(c.job, 2, c.fileType, status), c.has) << c.job << " " << c.fileType;
        EXPECT_EQ(status, 0);
    }
    zk::db::faults::injectNext(zk::db::faults::Point::Fetch, 7);
    int status = 0;
    EXPECT_FALSE(manager.jobHasFileType(10, 2, 1, status));
    EXPECT_EQ(status, 7);
    EXPECT_FALSE(linesWith("fetchCursor() failed: ").empty());
}

}  // namespace
}  // namespace retention::test
