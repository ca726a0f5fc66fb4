/*
 * Checks that plain reads made while a DBReadSnapshot is in scope keep missing a rule committed
 * meanwhile, and find it once the outermost scope has ended.
 */
#include <gtest/gtest.h>

#include "Db/Tbl/archAgingRule.h"
#include "platform/db/DBReadSnapshot.h"
#include "platform/db/DBtran.h"
#include "tests/support/TestCatalog.h"

using namespace zk::db;

namespace {

class ReadSnapshot : public zk::test::CatalogTest {
protected:
    // A failed ASSERT here returns from this helper only, so the calling test runs on without the
    // rule.
    static void addRule(int copyId) {
        DBtran tran(false);
        ASSERT_EQ(tran.startTran(), 0);
        ArchAgingRule rule(&tran);
        ArchAgingRule_t rec;
        rec.copyId = copyId;
        rec.retentionDays = 30;
        rule.setValues(&rec);
        ASSERT_EQ(rule.rowInsert(true), 0);
        ASSERT_EQ(tran.commitTran(false), 0);
    }
    // Whether a read without a transaction finds the copy's rule.
    static bool ruleFound(int copyId) {
        ArchAgingRule rule(nullptr);
        rule.setWhere("copyId = %d", copyId);
        // Any nonzero code counts as not found, so a read that fails also gives false.
        return getOneRow(&rule, false, -1, 0) == 0;
    }
};

}  // namespace

TEST_F(ReadSnapshot, ReadsInsideSeeOneStateAndReadsAfterSeeTheCommitsMadeMeanwhile) {
    addRule(1);
    {
        DBReadSnapshot snapshot;
        ASSERT_NE(DBReadSnapshot::current(), nullptr);
        EXPECT_TRUE(ruleFound(1));
        addRule(2);  // committed by a writer on its own connection
        EXPECT_FALSE(ruleFound(2)) << "the snapshot began before the commit";
        {
            DBReadSnapshot inner;  // joins the outer one
            // Rule 2 is committed by now, so an inner scope with a fresh snapshot of its own would
            // find it.
            EXPECT_FALSE(ruleFound(2));
        }
        EXPECT_NE(DBReadSnapshot::current(), nullptr) << "the inner scope does not end the outer snapshot";
    }
    EXPECT_EQ(DBReadSnapshot::current(), nullptr);
    EXPECT_TRUE(ruleFound(2));
}
