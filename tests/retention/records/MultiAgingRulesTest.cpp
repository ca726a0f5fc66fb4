// The aging rules of a copy in one deployment: removed or left with no full
// cycles, in the caller's transaction or an own one, a copy without rules a
// success, and each failure reported the way its operation reports it.
#include <gtest/gtest.h>

#include "platform/db/DBFaults.h"
#include "platform/db/DBResult.h"
#include "platform/db/DBtran.h"
#include "retention/aging/MultiAgingRules.h"
#include "tests/support/TestCatalog.h"

namespace {

using zk::db::faults::Point;

class MultiAgingRulesTest : public zk::test::CatalogTest {
protected:
    void SetUp() override {
        // Copy 5 in the local deployment (the column's default), copy 6 in deployment 3.
        ASSERT_EQ(catalog.exec("INSERT INTO archAgingRule (copyId, fullCycles) VALUES (5, 2)"), 0);
        ASSERT_EQ(catalog.exec("INSERT INTO archAgingRule (copyId, fullCycles, quadrelId) VALUES (6, 3, 3)"), 0);
    }
    long long rules() { return catalog.scalar("SELECT COUNT(*) FROM archAgingRule"); }
    long long cycles(int copyId) {
        return catalog.scalar("SELECT fullCycles FROM archAgingRule WHERE copyId = " + std::to_string(copyId));
    }
    void refuse(const char* statement) {
        ASSERT_EQ(catalog.exec(std::string("CREATE TRIGGER refuse BEFORE ") + statement +
                               " ON archAgingRule BEGIN SELECT RAISE(ABORT, 'refused'); END"),
                  0);
    }
};

TEST_F(MultiAgingRulesTest, OnlyTheRulesOfTheCopyInItsDeploymentChange) {
    MultiAgingRules own(nullptr);
    EXPECT_EQ(own.setFullCyclesToZero(6, 2), 0);  // copy 6 lives in deployment 3
    EXPECT_EQ(cycles(6), 3);
    EXPECT_EQ(own.setFullCyclesToZero(6, 3), 0);
    EXPECT_EQ(cycles(6), 0);
    EXPECT_EQ(cycles(5), 2);

    EXPECT_EQ(own.deleteAgingRulesByCopy(5, 3), 0);
    EXPECT_EQ(own.deleteAgingRulesByCopy(7, 2), 0);  // a copy without rules
    EXPECT_EQ(own.deleteAgingRulesByCopy(5 + (1ULL << 32), 2), 0);  // beyond the column: no row, not copy 5
    EXPECT_EQ(rules(), 2);
    EXPECT_EQ(own.deleteAgingRulesByCopy(5, 2), 0);
    EXPECT_EQ(rules(), 1);
    EXPECT_EQ(cycles(6), 0);
}

TEST_F(MultiAgingRulesTest, TheCallersTransactionDecides) {
    {
        DBtran tran;
        ASSERT_EQ(tran.startTran(), 0);
        MultiAgingRules inTran(&tran);
        EXPECT_EQ(inTran.deleteAgingRulesByCopy(5, 2), 0);
        EXPECT_EQ(inTran.setFullCyclesToZero(6, 3), 0);
        EXPECT_TRUE(tran.isActive());
        tran.rollbackTran();
    }
    EXPECT_EQ(rules(), 2);
    EXPECT_EQ(cycles(6), 3);

    refuse("DELETE");
    DBtran tran;
    ASSERT_EQ(tran.startTran(), 0);
    EXPECT_EQ(MultiAgingRules(&tran).deleteAgingRulesByCopy(5, 2), -1);
    EXPECT_TRUE(tran.isActive());  // left to the caller after a failure too
    tran.rollbackTran();
}

TEST_F(MultiAgingRulesTest, FailuresOfTheOwnTransaction) {
    MultiAgingRules own(nullptr);
    struct Case {
        Point point;
        int deleteResult;
        int updateResult;
    };
    for (const Case& c : {Case{Point::Start, -1, -1}, Case{Point::Commit, -1, -1}}) {
        zk::db::faults::injectNext(c.point, zk::db::DB_BUSY);
        EXPECT_EQ(own.deleteAgingRulesByCopy(5, 2), c.deleteResult);
        zk::db::faults::injectNext(c.point, zk::db::DB_BUSY);
        EXPECT_EQ(own.setFullCyclesToZero(5, 2), c.updateResult);
    }
    EXPECT_EQ(rules(), 2);
    EXPECT_EQ(cycles(5), 2);
}

TEST_F(MultiAgingRulesTest, AFailedDeleteIsMinusOneAndAFailedUpdateItsStatus) {
    refuse("DELETE");
    MultiAgingRules own(nullptr);
    EXPECT_EQ(own.deleteAgingRulesByCopy(5, 2), -1);
    EXPECT_EQ(rules(), 2);
    ASSERT_EQ(catalog.exec("DROP TRIGGER refuse"), 0);
    refuse("UPDATE");
    const int rc = own.setFullCyclesToZero(5, 2);
    EXPECT_GT(rc, zk::db::DB_SQLITE_BASE);
    EXPECT_EQ(cycles(5), 2);
}

TEST_F(MultiAgingRulesTest, TheBySubclientFormsChangeNothing) {
    MultiAgingRules own(nullptr);
    EXPECT_EQ(own.deleteAgingRulesByApp(5, 2), 0);
    EXPECT_EQ(own.setFullCyclesByApp(5, 2, 9), 0);
    EXPECT_EQ(own.setFullCyclesToZeroByApp(5, 2), 0);
    EXPECT_EQ(rules(), 2);
    EXPECT_EQ(cycles(5), 2);
}

}  // namespace
