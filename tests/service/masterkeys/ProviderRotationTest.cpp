// Every key of one provider moved to new master keys of that provider in one
// transaction: all or none of the key rows change.
#include <gtest/gtest.h>

#include "frame/ArchiveManagerHX.h"
#include "platform/db/DBtran.h"
#include "tests/service/masterkeys/MasterKeysTestKit.h"

namespace {

using zk::test::KeyRow;

class ProviderRotation : public zk::test::MasterKeysTest {
protected:
    void SetUp() override {
        MasterKeysTest::SetUp();
        addProvider(2, 1, 3, 256, "NULL", "second");
        ASSERT_EQ(hx.setRsaPairForCopy(100, "", nullptr), 0u);
        ASSERT_EQ(hx.setRsaPairForCopy(101, "", nullptr), 0u);
        before100 = copyKeys(100);
        before101 = copyKeys(101);
    }

    ArchiveManagerHX hx{nullptr};
    KeyRow before100, before101;
};

TEST_F(ProviderRotation, EveryCopyOfTheProviderMovesAndStaysWithIt) {
    DBtran tran;
    ASSERT_EQ(tran.startTran(), 0);
    ASSERT_EQ(hx.rotateMasterKeysForProvider(1, &tran, nullptr), 0);
    ASSERT_EQ(tran.commitTran(), 0);
    for (const auto& [copyId, before] : {std::pair{100, before100}, std::pair{101, before101}}) {
        const KeyRow after = copyKeys(copyId);
        EXPECT_NE(after.masterKeyId, before.masterKeyId) << copyId;
        EXPECT_EQ(after.keyProviderId, 1) << copyId;
        EXPECT_EQ(after.publicKey, before.publicKey) << copyId;
        EXPECT_TRUE(pairWorks(after, copyId, kEntityCopy)) << copyId;
    }
    EXPECT_EQ(revokeRows().size(), 2u);
    EXPECT_TRUE(log.contains("Successfully rotated master keys for all associated entities of key provider [1]"));

    // A provider with nothing, or only companies, rotates nothing.
    ASSERT_EQ(catalog.exec("INSERT INTO ArchCompanyEncProperties (CompanyId, PriKey, MasterKeyId, KeyProviderId) "
                           "VALUES (9, 'pri', 'mk', 2)"),
              0);
    for (int provider : {2, 7}) EXPECT_EQ(hx.rotateMasterKeysForProvider(provider, nullptr, nullptr), 0);
    EXPECT_EQ(companyKeys(9).masterKeyId, "mk");
    EXPECT_EQ(revokeRows().size(), 2u);
}

TEST_F(ProviderRotation, AFailingCopyLeavesEveryKeyRowAsItWas) {
    ASSERT_EQ(catalog.exec("UPDATE ArchCopyEncProperties SET MasterKeyId = 'no such key' WHERE CopyId = 101"), 0);
    const int status = hx.rotateMasterKeysForProvider(1, nullptr, nullptr);
    EXPECT_NE(status, 0);
    EXPECT_TRUE(log.contains("Error: Failed to rotate master key for copyId [101]. ErrorCode[" +
                             std::to_string(status) + "]"));
    EXPECT_EQ(copyKeys(100).masterKeyId, before100.masterKeyId);
    EXPECT_TRUE(pairWorks(copyKeys(100), 100, kEntityCopy));
}

TEST_F(ProviderRotation, TheDeploymentsKeysFailClearlyUntilTheirRotationIsBuilt) {
    ASSERT_EQ(catalog.exec("INSERT INTO ArchDeploymentEncProperties (Name, EncData, MasterKeyId, KeyProviderId) "
                           "VALUES ('ZkPwdV5EncKey', 'key', 'mk', 1)"),
              0);
    EXPECT_EQ(hx.rotateMasterKeysForProvider(1, nullptr, nullptr), 2);
    EXPECT_TRUE(log.contains("rotateZkPwdV5MasterKey is not built yet"));
    EXPECT_TRUE(log.contains("Error: Failed to rotate ZKPassword V5 master key. ErrorCode[2]"));
    EXPECT_EQ(copyKeys(100).masterKeyId, before100.masterKeyId);
}

}  // namespace
