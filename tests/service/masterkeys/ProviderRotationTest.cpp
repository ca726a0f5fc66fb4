// Every key of one provider moved to new master keys of that provider in one
// transaction, the deployment's password key and reserved data included:
// all or none of the key rows change.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "frame/ArchiveManagerHX.h"
#include "platform/db/DBFaults.h"
#include "platform/db/DBProcRegistry.h"
#include "platform/db/DBtran.h"
#include "service/deploymentkeys/DeploymentKeyRows.h"
#include "service/deploymentkeys/ReservedData.h"
#include "tests/service/masterkeys/MasterKeysTestKit.h"

namespace {

using zk::test::KeyRow;

// The operation each read of a copy's key pair asked for, read through the catalogue's own body.
std::vector<long long> g_operations;
// Set from what replaceProcedure returns when recordingBody goes in; recordingBody calls through
// it, and the test puts it back afterwards.
zk::db::ProcBody g_catalogueBody = nullptr;
// Notes input 1, the operation, and then runs the catalogue's real body, so a rotation under
// observation still gets its true rows and status.
int recordingBody(zk::db::ProcCall& call) {
    g_operations.push_back(call.intInput(1));
    return g_catalogueBody(call);
}

// Starts each test with copies 100 and 101 holding pairs under provider 1, while provider 2 exists
// but has no copy. The rows read at the end of SetUp are the baseline for telling whether a
// rotation moved a key or left it alone.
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
    // The caller owns this transaction, so the rotation's work becomes final at commitTran, and
    // the rows are read back after that.
    DBtran tran;
    ASSERT_EQ(tran.startTran(), 0);
    ASSERT_EQ(hx.rotateMasterKeysForProvider(1, &tran, nullptr), 0);
    ASSERT_EQ(tran.commitTran(), 0);
    for (const auto& [copyId, before] : {std::pair{100, before100}, std::pair{101, before101}}) {
        const KeyRow after = copyKeys(copyId);
        EXPECT_NE(after.masterKeyId, before.masterKeyId) << copyId;
        EXPECT_EQ(after.keyProviderId, 1) << copyId;
        // Rotation changes the master key around the private key, not the pair itself: the public
        // key must stay the same and the pair must still work.
        EXPECT_EQ(after.publicKey, before.publicKey) << copyId;
        EXPECT_TRUE(pairWorks(after, copyId, kEntityCopy)) << copyId;
    }
    // One revoke request for each copy's replaced master key.
    EXPECT_EQ(revokeRows().size(), 2u);
    EXPECT_TRUE(log.contains("Successfully rotated master keys for all associated entities of key provider [1]"));

    // A provider with nothing, or only companies, rotates nothing.
    ASSERT_EQ(catalog.exec("INSERT INTO ArchCompanyEncProperties (CompanyId, PriKey, MasterKeyId, KeyProviderId) "
                           "VALUES (9, 'pri', 'mk', 2)"),
              0);
    // Provider 2 now has only company 9's row and provider 7 has no keys here. Both calls succeed,
    // the company keeps 'mk', and the revoke list stays at two rows.
    for (int provider : {2, 7}) EXPECT_EQ(hx.rotateMasterKeysForProvider(provider, nullptr, nullptr), 0);
    EXPECT_EQ(companyKeys(9).masterKeyId, "mk");
    EXPECT_EQ(revokeRows().size(), 2u);
}

// The catalogue tells a copy rotated on its own (2) from one rotated with
// every key of its provider (4).
TEST_F(ProviderRotation, CopiesAreReadAsPartOfTheProvidersRotation) {
    // The list is global to the process, so it is emptied before the recorder goes in.
    g_operations.clear();
    g_catalogueBody = zk::db::replaceProcedure("archCopyEncryptionInfo", &recordingBody);
    std::string name;
    const int single = hx.rotateMasterKeyForCopy(100, "", name, nullptr, nullptr, false);
    const int all = hx.rotateMasterKeysForProvider(1, nullptr, nullptr);
    // The real body goes back before the statuses are checked, so a failed check cannot leave the
    // recorder in place for later tests.
    zk::db::replaceProcedure("archCopyEncryptionInfo", g_catalogueBody);
    EXPECT_EQ(single, 0);
    EXPECT_EQ(all, 0);
    // The single rotation of copy 100 reads once with 2; the provider's rotation then reads copies
    // 100 and 101 with 4 each.
    EXPECT_EQ(g_operations, (std::vector<long long>{2, 4, 4}));
}

