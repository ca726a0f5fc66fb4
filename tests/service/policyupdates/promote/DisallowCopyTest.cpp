// The procedure archDisallowCopyByCopyID: waiting backups of a copy taken out
// of play by their start time, inside a range (mode 1) or outside a window
// (mode 0).
#include <gtest/gtest.h>

#include <string>

#include "Db/Proc/archDisallowCopyByCopyID.h"
#include "tests/support/TestCatalog.h"

namespace {

class DisallowCopy : public zk::test::CatalogTest {
protected:
    void SetUp() override {
        // Copy 20: jobs 1 to 4 wait (started at 100, 200, 300, 400), job 5 is
        // copied, job 6 waits but is already disabled, job 7 waits with no
        // backup record (deployment 3's job 7 has one). Copy 30 holds job 2
        // waiting too.
        ASSERT_EQ(catalog.exec(R"(
            INSERT INTO JMBkpStats (jobId, quadrelId, servStartDate) VALUES
                (1, 2, 100), (2, 2, 200), (3, 2, 300), (4, 2, 400), (5, 2, 250), (6, 2, 250), (7, 3, 250);
            INSERT INTO JMJobDataStats (jobId, quadrelId, archGrpCopyId, dataType, status, disabled) VALUES
                (1, 2, 20, 1, 101, 0), (2, 2, 20, 1, 102, 256), (3, 2, 20, 1, 103, 0), (4, 2, 20, 1, 101, 0),
                (5, 2, 20, 1, 100, 0), (6, 2, 20, 1, 101, 1), (7, 2, 20, 1, 101, 0), (2, 2, 30, 1, 101, 0);
        )"),
                  0);
    }

    int run(int start, int end, int mode) {
        ArchDisallowCopyByCopyID proc(nullptr);
        proc.setValues(20, start, end, 5, mode);
        int state = 0;
        const int rc = getNextRow(&proc, &state, -1, 0);
        EXPECT_EQ(rc, 0) << proc.getErrorStr(rc);
        return proc.getDataPtr()->nRows;
    }

    // The disabled words of jobs 1 to 7 on copy 20, then job 2 on copy 30.
    std::string disabled() {
        std::string out;
        for (const char* where : {"jobId = 1 AND archGrpCopyId = 20", "jobId = 2 AND archGrpCopyId = 20",
                                  "jobId = 3 AND archGrpCopyId = 20", "jobId = 4 AND archGrpCopyId = 20", "jobId = 5",
                                  "jobId = 6", "jobId = 7", "jobId = 2 AND archGrpCopyId = 30"})
            out +=
                std::to_string(catalog.scalar(std::string("SELECT disabled FROM JMJobDataStats WHERE ") + where)) + " ";
        return out;
    }
};

TEST_F(DisallowCopy, InsideTheRangeDisablesTheWaitingBackupsThatStartedThere) {
    EXPECT_EQ(run(0, 0x7FFFFFFF, 1), 4);
    EXPECT_EQ(disabled(), "1 257 1 1 0 1 0 0 ");
    EXPECT_EQ(run(0, 0x7FFFFFFF, 1), 0);  // nothing is left waiting
}

TEST_F(DisallowCopy, InsideARangeKeepsItsEnds) {
    EXPECT_EQ(run(200, 300, 1), 2);
    EXPECT_EQ(disabled(), "0 257 1 0 0 1 0 0 ");
}

TEST_F(DisallowCopy, OutsideTheWindowDisablesWhatANewWindowNoLongerTakes) {
    EXPECT_EQ(run(200, 300, 0), 2);
    EXPECT_EQ(disabled(), "1 256 0 1 0 1 0 0 ");
}

TEST_F(DisallowCopy, AWindowWithoutEndDisablesOnlyTheEarlierBackups) {
    EXPECT_EQ(run(300, 0, 0), 2);
    EXPECT_EQ(disabled(), "1 257 0 0 0 1 0 0 ");
}

// Outside a window, every waiting status counts (job 3 waits at 103), and a
// window that ends at second 1 still has an end.
TEST_F(DisallowCopy, OutsideTheWindowEveryWaitingStatusAndAnEndAtSecond1) {
    const struct {
        int start, end, count;
        const char* disabled;
    } cases[] = {
        {350, 0, 3, "1 257 1 0 0 1 0 0 "},
        {0, 1, 4, "1 257 1 1 0 1 0 0 "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.start) + "-" + std::to_string(c.end));
        ASSERT_EQ(catalog.exec("UPDATE JMJobDataStats SET disabled = disabled & ~1 WHERE jobId <> 6"), 0);
        EXPECT_EQ(run(c.start, c.end, 0), c.count);
        EXPECT_EQ(disabled(), c.disabled);
    }
}

TEST_F(DisallowCopy, AnUnknownModeChangesNothing) {
    EXPECT_EQ(run(0, 0x7FFFFFFF, 2), 0);
    EXPECT_EQ(disabled(), "0 256 0 0 0 1 0 0 ");
}

}  // namespace
