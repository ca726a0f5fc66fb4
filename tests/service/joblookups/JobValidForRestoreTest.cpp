// Whether a job still has data a restore can read: a copied, enabled data row
// of the job on the copy, or on any copy.
#include "platform/db/DBFaults.h"
#include "tests/service/joblookups/JobFixture.h"

namespace jobtest {
namespace {

using JobValidForRestoreTest = JobLookupsTest;

TEST_F(JobValidForRestoreTest, WithCopiedEnabledDataOnTheCopy) {
    // Job 12's data on copy 102 is disabled for restore (bit 0x100).
    sql("INSERT INTO JMJobDataStats (jobId, quadrelId, archGrpId, archGrpCopyId, status, disabled) VALUES"
        " (12, 2, 10, 102, 100, 256), (16, 2, 10, 103, 100, 2)");
    struct Case {
        int jobId, quadrelId, copyId;
        bool includeDisabled, valid;
    };
    const Case cases[] = {
        {10, 2, 101, false, true},  {10, 2, 0, false, true},    {10, 2, 102, false, false},
        {17, 2, 101, false, false},  // still to be copied
        {18, 2, 0, false, false},    // only in another deployment
        {18, 3, 0, false, true},     {12, 2, 102, false, false}, {12, 2, 102, true, true},
        {16, 2, 103, false, true},   // a disabled bit that a restore does not mind
        {99, 2, 0, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.jobId << "/" << c.quadrelId << " copy " << c.copyId);
        bool valid = !c.valid;
        EXPECT_EQ(hx.isJobValidForRestore(c.jobId, c.quadrelId, c.copyId, valid, c.includeDisabled), 0);
        EXPECT_EQ(valid, c.valid);
    }
    zk::db::faults::injectNext(zk::db::faults::Point::Fetch, 2601);
    bool valid = false;
    EXPECT_EQ(hx.isJobValidForRestore(99, 2, 0, valid, false), 2601);
    EXPECT_TRUE(valid) << "left true after a failed read";
}

}  // namespace
}  // namespace jobtest