// The provider's copies cannot be listed: nothing moves.
TEST_F(ProviderRotation, AnUnreadableListOfTheProvidersCopiesMovesNothing) {
    zk::db::faults::injectNext(zk::db::faults::Point::Call, 9, "archGetEncKeyProviderAssociations");
    // The rotation answers with its own status 2, while the database's code 9 goes to the log.
    EXPECT_EQ(hx.rotateMasterKeysForProvider(1, nullptr, nullptr), 2);
    EXPECT_TRUE(log.contains("Error: Failed to get associated entities for provider [1]. ErrorCode[9]"));
    EXPECT_EQ(copyKeys(100).masterKeyId, before100.masterKeyId);
    EXPECT_EQ(copyKeys(101).masterKeyId, before101.masterKeyId);
}

TEST_F(ProviderRotation, AFailingCopyLeavesEveryKeyRowAsItWas) {
    // Copy 101 now names a master key that does not exist, so its private key cannot be opened for
    // the move. No transaction is passed in, so the rotation itself has to undo whatever it did
    // for copy 100.
    ASSERT_EQ(catalog.exec("UPDATE ArchCopyEncProperties SET MasterKeyId = 'no such key' WHERE CopyId = 101"), 0);
    const int status = hx.rotateMasterKeysForProvider(1, nullptr, nullptr);
    EXPECT_NE(status, 0);
    EXPECT_TRUE(log.contains("Error: Failed to rotate master key for copyId [101]. ErrorCode[" +
                             std::to_string(status) + "]"));
    EXPECT_EQ(copyKeys(100).masterKeyId, before100.masterKeyId);
    // An unchanged row is not enough: the old master key must still open copy 100's private key.
    EXPECT_TRUE(pairWorks(copyKeys(100), 100, kEntityCopy));
}

TEST_F(ProviderRotation, TheDeploymentsKeysMoveWithTheCopiesOrNothingDoes) {
    std::string keyText, data;
    // The password key and the reserved data join the two copies under provider 1, so four keys
    // have to move.
    ASSERT_EQ(hx.getZkPwdV5EncKey(keyText, nullptr), 0);
    ASSERT_EQ(setQDCReservedData("00112233445566778899aabbccddeeff"), 0u);
    const auto passwordMasterKey = [] {
        ArchGetZkPwdV5EncryptionInfo_t row;
        EXPECT_EQ(amhx::deploymentkeys::readPasswordKey("", nullptr, row), 0);
        return std::string(row.o_MasterKeyId);
    };
    const std::string before = passwordMasterKey();
    ASSERT_EQ(hx.rotateMasterKeysForProvider(1, nullptr, nullptr), 0);
    // The second rotation below must leave things as this first, successful one left them, so its
    // results are the new baseline.
    const KeyRow rotated100 = copyKeys(100);
    EXPECT_NE(rotated100.masterKeyId, before100.masterKeyId);
    const std::string rotated = passwordMasterKey();
    EXPECT_NE(rotated, before);
    EXPECT_EQ(revokeRows().size(), 4u);  // two copies, the password key, the reserved data
    std::string text;
    EXPECT_EQ(hx.getZkPwdV5EncKey(text, nullptr), 0);
    // Only the master key around the password key changed; its text is the same, so values
    // encrypted under it stay readable.
    EXPECT_EQ(text, keyText);
    EXPECT_EQ(getQDCReservedData(data), 0u);
    EXPECT_EQ(data, "00112233445566778899aabbccddeeff");

    // A password key that does not open stops the rotation of every key.
    ASSERT_EQ(catalog.exec("UPDATE ArchDeploymentEncProperties SET EncData = '00' WHERE Name = 'ZkPwdV5EncKey'"), 0);
    const int status = hx.rotateMasterKeysForProvider(1, nullptr, nullptr);
    EXPECT_NE(status, 0);
    EXPECT_TRUE(log.contains("Error: Failed to rotate ZKPassword V5 master key. ErrorCode[" + std::to_string(status) +
                             "]"));
    EXPECT_EQ(copyKeys(100).masterKeyId, rotated100.masterKeyId);
    EXPECT_EQ(passwordMasterKey(), rotated);
}

}  // namespace
