#include <string>
#include <vector>

#include "Db/Tbl/archGroup.h"
#include "Db/Tbl/archGroupCopy.h"
#include "tests/service/common/CommonTestKit.h"

namespace {

// Policy 10 with primary copy 101 (disk), secondary copies 102 (tape, source
// 101), 103 (snapshot, inactive, source 101), 104 (no data path), and policy
// 20, the analytics policy, used by the DR subclient. Policy 40: primary copy
// 1, snapshot copy 402 from it, inactive copy 403. Policy 50: inactive
// snapshot copy 501 of no source.
class CopyLookupsTest : public commontest::CommonTest {
protected:
    void SetUp() override {
        CommonTest::SetUp();
        sql("INSERT INTO archGroup (id, name, defaultCopy, type) VALUES (10, 'Gold', 101, 2), (20, 'Ana''lytics', 201, "
            "4), (40, 'Silver', 1, 2);"
            "INSERT INTO archGroupCopy (id, archGroupId, copy, isActive, isSnapCopy, sourceCopyId) VALUES "
            "(101, 10, 1, 1, 0, 0), (102, 10, 2, 1, 0, 101), (103, 10, 3, 0, 1, 101), (104, 10, 4, 1, 0, 101),"
            "(105, 10, 5, 1, 1, 0), (201, 20, 1, 1, 0, 0), (202, 20, 2, 1, 0, 201), (1, 40, 1, 1, 0, 0),"
            "(402, 40, 2, 1, 1, 1), (403, 40, 3, 0, 0, 1), (501, 50, 1, 0, 1, 0);"
            "INSERT INTO MMDrivePool (DrivePoolId, DrivePoolType) VALUES (1, 10001), (2, 10001), (3, 2);"
            "INSERT INTO MMDataPath (DataPathId, CopyId, DrivePoolId, Flag) VALUES (11, 101, 1, 1), (12, 102, 3, 1),"
            "(13, 101, 2, 0), (10, 102, 2, 0);"
            "INSERT INTO MMMediaGroup (MediaGroupId, DrivePoolId) VALUES (51, 1), (52, 2), (53, 3);"
            "INSERT INTO archStream (archGroupId, archGroupCopyId, stream, mediaGroupId) VALUES "
            "(10, 101, 1, 51), (10, 101, 2, 52), (10, 102, 1, 51), (10, 102, 2, 53);"
            "INSERT INTO APP_Application (id, appTypeId, dataArchGrpID) VALUES (7, 1000, 20);");
    }
};

TEST_F(CopyLookupsTest, PolicyWithOneOrAllCopies) {
    sql("UPDATE archGroup SET description = 'kept back' WHERE id = 10;"
        "INSERT INTO archGroup (id, defaultCopy) VALUES (30, 0)");
    const struct {
        int policy, copy, status;
        std::vector<int> copies;  // ids appended, after the one already there
    } cases[] = {
        {10, 0, 0, {101, 102, 103, 104, 105}},
        {10, 201, 0, {201}},  // the copy is read by id alone
        {30, 0, 0, {}},
        {10, 999, 9, {}},
        {1, 0, 9, {}},
        {0, -5, 9, {}},
        {1, 102, 3, {102}},  // appended before the policy read fails
    };
    for (const auto& c : cases) {
        ArchGroup_t policy;
        std::vector<ArchGroupCopy_t> copies(1);
        EXPECT_EQ(hx.getArchGroupAndCopyInfo(c.policy, c.copy, policy, copies, nullptr), c.status)
            << c.policy << "/" << c.copy;
        std::vector<int> ids;
        for (size_t i = 1; i < copies.size(); ++i) ids.push_back(copies[i].id);
        EXPECT_EQ(ids, c.copies) << c.policy << "/" << c.copy;
        EXPECT_EQ(policy.description, nullptr);
        if (c.status == 0) {
            EXPECT_EQ(policy.id, c.policy);
        }
    }
    EXPECT_TRUE(capture.contains("ArMgrHX::getArchGroupAndCopy(): Invalid Archive Group [0] Copy [-5]"));
    ArchGroup_t policy;
    std::vector<ArchGroupCopy_t> copies;
    injectFetchFault();
    EXPECT_EQ(hx.getArchGroupAndCopyInfo(10, 0, policy, copies, nullptr), 2);
    injectFetchFault();
    EXPECT_EQ(hx.getArchGroupAndCopyInfo(10, 102, policy, copies, nullptr), 2);
    // The copy is read, its policy cannot be.
    zk::db::faults::injectAfter(zk::db::faults::Point::Fetch, 1, 2011);
    EXPECT_EQ(hx.getArchGroupAndCopyInfo(10, 102, policy, copies, nullptr), 2);
    zk::db::faults::clearAll();
    EXPECT_TRUE(capture.contains("Error retrieving row for AG [10] in ArMgrHX::getArchGroupAndCopy(): "));
}

TEST_F(CopyLookupsTest, PrecedenceOfACopyLeavesTheOutputOnFailure) {
    sql("INSERT INTO archGroup (id, defaultCopy) VALUES (30, 0)");
    unsigned long precedence = 77;
    EXPECT_EQ(hx.getAGCPrecFromAGCId(10, 103, &precedence, nullptr), 0);
    EXPECT_EQ(precedence, 3u);
    precedence = 77;
    EXPECT_EQ(hx.getAGCPrecFromAGCId(30, 0, &precedence, nullptr), 9);  // no copies: no first copy
    EXPECT_EQ(precedence, 77u);
    EXPECT_EQ(hx.getAGCPrecFromAGCId(99, 103, &precedence, nullptr), 3);
    EXPECT_EQ(precedence, 77u);
    // Ids above 32 bits name no row, never the row of their low half.
    EXPECT_EQ(hx.getAGCPrecFromAGCId(0x100000000UL + 10, 0x100000000UL + 102, &precedence, nullptr), 9);
    EXPECT_EQ(precedence, 77u);
    unsigned long copyId = 0;
    EXPECT_EQ(hx.getAGCFromAGAndCopy(0x100000000UL + 10, 0x100000000UL + 4, &copyId, nullptr), 9);
    EXPECT_EQ(copyId, 0u);
}

TEST_F(CopyLookupsTest, PrimaryAndSourceCopies) {
    EXPECT_EQ(hx.isPrimaryCopy(10, 101, nullptr), 1);
    EXPECT_EQ(hx.isPrimaryCopy(10, 102, nullptr), 0);
    EXPECT_EQ(hx.isPrimaryCopy(99, 101, nullptr), -1);
    injectFetchFault();
    EXPECT_EQ(hx.isPrimaryCopy(10, 101, nullptr), -1);
    EXPECT_TRUE(capture.contains("Error retrieving Storage Policy record in ArMgrHX::isPrimaryCopy()"));

    bool source = false, primary = true;
    EXPECT_EQ(hx.isSourceCopy(10, 101, source, primary, nullptr), 0);
    EXPECT_TRUE(source && primary);
    // 101 is primary, so a copy others use as source is tested by making 102 a source.
    sql("UPDATE archGroupCopy SET sourceCopyId = 102 WHERE id IN (104, 105)");
    EXPECT_EQ(hx.isSourceCopy(10, 102, source, primary, nullptr), 0);
    EXPECT_TRUE(source);
    EXPECT_FALSE(primary);
    EXPECT_EQ(hx.isSourceCopy(10, 104, source, primary, nullptr), 0);
    EXPECT_FALSE(source);
    // Only copies of the policy asked count: under policy 20, copy 102 is no source.
    source = true;
    EXPECT_EQ(hx.isSourceCopy(20, 102, source, primary, nullptr), 0);
    EXPECT_FALSE(source);
    EXPECT_EQ(hx.isSourceCopy(99, 104, source, primary, nullptr), -1);
    injectFetchFault();
    EXPECT_EQ(hx.isSourceCopy(10, 104, source, primary, nullptr), -1);
    // The policy is read, its copies cannot be counted.
    sql("ALTER TABLE archGroupCopy RENAME TO unread");
    EXPECT_EQ(hx.isSourceCopy(10, 104, source, primary, nullptr), -1);
    sql("ALTER TABLE unread RENAME TO archGroupCopy");
    EXPECT_TRUE(capture.contains("Error retrieving Storage Policy record in ArMgrHX::isSourceCopy(): "));
}

TEST_F(CopyLookupsTest, MagneticCopy) {
    bool magnetic = false;
    EXPECT_EQ(hx.isMagneticCopy(101, magnetic), 0);
    EXPECT_TRUE(magnetic);
    EXPECT_EQ(hx.isMagneticCopy(102, magnetic), 0);
    EXPECT_FALSE(magnetic);
    magnetic = true;
    EXPECT_EQ(hx.isMagneticCopy(104, magnetic), 100);  // no streams: output unwritten
    EXPECT_TRUE(magnetic);
    EXPECT_TRUE(capture.contains("isMagneticCopy() failed for copy [104]"));
    injectFetchFault(2011);
    EXPECT_EQ(hx.isMagneticCopy(101, magnetic), 2011);
}

TEST_F(CopyLookupsTest, TopOnePredicates) {
    EXPECT_EQ(hx.hasSnapCopy(10, nullptr), 1);
    EXPECT_EQ(hx.hasSnapCopy(20, nullptr), 0);
    EXPECT_EQ(hx.hasSecondarySnapCopy(10, 1, nullptr), 1);  // 103: inactive, counted with flag 1
    EXPECT_EQ(hx.hasSecondarySnapCopy(10, 0, nullptr), 0);
    EXPECT_EQ(hx.hasSecondarySnapCopy(20, 1, nullptr), 0);  // 202: a secondary copy, not a snapshot
    EXPECT_EQ(hx.hasSecondarySnapCopy(40, 0, nullptr), 1);
    EXPECT_EQ(hx.hasSecondarySnapCopy(40, 1, nullptr), 1);  // 402's source is copy 1
    // Policy 50's only snapshot copy, inactive, has no source copy: no secondary one.
    sql("INSERT INTO archGroup (id, name, defaultCopy, type) VALUES (50, 'Tin', 501, 2)");
    EXPECT_EQ(hx.hasSecondarySnapCopy(50, 1, nullptr), 0);
    EXPECT_EQ(hx.hasNonMagneticCopy(10, nullptr), 1);
    EXPECT_EQ(hx.hasNonMagneticCopy(20, nullptr), 0);
    injectFetchFault();
    EXPECT_EQ(hx.hasSnapCopy(10, nullptr), -1);
    injectFetchFault();
    EXPECT_EQ(hx.hasSecondarySnapCopy(10, 0, nullptr), -1);
    EXPECT_TRUE(capture.contains("Error retrieving Copy record in ArMgrHX::hasSecondarySnapCopy(): [2011,"));
    injectFetchFault();
    EXPECT_EQ(hx.hasNonMagneticCopy(10, nullptr), -1);
}

TEST_F(CopyLookupsTest, CopiesWithoutDataPath) {
    sql("INSERT INTO archGroupCopy (id, archGroupId, copy, isActive, isSnapCopy, sourceCopyId) VALUES"
        " (106, 10, 6, 1, 0, 101)");
    std::vector<int> ids{42};
    EXPECT_EQ(hx.getCopyWithoutDataPath(10, ids), 0);
    EXPECT_EQ(ids, (std::vector<int>{104, 106}));  // by id; not the primary, snapshot or inactive copies
    EXPECT_EQ(hx.getCopyWithoutDataPath(40, ids), 0);
    EXPECT_EQ(ids, std::vector<int>{});  // 403: inactive
    injectFetchFault();
    EXPECT_EQ(hx.getCopyWithoutDataPath(10, ids), -1);
}

TEST_F(CopyLookupsTest, DefaultDataPath) {
    // Of two paths flagged as the default, the one with the lower id.
    sql("INSERT INTO MMDataPath (DataPathId, CopyId, DrivePoolId, Flag) VALUES (14, 102, 1, 1)");
    int path = -1, type = -1;
    EXPECT_EQ(hx.getDefaultDataPathforCopy(102, path, type), 0);
    EXPECT_EQ(path, 12);
    EXPECT_EQ(type, 2);
    EXPECT_EQ(hx.getDefaultDataPathforCopy(104, path, type), 0);
    EXPECT_EQ(path, 0);
    EXPECT_EQ(type, 0);
    sql("DELETE FROM MMDrivePool WHERE DrivePoolId = 1");
    EXPECT_EQ(hx.getDefaultDataPathforCopy(101, path, type), 0);
    EXPECT_EQ(path, 11);
    EXPECT_EQ(type, 0);
    injectFetchFault();
    EXPECT_EQ(hx.getDefaultDataPathforCopy(101, path, type), -1);
    // The path is read, its drive pool cannot be.
    sql("ALTER TABLE MMDrivePool RENAME TO unread");
    EXPECT_EQ(hx.getDefaultDataPathforCopy(102, path, type), -1);
    sql("ALTER TABLE unread RENAME TO MMDrivePool");
    EXPECT_TRUE(capture.contains("Error retrieving drive pool record of DrivePoolId ["));
}

TEST_F(CopyLookupsTest, DisasterRecoveryAndAnalyticsPolicies) {
    // A second policy of each kind, after policy 20 by id: the first is taken.
    sql("INSERT INTO archGroup (id, name, defaultCopy, type) VALUES (30, 'Later', 301, 4);"
        "INSERT INTO APP_Application (id, appTypeId, dataArchGrpID) VALUES (8, 1000, 30)");
    int policy = 0, type = 0, copy = 0;
    EXPECT_EQ(hx.getArchGroupForDR(policy, type, copy), 0);
    EXPECT_EQ(policy, 20);
    EXPECT_EQ(type, 4);
    EXPECT_EQ(copy, 201);
    sql("DELETE FROM APP_Application");
    copy = 77;
    EXPECT_EQ(hx.getArchGroupForDR(policy, type, copy), 0);
    EXPECT_EQ(policy, 1);
    EXPECT_EQ(type, 1000);
    EXPECT_EQ(copy, 77);
    injectFetchFault();
    EXPECT_EQ(hx.getArchGroupForDR(policy, type, copy), -1);

    EXPECT_EQ(hx.getAnalyticsPolicy(policy, nullptr), 0);
    EXPECT_EQ(policy, 20);
    sql("UPDATE archGroup SET type = 2");
    EXPECT_EQ(hx.getAnalyticsPolicy(policy, nullptr), 0);
    EXPECT_EQ(policy, 0);
    injectFetchFault();
    EXPECT_EQ(hx.getAnalyticsPolicy(policy, nullptr), -1);
    EXPECT_TRUE(capture.contains("Error in ArMgrHX::hasAnalyticsPolicy()"));
}

TEST_F(CopyLookupsTest, PolicyNameAndIdKeepQuotesLiteral) {
    int id = -1;
    EXPECT_EQ(hx.getArchGroupIDByName("Ana'lytics", id, nullptr), 0);
    EXPECT_EQ(id, 20);
    sql("INSERT INTO archGroup (id, name) VALUES (30, 'Gold')");  // a later policy of a name taken: the first wins
    EXPECT_EQ(hx.getArchGroupIDByName("Gold", id, nullptr), 0);
    EXPECT_EQ(id, 10);
    EXPECT_EQ(hx.getArchGroupIDByName("x' OR '1'='1", id, nullptr), 0);
    EXPECT_EQ(id, 0);
    std::string name = "old";
    EXPECT_EQ(hx.getArchGroupNameById(name, 10, nullptr), 0);
    EXPECT_EQ(name, "Gold");
    EXPECT_EQ(hx.getArchGroupNameById(name, 99, nullptr), 0);
    EXPECT_EQ(name, "");
    injectFetchFault();
    EXPECT_EQ(hx.getArchGroupNameById(name, 10, nullptr), -1);
    injectFetchFault();
    EXPECT_EQ(hx.getArchGroupIDByName("Gold", id, nullptr), -1);
}

TEST_F(CopyLookupsTest, ReadsThroughTheCallersTransaction) {
    DBtran tran;
    ASSERT_EQ(tran.startTran(), 0);
    EXPECT_EQ(hx.isPrimaryCopy(10, 101, &tran), 1);
    EXPECT_EQ(hx.hasSnapCopy(10, &tran), 1);
    EXPECT_TRUE(tran.isActive());
    tran.rollbackTran();
}

}  // namespace
