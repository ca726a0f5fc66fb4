// A job's bytes per copy and drive pool: sums over the archive-file copies of
// its valid archive files.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <tuple>

#include "frame/ArchiveManagerHX.h"
#include "platform/db/DBFaults.h"
#include "platform/log/LogCapture.h"
#include "service/jobviews/AuxCopyInfoRecords.h"
#include "tests/support/TestCatalog.h"

namespace {

using zk::db::faults::Point;

// Job 100 of deployment 2: valid archive files 1 to 3, invalid 4; job 100 of
// deployment 5 and job 101 have one file each, and deployment 5's copy of its
// file 1 is no copy of deployment 2's. Copy 10 of policy 1, copy 20 of policy 7.
class JobCopySize : public zk::test::CatalogTest {
protected:
    // Files 1 to 3 are the ones that should count. The rows to be left out carry large sizes, from
    // 1000 to 30000, so letting in any of them visibly changes a sum.
    void SetUp() override {
        ASSERT_EQ(catalog.exec(
                      "INSERT INTO archGroupCopy (id, archGroupId, copy, name) VALUES (10, 1, 1, 'a'), (20, 7, 2, 'b');"
                      "INSERT INTO archFile (id, quadrelId, archGroupId, jobId, isValid, name) VALUES"
                      " (1, 2, 1, 100, 1, 'f1'), (2, 2, 1, 100, 1, 'f2'), (3, 2, 1, 100, 1, 'f3'),"
                      " (4, 2, 1, 100, 0, 'f4'), (5, 5, 1, 100, 1, 'f5'), (6, 2, 1, 101, 1, 'f6');"
                      "INSERT INTO archFileCopy (archFileId, quadrelId, archCopyId, drivePoolId, isValid, physicalSize,"
                      " logicalSize) VALUES (1, 2, 10, 3, 1, 100, 200), (2, 2, 10, 4, 0, 5, 6), (3, 2, 10, 3, 1, 1, 2),"
                      " (1, 2, 20, 8, 1, 50, 60), (4, 2, 10, 3, 1, 1000, 1000), (5, 5, 10, 3, 1, 7000, 7000),"
                      " (6, 2, 10, 3, 1, 9000, 9000), (1, 5, 10, 3, 1, 30000, 30000)"),
                  0);
    }
    // Sorts a copy of the rows by copy and then drive pool, so the tests do not depend on the
    // order of the answer. Each row prints as pool:copy:policy:physical:logical with a space after
    // it, the last one included.
    std::string sizes(const GetJobCopySizePerDrivePoolRet_t& ret) const {
        auto els = ret.sizes;
        std::sort(els.begin(), els.end(), [](const auto& a, const auto& b) {
            return std::tie(a.copyId, a.drivePoolId) < std::tie(b.copyId, b.drivePoolId);
        });
        std::string text;
        for (const auto& el : els)
            text += std::to_string(el.drivePoolId) + ":" + std::to_string(el.copyId) + ":" +
                    std::to_string(el.archGroupId) + ":" + std::to_string(el.physicalSize) + ":" +
                    std::to_string(el.logicalSize) + " ";
        return text;
    }

    zk::log::Capture log;
    ArchiveManagerHX hx{nullptr};
};

// Pool 3 of copy 10 adds files 1 and 3: 100 + 1 = 101 physical and 200 + 2 = 202 logical. File 2
// stands alone in pool 4. The row of copy 20 shows policy 7, which is the copy's policy, although
// the file belongs to policy 1.
TEST_F(JobCopySize, SumsTheJobsArchiveFileCopiesPerCopyAndDrivePool) {
    GetJobCopySizePerDrivePoolArgs_t args;
    args.quadrelId = 2;
    args.jobId = 100;
    GetJobCopySizePerDrivePoolRet_t ret;
    ASSERT_EQ(hx.getJobCopySizePerDrivePool(&args, &ret), 0);
    EXPECT_EQ(sizes(ret), "3:10:1:101:202 4:10:1:5:6 8:20:7:50:60 ")
        << "an invalid archive-file copy counts; an invalid archive file does not";

    GetJobCopySizePerDrivePoolRet_t none;
    // The second id is 4294967396, whose low 32 bits are 100. Cut to 32 bits it would find the
    // sums of job 100.
    for (const int64_t jobId : {int64_t{102}, (int64_t{1} << 32) | 100}) {  // too wide: never job 100's
        args.jobId = jobId;
        ASSERT_EQ(hx.getJobCopySizePerDrivePool(&args, &none), 0);
        EXPECT_TRUE(none.sizes.empty()) << jobId;
    }
}

// A caller must look at the status before using the sizes, since a failure part way leaves an
// incomplete list, not an empty one.
TEST_F(JobCopySize, AFailedFetchIsAnsweredWithItsCodeAndKeepsTheRowsBefore) {
    GetJobCopySizePerDrivePoolArgs_t args;
    args.quadrelId = 2;
    args.jobId = 100;
    GetJobCopySizePerDrivePoolRet_t ret;
    // Lets one fetch through and fails the next, so one of the three rows has arrived by then. The
    // test checks only how many, not which.
    zk::db::faults::injectAfter(Point::Fetch, 1, 1025);
    EXPECT_EQ(hx.getJobCopySizePerDrivePool(&args, &ret), 1025);
    EXPECT_EQ(ret.sizes.size(), 1u);
    EXPECT_EQ(log.lines().size(), 1u);
}

}  // namespace
