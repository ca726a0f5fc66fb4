/*
 * Checks how hx reads policies, copies, archive files and copy info back from a seeded catalogue.
 * The fixture adds archive file rows to those of the shared kit, and each test fills a key or
 * argument record, calls hx, then compares the status and the output record with the rows. Within
 * a test, later steps build on earlier SQL changes and injected faults, so their order matters.
 */
#include <cstring>

#include "Db/Tbl/archFile.h"
#include "Db/Tbl/archFileCopy.h"
#include "Db/Tbl/archGroup.h"
#include "Db/Tbl/archGroupCopy.h"
#include "frame/records/PolicyKeys.h"
#include "keys/wraps/EncryptionKeyRecords.h"
#include "platform/db/DBtran.h"
#include "service/policy/PolicyLookupRecords.h"
#include "tests/service/policy/PolicyTestKit.h"
#include "tests/support/OwnSql.h"

namespace {

using policytest::PolicyTest;

class PolicyPropertiesTest : public PolicyTest {
protected:
    void SetUp() override {
        PolicyTest::SetUp();
        // Both files have id 1000 and differ only by quadrelId and name, so a look-up by id alone
        // could not tell them apart. The rows point at policy 10 and copy 101, which the base
        // SetUp has just made.
        sql("INSERT INTO archFile (id, quadrelId, name, archGroupId, appId, fileType) VALUES"
            " (1000, 2, 'afile-local', 10, 500, 1), (1000, 3, 'afile-other', 10, 500, 1);"
            "INSERT INTO archFileCopy (archFileId, quadrelId, archCopyId, physicalSize) VALUES (1000, 2, 101, 4096);");
    }
};

TEST_F(PolicyPropertiesTest, PolicyAndCopyRowsComeWithoutDescription) {
    ArchGroupKey_t policyKey{10};
    ArchGroup_t policy;
    ASSERT_EQ(hx.getProperties(policyKey, policy, nullptr), 0);
    EXPECT_STREQ(policy.name, "SP-Main");
    EXPECT_EQ(policy.defaultSnapCopy, 103);
    // The seed stores 'main policy' here and 'first copy' for copy 101, so a null means the reader
    // left the text out, not that the column is NULL.
    EXPECT_EQ(policy.description, nullptr);
    EXPECT_STREQ(policy.mediaPassword, "");  // stored, but no caller of this reader needs it

    ArchGroupCopyKey_t copyKey{101};
    ArchGroupCopy_t copy;
    ASSERT_EQ(hx.getProperties(copyKey, copy, nullptr), 0);
    EXPECT_STREQ(copy.name, "Primary");
    EXPECT_EQ(copy.waitForIfBusy, 60);
    EXPECT_EQ(copy.description, nullptr);
}

TEST_F(PolicyPropertiesTest, ArchiveFilesAreFoundWithTheirDeployment) {
    ArchFileKey_t local{1000, 2};
    ArchFileKey_t other{1000, 3};
    ArchFile_t file;
    ASSERT_EQ(hx.getProperties(local, file, nullptr), 0);
    EXPECT_STREQ(file.name, "afile-local");
    // The same record is filled a second time, so the name must be overwritten.
    ASSERT_EQ(hx.getProperties(other, file, nullptr), 0);
    EXPECT_STREQ(file.name, "afile-other");

    // The key takes file, copy, then quadrelId, unlike the column order of the INSERT above.
    ArchFileCopyKey_t copyKey{1000, 101, 2};
    ArchFileCopy_t afileCopy;
    ASSERT_EQ(hx.getProperties(copyKey, afileCopy, nullptr), 0);
    EXPECT_EQ(afileCopy.physicalSize, 4096);
}

TEST_F(PolicyPropertiesTest, AMissingRowLeavesTheRecordUntouched) {
    // Id 1000 exists for quadrelId 2 and 3, so only the 4 makes this key miss.
    ArchFileKey_t missing{1000, 4};
    ArchFile_t file;
    file.appId = 42;
    EXPECT_EQ(hx.getProperties(missing, file, nullptr), 2);
    EXPECT_EQ(file.appId, 42);
    EXPECT_TRUE(capture.contains("Failed with error [100]"));

    ArchGroupKey_t policyKey{10};
    ArchGroup_t policy;
    policy.maxStreams = 9;
    injectFetchFault();
    // Policy 10 does exist: a failed fetch gives the same 2 as a missing row, and also leaves the
    // record alone.
    EXPECT_EQ(hx.getProperties(policyKey, policy, nullptr), 2);
    EXPECT_EQ(policy.maxStreams, 9);
}

TEST_F(PolicyPropertiesTest, CopyInfoNamesAndDefaultDrivePool) {
    // A second default path of the copy, after path 2 by id.
    sql("INSERT INTO MMDataPath (DataPathId, CopyId, DrivePoolId, HostClientId, Flag) VALUES (6, 102, 50, 900, 1)");
    GetAGCInfoArgs_t args;
    args.archGroupCopyId = 102;
    GetAGCInfoRet_t ret;
    ASSERT_EQ(hx.getArchGroupCopyInfo(&args, &ret), 0);
    EXPECT_EQ(ret.archGroupId, 10);
    EXPECT_EQ(ret.copyName, "Secondary");
    EXPECT_EQ(ret.archGroupName, "SP-Main");
    // Paths 2 (pool 51) and 6 (pool 50) both have Flag 1. Getting 51 shows that the lower path id
    // decides, not the lower pool id.
    EXPECT_EQ(ret.drivePoolId, 51);

    sql("UPDATE MMDataPath SET Flag = 0 WHERE CopyId = 102");
    GetAGCInfoRet_t noPath;
    noPath.drivePoolId = 5;
    // Having no default path is no error: the preset 5 is replaced by 0 and the names are still
    // filled.
    EXPECT_EQ(hx.getArchGroupCopyInfo(&args, &noPath), 0);
    EXPECT_EQ(noPath.drivePoolId, 0);
    EXPECT_EQ(noPath.copyName, "Secondary");
    // A data path that cannot be read (the third read) gives the catalogue's code.
    zk::db::faults::injectAfter(zk::db::faults::Point::Fetch, 2, 2011);
    GetAGCInfoRet_t unreadable;
    unreadable.drivePoolId = 5;
    EXPECT_EQ(hx.getArchGroupCopyInfo(&args, &unreadable), 2011);
    // Unlike the case without a path, a failed read keeps the caller's value.
    EXPECT_EQ(unreadable.drivePoolId, 5);
    EXPECT_TRUE(capture.contains("Error fetching default drivepool for copy [102]: [injected fault at fetch]"));

    sql("DELETE FROM archGroup WHERE id = 10");
    GetAGCInfoRet_t noPolicy;
    EXPECT_EQ(hx.getArchGroupCopyInfo(&args, &noPolicy), 100);
    // The copy row still names policy 10, so its fields are filled before the policy look-up fails
    // with 100.
    EXPECT_EQ(noPolicy.copyName, "Secondary");
    EXPECT_EQ(noPolicy.archGroupId, 10);
    EXPECT_TRUE(capture.contains("Error fetching row for SP [10]"));

    args.archGroupCopyId = 999;
    EXPECT_EQ(hx.getArchGroupCopyInfo(&args, &noPolicy), 100);
}

// The caller's transaction sees its own changes before they are committed.
TEST_F(PolicyPropertiesTest, CopyInfoReadsInTheCallersTransaction) {
    DBtran tran;
    ASSERT_EQ(tran.startTran(), 0);
    ASSERT_EQ(zk::test::execStatement(&tran, "UPDATE archGroupCopy SET name = 'Renamed' WHERE id = 102", {}), 0);
    ASSERT_EQ(zk::test::execStatement(&tran, "UPDATE archGroup SET name = 'SP-Renamed' WHERE id = 10", {}), 0);
    ASSERT_EQ(zk::test::execStatement(&tran, "UPDATE MMDataPath SET DrivePoolId = 50 WHERE CopyId = 102", {}), 0);
    GetAGCInfoArgs_t args;
    args.archGroupCopyId = 102;
    args.tran = &tran;
    GetAGCInfoRet_t ret;
    EXPECT_EQ(hx.getArchGroupCopyInfo(&args, &ret), 0);
    EXPECT_EQ(ret.copyName, "Renamed");
    EXPECT_EQ(ret.archGroupName, "SP-Renamed");
    // The seed gives copy 102 pool 51, so 50 can only come from the uncommitted update.
    EXPECT_EQ(ret.drivePoolId, 50);
    // The look-up must leave the caller's transaction open, to be ended by the caller.
    EXPECT_TRUE(tran.isActive());
    tran.rollbackTran();
}

}  // namespace
