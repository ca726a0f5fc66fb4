#include <string>
#include <vector>

#include "service/policy/PolicyLookupRecords.h"
#include "tests/service/policy/PolicyTestKit.h"

namespace {

using policytest::PolicyTest;

class PolicySubclientsTest : public PolicyTest {};

TEST_F(PolicySubclientsTest, ApplicationsWithArchiveFilesOnAPolicy) {
    sql("INSERT INTO archFile (id, quadrelId, archGroupId, appId) VALUES (1, 2, 10, 502), (2, 2, 10, 500),"
        " (3, 2, 10, 502), (4, 2, 20, 503);");
    GetAppNumsInAgroupArgs_t args;
    args.archGroupId = 10;
    GetAppNumsInAgroupRet_t ret;
    ASSERT_EQ(hx.getAppNumsInArchGroup(&args, &ret), 0);
    EXPECT_EQ(ret.appIds, (std::vector<uint64_t>{500, 502}));

    args.archGroupId = 30;
    GetAppNumsInAgroupRet_t none;
    none.appIds.push_back(1);
    EXPECT_EQ(hx.getAppNumsInArchGroup(&args, &none), 48);
    EXPECT_EQ(none.appIds, (std::vector<uint64_t>{1}));

    args.archGroupId = 10;
    injectFetchFault();
    EXPECT_EQ(hx.getAppNumsInArchGroup(&args, &none), 2);
}

// Subclient 500 stays on policy 10; subclients 510 to 517 left it. Each left
// subclient has one job on the primary copy 101; only some still count: a
// finished (status 1, 3 or 14) incremental one does not.
class AppListByCopyTest : public PolicyTest {
protected:
    void SetUp() override {
        PolicyTest::SetUp();
        sql("INSERT INTO APP_uAGType (type, name) VALUES (33, 'File System');"
            "INSERT INTO APP_InstanceName (id, name) VALUES (1, 'DefaultInstance');"
            "INSERT INTO APP_BackupSetName (id, name) VALUES (1, 'defaultBackupSet');"
            "INSERT INTO APP_Application (id, clientId, appTypeId, instance, backupSet, subclientName) VALUES"
            " (510, 901, 33, 1, 1, 'no-stats'), (511, 901, 33, 1, 1, 'full-done'),"
            " (512, 901, 33, 1, 1, 'incr-done'), (513, 901, 33, 1, 1, 'already-copied'),"
            " (514, 901, 33, 1, 1, 'disabled'), (515, 901, 33, 1, 1, 'incr-failed'),"
            " (516, 901, 33, 1, 1, 'incr-done-3'), (517, 901, 33, 1, 1, 'incr-done-14');"
            "INSERT INTO JMJobDataStats (jobId, quadrelId, appId, archGrpId, archGrpCopyId, status, disabled) VALUES"
            " (1, 2, 510, 10, 101, 100, 0), (2, 2, 511, 10, 101, 100, 0), (3, 2, 512, 10, 101, 100, 0),"
            " (4, 2, 513, 10, 101, 100, 0), (4, 2, 513, 10, 102, 100, 0), (5, 2, 514, 10, 101, 100, 1),"
            " (6, 2, 515, 10, 101, 100, 0), (7, 2, 516, 10, 101, 100, 0), (8, 2, 517, 10, 101, 100, 0);"
            "INSERT INTO JMBkpStats (jobId, quadrelId, status, bkpLevel) VALUES (2, 2, 1, 1), (3, 2, 1, 2),"
            " (6, 2, 5, 2), (7, 2, 3, 2), (8, 2, 14, 2);");
    }
};

TEST_F(AppListByCopyTest, ListsAssociatedAndDepartedSubclientsThatStillNeedTheCopy) {
    GetAppListByAGCArgs_t args;
    args.archGroupId = 10;
    args.archGroupCopyId = 102;
    GetAppListByAGCRet_t ret;
    ASSERT_EQ(hx.getAppListByAGC(&args, &ret), 0);
    std::vector<std::string> names;
    for (const auto& app : ret.apps) names.emplace_back(app.subClientName);
    // Ordered by client, type, instance, backup set and subclient id.
    EXPECT_EQ(names, (std::vector<std::string>{"default", "no-stats", "full-done", "incr-failed"}));
    ASSERT_FALSE(ret.apps.empty());
    EXPECT_STREQ(ret.apps[0].clientName, "ma1");
    EXPECT_STREQ(ret.apps[0].appTypeName, "File System");
    EXPECT_STREQ(ret.apps[0].instanceName, "DefaultInstance");
    EXPECT_STREQ(ret.apps[0].backupSetName, "defaultBackupSet");
    EXPECT_EQ(ret.apps[0].subClientId, 500);

    injectFetchFault();
    EXPECT_EQ(hx.getAppListByAGC(&args, &ret), 2011);
    EXPECT_TRUE(capture.contains("Failed to retrieve applications for archGroup [10] copy [102]"));
}

TEST_F(PolicySubclientsTest, PolicyAndCopyOfAMediaGroup) {
    sql("INSERT INTO archStream (archGroupId, archGroupCopyId, stream, mediaGroupId, flags) VALUES"
        " (10, 102, 1, 80, 2), (10, 102, 2, 80, 0), (20, 201, 1, 81, 2);");
    GetAGCByMedGrpArgs_t args;
    args.mediaGroupId = 80;
    GetAGCByMedGrpRet_t ret;
    ASSERT_EQ(hx.getArchGroupCopyByMedGrp(&args, &ret), 0);
    EXPECT_EQ(ret.archGroupId, 10);
    EXPECT_EQ(ret.archGroupCopyId, 102);
    EXPECT_EQ(hx.getArchGroupCopyByMedGrp(&args, nullptr), -1);

    args.mediaGroupId = 81;  // used only by a stream with flag 2
    EXPECT_EQ(hx.getArchGroupCopyByMedGrp(&args, &ret), 100);
    args.mediaGroupId = 80;
    injectFetchFault();
    EXPECT_EQ(hx.getArchGroupCopyByMedGrp(&args, &ret), 2011);
}

TEST_F(PolicySubclientsTest, ERPolicies) {
    std::vector<int> ids{99};
    EXPECT_EQ(hx.getERArchGroupList(ids, nullptr), 0);
    EXPECT_TRUE(ids.empty());

    sql("UPDATE archGroup SET type = 2 WHERE id IN (20, 30)");
    EXPECT_EQ(hx.getERArchGroupList(ids, nullptr), 0);
    EXPECT_EQ(ids, (std::vector<int>{20, 30}));

    injectFetchFault();
    EXPECT_EQ(hx.getERArchGroupList(ids, nullptr), 2);
    EXPECT_TRUE(policytest::hasEvent(capture, 0x0D00000E));
}

}  // namespace
