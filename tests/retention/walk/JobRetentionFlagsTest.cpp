// A job's retention state on a copy: the tests that decide whether it counts as
// a full or may go, and the writers of its flags and of its aging record.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "platform/db/DBFaults.h"
#include "platform/db/DBtran.h"
#include "platform/log/LogCapture.h"
#include "retention/extended/AMJobRetentionFlags.h"
#include "tests/support/TestCatalog.h"

using zk::db::faults::injectNext;
using zk::db::faults::Point;

namespace {

// Checks AMJobRetentionFlags first in memory, then through the methods that write it to the
// catalogue. The in-memory test changes one property of a finished job at a time and asks each
// predicate again. The writer tests start from the rows SetUp inserts, call a writer with or
// without a caller's transaction, and read the tables back as one line of text. Faults injected at
// the start, the statement or the commit of a transaction show that a failed write returns -1 and,
// where the tables are read back, stores nothing.
constexpr int kBusy = 1025;

AMJobRetentionFlags job(int jobId, int copyId, int retentionFlags) {
    AMJobRetentionFlags j;
    j.init(jobId, 2, copyId, 30, 0, 100, 1000, 2000, retentionFlags);
    return j;
}

TEST(JobRetentionFlags, CandidatesValidFullsAndWhatMayGo) {
    AMJobRetentionFlags j;
    j.jobStatus = 1;
    // The job ends at 2000, and the end must lie strictly before the time asked about: 2001 lets
    // it go, 2000 does not.
    j.init(11, 2, 7, 30, 0, 100, 1000, 2000, 0);
    EXPECT_EQ(j.jobStatus, 1);  // left alone by init
    // Being prunable does not depend on being a valid full: an unfinished or disabled job may go
    // as well. The auxiliary copy hold blocks only canBeAged, while a retention flag blocks both.
    const struct {
        const char* name;
        std::function<void(AMJobRetentionFlags&)> change;
        bool candidate, validFull, prunableAt2001, prunableAt2000, ageableAt2001;
    } cases[] = {
        {"finished, on the copy, kept by nothing", [](auto&) {}, true, true, true, false, true},
        {"not finished", [](auto& x) { x.jobStatus = 0; }, false, false, true, false, true},
        {"disabled", [](auto& x) { x.disabled = 1; }, false, false, true, false, true},
        {"not on the copy yet", [](auto& x) { x.dataStatus = 102; }, false, false, true, false, true},
        {"held for auxiliary copy", [](auto& x) { x.jobStatus = 0, x.retainForAuxCopy = 1; }, false, true, true,
         false, false},
        {"under manual retention", [](auto& x) { x.disabled = 2, x.manualRet = 1; }, false, false, false, false,
         false},
        {"kept by a rule", [](auto& x) { x.setRetentionFlags(4); }, true, true, false, false, false},
    };
    for (const auto& c : cases) {
        AMJobRetentionFlags x = j;
        c.change(x);
        EXPECT_EQ(x.isCandidate(), c.candidate) << c.name;
        EXPECT_EQ(x.isValidFull(), c.validFull) << c.name;
        EXPECT_EQ(x.isPrunable(2001), c.prunableAt2001) << c.name;
        EXPECT_EQ(x.isPrunable(2000), c.prunableAt2000) << c.name;
        EXPECT_EQ(x.canBeAged(2001), c.ageableAt2001) << c.name;
        EXPECT_FALSE(x.canBeAged(2000)) << c.name;
    }
    AMJobRetentionFlags fresh;
    fresh.init(11, 2, 7, 30, 0, 100, 1000, 2000, 0);
    // Nothing has set the status here, so a job straight from init counts as neither.
    EXPECT_FALSE(fresh.isCandidate());
    EXPECT_FALSE(fresh.isValidFull());
    fresh.setRetentionFlags(4);
    // Flags are added, not replaced: 4 | 9 is 13.
    fresh.setRetentionFlags(9);
    EXPECT_EQ(fresh.retentionFlags, 13);
    fresh.clearRetentionFlags();
    EXPECT_EQ(fresh.retentionFlags, 0);
}

class JobRetentionWriters : public zk::test::CatalogTest {
protected:
    // Job 11 on copy 7 also has a row of data type 3 in deployment 3, which the
    // writers of deployment 2 leave alone.
    void SetUp() override {
        // The inserts name no retentionFlags, so every row starts at 0 and any other value read
        // later comes from a writer. The rows of copy 8, job 12 and deployment 3 are there to show
        // that a write does not spread.
        ASSERT_EQ(catalog.exec("INSERT INTO JMJobDataStats (jobId, quadrelId, archGrpCopyId, dataType, status) VALUES "
                               "(11, 2, 7, 1, 100), (11, 2, 7, 2, 100), (11, 2, 8, 1, 100), (12, 2, 7, 1, 100), "
                               "(11, 3, 7, 3, 100); "
                               "INSERT INTO archJobCopyExtended (jobId, quadrelId, copyId, dataType) VALUES "
                               "(11, 2, 7, 1), (11, 2, 8, 1), (11, 3, 7, 3)"),
                  0);
    }
    // Every row's job/copy/data type=flags.
    std::string flags(const char* table, const char* copyColumn) {
        // The inner query sorts the rows so that the joined text can be compared as a whole.
        return catalog.text(std::string("SELECT group_concat(jobId || '/' || ") + copyColumn +
                            " || '/' || dataType || '=' || retentionFlags, ' ') FROM (SELECT * FROM " + table +
                            " ORDER BY jobId, " + copyColumn + ", dataType)");
    }
    std::string statsFlags() { return flags("JMJobDataStats", "archGrpCopyId"); }
    std::string extendedFlags() { return flags("archJobCopyExtended", "copyId"); }
    std::string toBeAged() {
        return catalog.text("SELECT group_concat(jobId || '/' || copyId || '/' || dataType || '/' || quadrelId || '/' "
                            "|| appId, ' ') FROM archJobCopyToBeAged");
    }
    zk::log::Capture log;
};

TEST_F(JobRetentionWriters, FlagsGoToEveryStatisticsRowOfTheJobOnTheCopy) {
    // A null pointer selects the overload that writes to the catalogue, not the one that adds bits
    // in memory. Without a caller's transaction the method starts and commits its own.
    EXPECT_EQ(job(11, 7, 12).setRetentionFlags(nullptr), 0);
    EXPECT_EQ(statsFlags(), "11/7/1=12 11/7/2=12 11/7/3=0 11/8/1=0 12/7/1=0");

    DBtran tran;
    ASSERT_EQ(tran.startTran(), 0);
    EXPECT_EQ(job(11, 8, 5).setRetentionFlags(&tran), 0);
    EXPECT_TRUE(tran.isActive());  // the caller's transaction is the caller's to end
    ASSERT_EQ(tran.rollbackTran(), 0);
    // The 5 written to copy 8 is gone with the rollback, which proves it was made on the caller's
    // transaction.
    EXPECT_EQ(statsFlags(), "11/7/1=12 11/7/2=12 11/7/3=0 11/8/1=0 12/7/1=0");
}

TEST_F(JobRetentionWriters, FlagsOfAFailedWriteAreNotStored) {
    const struct {
        // An update that matches no row is an error too, number 100, so job 99 fails without any
        // injected fault.
        const char* name;
        Point fault;
        int code;  // 0: none injected
        int jobId;
        const char* line;
    } cases[] = {
        {"no transaction", Point::Start, kBusy, 11, "Copy [7] Job [11]: Failed with error [1025]"},
        {"no row of the job", Point::Start, 0, 99, "Copy [7] Job [99]: Failed with error [100]"},
        {"no commit", Point::Commit, kBusy, 11, "Copy [7] Job [11]: Failed with error committing transaction [1025]"},
    };
    for (const auto& c : cases) {
        log.clear();
        if (c.code) injectNext(c.fault, c.code);
        EXPECT_EQ(job(c.jobId, 7, 4).setRetentionFlags(nullptr), -1) << c.name;
        EXPECT_TRUE(log.contains(c.line)) << c.name;
        EXPECT_EQ(statsFlags(), "11/7/1=0 11/7/2=0 11/7/3=0 11/8/1=0 12/7/1=0") << c.name;
    }

    DBtran tran;
    ASSERT_EQ(tran.startTran(), 0);
    injectNext(Point::Register, kBusy);
    EXPECT_EQ(job(11, 7, 4).setRetentionFlags(&tran), -1);
    // A failed statement does not end the caller's transaction either; whether to roll back stays
    // the caller's decision.
    EXPECT_TRUE(tran.isActive());
}

TEST_F(JobRetentionWriters, ExtendedRowsTakeTheFlagsOnTheCallersTransactionOrNone) {
    EXPECT_EQ(job(11, 7, 9).daUpdateExtRetFlags(nullptr), 0);
    EXPECT_EQ(extendedFlags(), "11/7/1=9 11/7/3=0 11/8/1=0");

    DBtran tran;
    ASSERT_EQ(tran.startTran(), 0);
    EXPECT_EQ(job(11, 8, 17).daUpdateExtRetFlags(&tran), 0);
    EXPECT_TRUE(tran.isActive());
    // Copy 8 still reads 0 while the transaction is open; the 17 shows only after the commit.
    EXPECT_EQ(extendedFlags(), "11/7/1=9 11/7/3=0 11/8/1=0");
    ASSERT_EQ(tran.commitTran(), 0);
    EXPECT_EQ(extendedFlags(), "11/7/1=9 11/7/3=0 11/8/1=17");

    EXPECT_EQ(job(99, 7, 4).daUpdateExtRetFlags(nullptr), -1);
    EXPECT_TRUE(log.contains("Failed for Copy [7] Job [99] with error [100]: ["));
}

// markToBePruned records in a transaction of its own, daAgeExtRetData in none.
TEST_F(JobRetentionWriters, AJobCopyIsRecordedForAgingOnce) {
    const struct {
        const char* name;
        int (AMJobRetentionFlags::*record)() const;
        const char* done;
    } writers[] = {
        {"prunable", &AMJobRetentionFlags::markToBePruned, "Copy [7] AppId [30] Job [11]: PRUNABLE"},
        {"aged", &AMJobRetentionFlags::daAgeExtRetData, "Copy [7] AppId [30] Job [11] is Aged"},
    };
    for (const auto& w : writers) {
        // Both writers fill the same table, so the first one's rows would make the second one's
        // records duplicates.
        ASSERT_EQ(catalog.exec("DELETE FROM archJobCopyToBeAged"), 0);
        // The duplicate's error line is the same for both writers; an old one would satisfy the
        // second check.
        log.clear();
        AMJobRetentionFlags j = job(11, 7, 0);
        EXPECT_EQ((j.*w.record)(), 0) << w.name;
        EXPECT_TRUE(log.contains(w.done)) << w.name;
        EXPECT_EQ(toBeAged(), "11/7/0/2/30") << w.name;  // init leaves the data type 0

        // The data type is part of what makes a record unique: type 1 is accepted beside type 0,
        // and only repeating type 1 fails.
        j.dataType = 1;
        EXPECT_EQ((j.*w.record)(), 0) << w.name;
        EXPECT_EQ((j.*w.record)(), -1) << w.name;
        EXPECT_TRUE(log.contains("Copy [7] Job [11]: Failed with error [")) << w.name;
        EXPECT_EQ(toBeAged(), "11/7/0/2/30 11/7/1/2/30") << w.name;
    }
}

TEST_F(JobRetentionWriters, APrunableMarkThatCannotCommitIsNotRecorded) {
    const struct {
        Point fault;
        const char* line;
    } cases[] = {{Point::Start, "Failed to start dbtran"}, {Point::Commit, "Failed to commit dbtran [1025, "}};
    for (const auto& c : cases) {
        log.clear();
        injectNext(c.fault, kBusy);
        EXPECT_EQ(job(11, 7, 0).markToBePruned(), -1) << c.line;
        EXPECT_TRUE(log.contains(c.line)) << c.line;
        // The success line must not appear when the commit fails, so it may be logged only once
        // the commit has succeeded.
        EXPECT_FALSE(log.contains("PRUNABLE")) << c.line;
        EXPECT_EQ(catalog.scalar("SELECT count(*) FROM archJobCopyToBeAged"), 0) << c.line;
    }
}

}  // namespace
