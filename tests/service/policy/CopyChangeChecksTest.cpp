/*
 * Tests the checks that decide whether a copy or policy may be changed (cloud data path, dedup
 * block size, move to a NAS library) and the lookup of a client group's policy. The fixture adds
 * mount paths and dedup stores to the base rows; each test then calls hx and compares the status,
 * the output argument and, for many failures, the captured log. Tests change rows, drop a table or
 * arm faults between calls, and output variables carry over from one call to the next, so the
 * statements in a test depend on their order.
 */
#include "platform/db/DBtran.h"
#include "tests/service/policy/PolicyTestKit.h"

namespace {

using policytest::PolicyTest;

class CopyChangeChecksTest : public PolicyTest {
protected:
    void SetUp() override {
        PolicyTest::SetUp();
        // Master pool 61 has a cloud mount path; copy 102's data path reaches it.
        // Store 7 serves the global policy's copy 201; store 8 serves only copy 101.
        sql("INSERT INTO MMMountPath (MountPathId, MasterPoolId, MountPathTypeId) VALUES (1, 60, 1), (2, 61, 7);"
            "INSERT INTO IdxSIDBStore (SIDBStoreId, FirstBackupTime, SealedTime) VALUES (7, 1700000000, 0),"
            " (8, 1700000000, 0);"
            "INSERT INTO archCopySIDBStore (CopyId, SIDBStoreId) VALUES (201, 7), (301, 7), (101, 8);");
    }
};

TEST_F(CopyChangeChecksTest, CloudDataPaths) {
    bool cloud = true;
    EXPECT_EQ(hx.copyHasCloudDataPath(101, cloud, nullptr), 0);
    EXPECT_FALSE(cloud);
    EXPECT_EQ(hx.copyHasCloudDataPath(102, cloud, nullptr), 0);
    EXPECT_TRUE(cloud);

    sql("DROP TABLE MMMountPath");
    // The flag is still true from the call before, so the false below shows that a failed read
    // clears it.
    EXPECT_NE(hx.copyHasCloudDataPath(102, cloud, nullptr), 0);
    EXPECT_FALSE(cloud);
    EXPECT_TRUE(capture.contains("Error occurred while retreiving cloud DP info for copyId[102]"));
}

TEST_F(CopyChangeChecksTest, DedupBlockSizeOfGlobalAndDependentPolicies) {
    struct Case {
        const char* what;
        const char* setup;
        int policy;
        bool before;
        bool after;
    };
    // The cases run in order on the same rows. The last one changes dedupeFlags, which the loop
    // does not restore, so a case added after it would see copies of policy 10 with those flags.
    const Case cases[] = {
        {"a global policy whose store is in use", "", 20, true, false},
        {"its store sealed", "UPDATE IdxSIDBStore SET SealedTime = 5", 20, true, true},
        {"its store sealed, another copy's in use", "UPDATE IdxSIDBStore SET SealedTime = 5 WHERE SIDBStoreId = 7", 20,
         true, true},
        {"its store never written", "UPDATE IdxSIDBStore SET FirstBackupTime = -1", 20, true, true},
        {"a policy depending on a global policy", "", 30, true, false},
        {"a plain policy", "", 10, true, true},
        {"false stays false", "", 10, false, false},
        {"every other dedup flag of its copies", "UPDATE archGroupCopy SET dedupeFlags = 0x7FFFFFF WHERE archGroupId = 10",
         10, true, true},
    };
    for (const Case& c : cases) {
        if (*c.setup) sql(c.setup);
        // The argument is input and output: a refusal turns true into false, while an allowed
        // change leaves the incoming value, so false stays false for plain policy 10.
        bool allowed = c.before;
        EXPECT_EQ(hx.isChangingDedupBlockSizeAllowed(c.policy, allowed, nullptr), 0) << c.what;
        EXPECT_EQ(allowed, c.after) << c.what;
        sql("UPDATE IdxSIDBStore SET SealedTime = 0, FirstBackupTime = 1700000000");
    }
}

TEST_F(CopyChangeChecksTest, DedupBlockSizeFailures) {
    bool allowed = true;
    EXPECT_EQ(hx.isChangingDedupBlockSizeAllowed(99, allowed, nullptr), -1);
    EXPECT_TRUE(capture.contains("Failed to get StoragePolicy Info for archGroupId[99] due to error[100"));

    // The count runs on the caller's transaction; its wrapper cannot join it.
    DBtran tran;
    ASSERT_EQ(tran.startTran(), 0);
    zk::db::faults::injectNext(zk::db::faults::Point::Register, 1);
    // A failed count returns 2 and leaves the answer as it came in, so the caller must look at the
    // status before trusting a true.
    EXPECT_EQ(hx.isChangingDedupBlockSizeAllowed(20, allowed, &tran), 2);
    EXPECT_TRUE(allowed);
    EXPECT_TRUE(capture.contains("Error getting number of dependent copies for SIDBStoreId of GDSP archGroupId[20]"));
    // So does the count of a policy that is no global one.
    zk::db::faults::injectNext(zk::db::faults::Point::Register, 1);
    EXPECT_EQ(hx.isChangingDedupBlockSizeAllowed(30, allowed, &tran), 2);
    EXPECT_TRUE(allowed);
    EXPECT_TRUE(capture.contains("Error getting number of copies dependent on GDSP for archGroupId [30] error[3002: "));
    tran.rollbackTran();
}

TEST_F(CopyChangeChecksTest, DataPathToNASLibrary) {
    sql("UPDATE archGroupCopy SET SIDBStoreId = 7 WHERE id = 201");
    bool allowed = false;
    EXPECT_EQ(hx.isChangeDataPathToNASLibraryAllowed(101, allowed), 0);
    EXPECT_TRUE(allowed);
    // Copy 201 now names store 7 in its own row and is refused. Copy 101 was allowed although
    // archCopySIDBStore ties it to store 8.
    EXPECT_EQ(hx.isChangeDataPathToNASLibraryAllowed(201, allowed), 0);
    EXPECT_FALSE(allowed);
    allowed = true;
    EXPECT_EQ(hx.isChangeDataPathToNASLibraryAllowed(999, allowed), 100);
    EXPECT_FALSE(allowed);
    EXPECT_TRUE(capture.contains(
        "Error occurred while checking if change data path to NAS library is allowed for copyId[999] error[100]"));
}

TEST_F(CopyChangeChecksTest, PolicyOfAClientGroup) {
    sql("INSERT INTO archGroupClientGroupAssoc (clientGroupId, storagePolicyGroupId, archGroupId) VALUES (4, 8, 30)");
    int policyId = -1;
    EXPECT_EQ(hx.getStoragePolicyForClientGroup(4, 1, 8, policyId, nullptr), 0);
    EXPECT_EQ(policyId, 30);
    // Group 5 has no association row: that is a success with policy id 0, not an error.
    EXPECT_EQ(hx.getStoragePolicyForClientGroup(5, 1, 8, policyId, nullptr), 0);
    EXPECT_EQ(policyId, 0);

    policyId = -1;
    zk::db::faults::injectNext(zk::db::faults::Point::Call, 2011, "ArchGroupGetInfoForClientGroup");
    // A failed call passes its code 2011 through and leaves -1 in place, which tells it apart from
    // the 0 of a group without a policy.
    EXPECT_EQ(hx.getStoragePolicyForClientGroup(4, 1, 8, policyId, nullptr), 2011);
    EXPECT_EQ(policyId, -1);
}

}  // namespace
