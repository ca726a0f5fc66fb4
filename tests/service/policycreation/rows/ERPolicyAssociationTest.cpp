// The server's disaster-recovery subclient is pointed at an ER storage policy
// only when it points at none.
#include "platform/clients/ERAppId.h"
#include "tests/service/policycreation/rows/RowsTestKit.h"

namespace {

using zk::db::faults::injectNext;
using zk::db::faults::Point;

class ERPolicyAssociation : public rowstest::RowsTest {
protected:
    // ER policies 7 and 5 (listed in id order), ordinary policy 3.
    void SetUp() override {
        sql("INSERT INTO archGroup (id, name, type) VALUES (3, 'plain', 1), (7, 'er7', 2), (5, 'er5', 2)");
    }
    void drSubclientOn(int policyId) {
        sql("INSERT INTO APP_Application (id, clientId, appTypeId, dataArchGrpID) VALUES (40, 2, 1000, " +
            std::to_string(policyId) + ")");
    }
    long long drPolicy() { return catalog.scalar("SELECT dataArchGrpID FROM APP_Application WHERE id = 40"); }
};

TEST_F(ERPolicyAssociation, PointsAnUnsetRecordAtTheFirstERPolicy) {
    struct Case {
        int current;
        bool erPolicies;
        long long expected;
    } cases[] = {{0, true, 5}, {1, true, 5}, {2, true, 2}, {9, true, 9}, {0, false, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.current);
        sql("DELETE FROM APP_Application");
        if (!c.erPolicies) sql("UPDATE archGroup SET type = 1");
        drSubclientOn(c.current);
        hx.associateSPforEr();
        EXPECT_EQ(drPolicy(), c.expected);
        EXPECT_TRUE(log.lines().empty());
    }
    // Of two disaster-recovery subclients, the first by id tells the policy.
    sql("UPDATE APP_Application SET dataArchGrpID = 9 WHERE id = 40;"
        "INSERT INTO APP_Application (id, clientId, appTypeId, dataArchGrpID) VALUES (41, 2, 1000, 3)");
    unsigned long policy = 0;
    EXPECT_EQ(ERAppId::getERArchiveGroup(policy, nullptr), 0);
    EXPECT_EQ(policy, 9u);
}

TEST_F(ERPolicyAssociation, WithoutADisasterRecoverySubclientNothingChanges) {
    unsigned long policy = 77;
    EXPECT_EQ(ERAppId::getERArchiveGroup(policy, nullptr), 100);
    EXPECT_EQ(policy, 77u);
    hx.associateSPforEr();
    EXPECT_EQ(count("APP_Application"), 0);
    EXPECT_EQ(ERAppId::setERArchiveGroup(5, nullptr), 100);
}

TEST_F(ERPolicyAssociation, FailedListingIsLoggedAndChangesNothing) {
    drSubclientOn(0);
    injectNext(Point::Fetch, 2001);
    hx.associateSPforEr();
    EXPECT_TRUE(log.contains(" Failed to set ER Storage Policy"));
    EXPECT_EQ(drPolicy(), 0);

    // So is a record that the catalogue will not point at the policy.
    log.clear();
    sql("CREATE TRIGGER refuse BEFORE UPDATE ON APP_Application BEGIN SELECT RAISE(ABORT, 'refused'); END");
    hx.associateSPforEr();
    EXPECT_TRUE(log.contains(" Failed to set ER Storage Policy"));
    EXPECT_EQ(drPolicy(), 0);
}

}  // namespace
