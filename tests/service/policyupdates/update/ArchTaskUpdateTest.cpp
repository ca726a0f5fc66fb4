// Rewriting a task row: the monthly anchoring, an id without a row, and the
// write's failure.
#include "Db/Tbl/archTask.h"
#include "tests/service/policyupdates/update/UpdateTestKit.h"

namespace {

using updatetest::UpdateTest;
using zk::db::faults::injectNext;
using zk::db::faults::Point;

class ArchTaskUpdateTest : public UpdateTest {
protected:
    // A weekly task made in the catalogue, its next event the 17th at 13:45:10.
    ArchTask_t madeTask() {
        ArchTask_t t;
        t.type = 3;
        t.periodType = 2;
        t.dayNumber = 5;
        t.nextEvent.stamp = {2026, 12, 17, 13, 45, 10, 0};
        int id = 0;
        EXPECT_EQ(hx.createArchTask(t, 1, nullptr, id), 0);
        t.id = id;
        return t;
    }
    std::string nextEvent(int id) {
        return catalog.text("SELECT strftime('%d %H:%M:%S', nextEvent) FROM archTask WHERE id = " + std::to_string(id));
    }
};

TEST_F(ArchTaskUpdateTest, MonthlyTasksRunFromTheStartOfTheirDay) {
    ArchTask_t weekly = madeTask();
    weekly.numPeriod = 3;
    ASSERT_EQ(hx.updateArchTask(weekly, 1, nullptr), 0);
    EXPECT_EQ(number("SELECT numPeriod FROM archTask WHERE id = " + std::to_string(weekly.id)), 3);
    EXPECT_EQ(number("SELECT dayNumber FROM archTask WHERE id = " + std::to_string(weekly.id)), 5);
    EXPECT_EQ(nextEvent(weekly.id), "17 13:45:10");

    ArchTask_t monthly = madeTask();
    monthly.periodType = 4;
    ASSERT_EQ(hx.updateArchTask(monthly, 1, nullptr), 0);
    EXPECT_EQ(monthly.dayNumber, 17);
    EXPECT_EQ(monthly.nextEvent.stamp.hour, 0);
    EXPECT_EQ(number("SELECT dayNumber FROM archTask WHERE id = " + std::to_string(monthly.id)), 17);
    EXPECT_EQ(nextEvent(monthly.id), "17 00:00:00");
}

TEST_F(ArchTaskUpdateTest, AnIdWithoutRowChangesNothingAndFailuresAreReported) {
    ArchTask_t missing;
    missing.id = 42;
    EXPECT_EQ(hx.updateArchTask(missing, 1, nullptr), 0);
    EXPECT_EQ(count("archTask"), 0);

    ArchTask_t t = madeTask();
    t.numPeriod = 9;
    injectNext(Point::Commit, 1205);
    EXPECT_EQ(hx.updateArchTask(t, 1, nullptr), 1205);
    EXPECT_TRUE(log.contains("Error committing transaction in ArMgrHX::updateArchTask(): [1205,"));
    EXPECT_EQ(number("SELECT numPeriod FROM archTask WHERE id = " + std::to_string(t.id)), 0);
}

}  // namespace
