// Associating a storage policy with a client group's storage-policy group
// through the catalogue's procedure, on the caller's transaction.
#include <gtest/gtest.h>

#include "frame/ArchiveManagerHX.h"
#include "platform/db/DBFaults.h"
#include "platform/db/DBtran.h"
#include "platform/log/LogCapture.h"
#include "tests/support/TestCatalog.h"

namespace {

// Every test sets up catalogue rows, calls configureStoreagePolicyForClientGroup and then reads
// the stored mapping back with its own SQL, so a return code is not taken on trust. The arguments
// are client group, policy, transaction, policy group and flags, in that order. Success is 0 and
// each refusal is 2, so the captured log is what tells one cause of refusal from another.
class ClientGroupPolicy : public zk::test::CatalogTest {
protected:
    void SetUp() override {
        ASSERT_EQ(catalog.exec("INSERT INTO archGroup (id, defaultCopy, name) VALUES (5, 50, 'p5'), (6, 60, 'p6')"), 0);
    }
    // "archGroupId archGroupCopyId enabled attributes" of the group's mapping, or -1.
    long long mapping(const char* column, int group, int policyGroup) const {
        // The COALESCE turns a missing row into -1, a value that no test stores. The column name
        // is spliced into the SQL as it stands, so pass only a literal column name.
        return catalog.scalar(std::string("SELECT COALESCE((SELECT ") + column +
                              " FROM archGroupClientGroupAssoc WHERE clientGroupId = " + std::to_string(group) +
                              " AND storagePolicyGroupId = " + std::to_string(policyGroup) + "), -1)");
    }

    zk::log::Capture log;
    ArchiveManagerHX hx{nullptr};
};

TEST_F(ClientGroupPolicy, MapsTheStoragePolicyGroupToThePolicyAndRepointsAnExistingMapping) {
    // This row differs from the second call's result in all four columns: policy 5 becomes 6, copy
    // 51 becomes 0, enabled 0 becomes 1 and attributes 3 become 16.
    ASSERT_EQ(catalog.exec("INSERT INTO archGroupClientGroupAssoc (clientGroupId, storagePolicyGroupId, archGroupId,"
                           " archGroupCopyId, enabled, attributes) VALUES (4, 2, 5, 51, 0, 3)"),
              0);
    EXPECT_EQ(hx.configureStoreagePolicyForClientGroup(4, 5, nullptr, 1, 8), 0);
    EXPECT_EQ(hx.configureStoreagePolicyForClientGroup(4, 6, nullptr, 2, 16), 0);
    struct Expect {
        int policyGroup;
        long long policy, copy, enabled, attributes;
    };
    for (const Expect& e : {Expect{1, 5, 0, 1, 8}, Expect{2, 6, 0, 1, 16}}) {
        EXPECT_EQ(mapping("archGroupId", 4, e.policyGroup), e.policy);
        EXPECT_EQ(mapping("archGroupCopyId", 4, e.policyGroup), e.copy) << "the old policy's copy is dropped";
        EXPECT_EQ(mapping("enabled", 4, e.policyGroup), e.enabled);
        EXPECT_EQ(mapping("attributes", 4, e.policyGroup), e.attributes);
    }
}

TEST_F(ClientGroupPolicy, OnTheCallersTransactionItNeitherCommitsNorRollsBack) {
    DBtran tran;
    ASSERT_EQ(tran.startTran(), 0);
    EXPECT_EQ(hx.configureStoreagePolicyForClientGroup(4, 5, &tran, 1, 0), 0);
    EXPECT_TRUE(tran.isActive());
    tran.rollbackTran();
    EXPECT_EQ(mapping("archGroupId", 4, 1), -1);
}

TEST_F(ClientGroupPolicy, ARefusedAssociationGivesTwo) {
    // Policy 99 has no archGroup row.
    EXPECT_EQ(hx.configureStoreagePolicyForClientGroup(4, 99, nullptr, 1, 8), 2);
    EXPECT_TRUE(log.contains(
        "Failed to associate storage policy[99] with client group [4], StoragePolicyGroup [1], and flags [8]. error["));
    EXPECT_EQ(mapping("archGroupId", 4, 1), -1);

    zk::db::faults::injectNext(zk::db::faults::Point::Call, 1025, "archGroupConfigClientGroup");
    EXPECT_EQ(hx.configureStoreagePolicyForClientGroup(4, 5, nullptr, 1, 8), 2);
    EXPECT_TRUE(log.contains("and flags [8]. error[1025]"));

    // A mapping the catalogue refuses gives its own code, not that of a missing policy.
    ASSERT_EQ(catalog.exec("CREATE TRIGGER refuse BEFORE INSERT ON archGroupClientGroupAssoc"
                           " BEGIN SELECT RAISE(ABORT, 'refused'); END"),
              0);
    // The log is not cleared between the three refusals, so flags 9 mark this one's line. The
    // trigger's abort is SQLite's constraint code 19, logged as 2019.
    EXPECT_EQ(hx.configureStoreagePolicyForClientGroup(4, 5, nullptr, 1, 9), 2);
    EXPECT_TRUE(log.contains("and flags [9]. error[2019]"));
    EXPECT_EQ(mapping("archGroupId", 4, 1), -1);
}

}  // namespace
