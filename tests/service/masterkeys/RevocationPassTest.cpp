// The revocation pass on hand-made revoke-list rows under the AWS KMS
// stand-in: which of a row's two master keys it revokes against the owner's
// current ones, when a row is due, and when it stays.
#include <gtest/gtest.h>

#include "keys/providers/AWSKeyProvider.h"
#include "keys/wraps/AMEncryption.h"
#include "platform/db/DBFaults.h"
#include "platform/settings/Settings.h"
#include "tests/keys/AwsKmsStub.h"
#include "tests/service/masterkeys/MasterKeysTestKit.h"

namespace {

class RevocationPass : public zk::test::MasterKeysTest {
protected:
    void SetUp() override {
        MasterKeysTest::SetUp();
        addAwsProvider(3, "aws");
    }
    void TearDown() override {
        // One test shortens the waiting time; erasing it here restores the default for the next
        // test even if that one stops early.
        zk::settings::erase("RuderAdurare", "EncKeysRevokeTimeInHours");
        MasterKeysTest::TearDown();
    }

    // Adds a request with both its keys under provider 3. RevokeTime is in seconds: hoursAgo 25
    // gives now - 90000.
    void addRequest(int id, int entityId, int entityType, const std::string& oldKey, const std::string& newKey,
                    int hoursAgo) {
        ASSERT_EQ(catalog.exec("INSERT INTO ArchMasterKeyToRevoke (RevokeRequestId, EntityId, EntityType, "
                               "OldMasterKeyId, OldKeyProviderId, NewMasterKeyId, NewKeyProviderId, RevokeTime) "
                               "VALUES (" + std::to_string(id) + ", " + std::to_string(entityId) + ", " +
                               std::to_string(entityType) + ", " + quoted(oldKey) + ", 3, " + quoted(newKey) +
                               ", 3, " + std::to_string(now - hoursAgo * 3600LL) + ")"),
                  0);
    }
    std::vector<std::string> deletedKeys() const { return kms.deletedKeys(); }
    // Looks for ids 1 to 20 one by one, so the result is in ascending order and a request with a
    // higher id would go unnoticed.
    std::vector<long long> requestsLeft() const {
        std::vector<long long> ids;
        for (long long id = 1; id <= 20; ++id)
            if (catalog.scalar("SELECT COUNT(*) FROM ArchMasterKeyToRevoke WHERE RevokeRequestId = " +
                               std::to_string(id)) > 0)
                ids.push_back(id);
        return ids;
    }

    zk::test::AwsKmsStub kms{{AWSKeyProvider::endpointHost("us-east-1")}, "AKID", "secret"};
};

TEST_F(RevocationPass, RevokesWhatTheOwnerNoLongerUses) {
    // These rows hold each owner's current master key, against which both keys of a request are
    // compared. Copy 104 is left without a row on purpose.
    ASSERT_EQ(catalog.exec("INSERT INTO ArchCopyEncProperties (CopyId, MasterKeyId, KeyProviderId) VALUES "
                           "(100, 'c-new', 3), (101, 'c-old', 3), (102, 'c-later', 3), (103, 'c-same', 3);"
                           "INSERT INTO ArchCompanyEncProperties (CompanyId, MasterKeyId, KeyProviderId) VALUES "
                           "(9, 'k-new', 3)"),
              0);
    // The revoked list holds those of the two keys that differ from the owner's current one. Copy
    // 101 still uses c-old, so only c-2 goes; copy 102 uses c-later, so c-3 and c-4 both go. An
    // owner without a key row, or of an unknown type, loses nothing.
    struct Case {
        int entityId, entityType;
        const char *oldKey, *newKey;
        std::vector<std::string> revoked;
    } cases[] = {
        {100, kEntityCopy, "c-1", "c-new", {"c-1"}},                 // rotation completed
        {101, kEntityCopy, "c-old", "c-2", {"c-2"}},                 // rotation never took effect
        {102, kEntityCopy, "c-3", "c-4", {"c-3", "c-4"}},            // a later rotation replaced both
        {103, kEntityCopy, "c-same", "c-same", {}},                  // nothing superseded
        {104, kEntityCopy, "c-5", "c-6", {}},                        // the copy's key row is gone
        {9, kEntityCompany, "k-1", "k-new", {"k-1"}},
        {9, 5, "x-1", "x-2", {}},                                     // not an owner of master keys
        {102, kEntityCopy, "c-7", "c-7", {"c-7"}},                   // one key named twice: revoked once
    };
    for (const Case& c : cases) {
        const size_t before = deletedKeys().size();
        addRequest(1, c.entityId, c.entityType, c.oldKey, c.newKey, 25);
        AMEncryption().revokeMasterKeys();
        const std::vector<std::string> all = deletedKeys();
        EXPECT_EQ(std::vector<std::string>(all.begin() + before, all.end()), c.revoked) << c.oldKey;
        // The request is finished even when it revoked nothing. The next case relies on this, as
        // it uses id 1 again.
        EXPECT_TRUE(requestsLeft().empty()) << c.oldKey;
    }
}

TEST_F(RevocationPass, RowsWaitUntilOldEnoughAndStayWhileTheOwnerCannotBeRead) {
    ASSERT_EQ(catalog.exec("INSERT INTO ArchCopyEncProperties (CopyId, MasterKeyId, KeyProviderId) VALUES "
                           "(100, 'a-new', 3), (101, 'b-new', 3);"
                           "INSERT INTO NBGlobalParam (name, value) VALUES ('ZkPwdV5_MasterKeyId', 'p-new')"),
              0);
    addRequest(1, 100, kEntityCopy, "a-old", "a-new", 23);
    addRequest(2, 101, kEntityCopy, "b-old", "b-new", 25);
    addRequest(3, 2, kEntityDeployment, "p-old", "p-new", 25);
    addRequest(4, 101, kEntityCopy, "b-older", "b-new", 24);  // exactly the hours: not yet
    // Request 3 is old enough, but half of the deployment's current keys cannot be read, so the
    // pass must keep the request rather than risk a key still in use. The fault is spent on this
    // one call.
    zk::db::faults::injectNext(zk::db::faults::Point::Call, 5, "archGetQDCReservedData");
    AMEncryption().revokeMasterKeys();
    // Request 2 alone is both due and readable: request 1 is 23 hours old and request 4 exactly
    // 24, and the default wait has to be exceeded.
    EXPECT_EQ(deletedKeys(), std::vector<std::string>{"b-old"});
    EXPECT_EQ(requestsLeft(), (std::vector<long long>{1, 3, 4}));
    EXPECT_TRUE(log.contains("Error: Failed to get current master keys of entity [2]. ErrorCode [5]."));

    // With 22 hours to wait, the requests aged 23 and 24 hours are due as well, and request 3 can
    // now be read.
    zk::settings::set("RuderAdurare", "EncKeysRevokeTimeInHours", "22");
    AMEncryption().revokeMasterKeys();
    // After b-old from the first pass, the keys follow the request ids 1, 3, 4 and not their ages
    // of 23, 25 and 24 hours.
    EXPECT_EQ(deletedKeys(), (std::vector<std::string>{"b-old", "a-old", "p-old", "b-older"}));
    EXPECT_TRUE(requestsLeft().empty());
}

// Without the owner's current master key the pass cannot tell which key is
// unused: the row waits for a later pass.
TEST_F(RevocationPass, AFailedReadOfACopysOrCompanysKeyRowKeepsTheRow) {
    ASSERT_EQ(catalog.exec("INSERT INTO ArchCopyEncProperties (CopyId, MasterKeyId, KeyProviderId) VALUES "
                           "(100, 'a-new', 3);"
                           "INSERT INTO ArchCompanyEncProperties (CompanyId, MasterKeyId, KeyProviderId) VALUES "
                           "(9, 'k-new', 3)"),
              0);
    const struct {
        int entityId, entityType;
        const char* line;
    } cases[] = {
        {100, kEntityCopy, "Error: Failed to get copy [100] encryption properties. ErrorCode [5]."},
        {9, kEntityCompany, "Error: Failed to get company [9] encryption properties. ErrorCode [5]."},
    };
    for (const auto& c : cases) {
        log.clear();
        // The first case's request is meant to survive its pass. It has to go before id 1 is used
        // again, and the fetch count below is set for a list with a single due row.
        ASSERT_EQ(catalog.exec("DELETE FROM ArchMasterKeyToRevoke"), 0);
        // For company 9 neither key is the current k-new, so a pass that took the failed read for
        // an answer would delete both.
        addRequest(1, c.entityId, c.entityType, "old", "a-new", 25);
        zk::db::faults::injectAfter(zk::db::faults::Point::Fetch, 2, 5);  // past the due rows, at the key row
        AMEncryption().revokeMasterKeys();
        EXPECT_TRUE(deletedKeys().empty()) << c.line;
        EXPECT_EQ(requestsLeft(), std::vector<long long>{1}) << c.line;
        EXPECT_TRUE(log.contains(c.line)) << c.line;
    }
}

TEST_F(RevocationPass, AProviderThatRefusesLeavesAWarningAndTheRowGoes) {
    ASSERT_EQ(catalog.exec("INSERT INTO ArchCopyEncProperties (CopyId, MasterKeyId, KeyProviderId) VALUES "
                           "(100, 'a-new', 3)"),
              0);
    kms.answer("TrentService.ScheduleKeyDeletion", {400, "{\"__type\":\"NotFoundException\"}"});
    addRequest(1, 100, kEntityCopy, "a-old", "a-new", 25);
    addRequest(2, 100, kEntityCopy, "b-old", "a-new", 25);
    // addRequest writes provider 3, so the old key's provider is changed afterwards to 77, which
    // is not set up here; request 2 then fails with 180 instead of the provider's refusal.
    ASSERT_EQ(catalog.exec("UPDATE ArchMasterKeyToRevoke SET OldKeyProviderId = 77 WHERE RevokeRequestId = 2"), 0);
    AMEncryption().revokeMasterKeys();
    EXPECT_TRUE(log.contains("Warning: Failed to revoke old master key for requestId [1]. ErrorCode ["));
    EXPECT_TRUE(log.contains("Warning: Failed to revoke old master key for requestId [2]. ErrorCode [180]."));
    // A failed revocation is not tried again: the request goes, and the warning in the log is what
    // remains of it.
    EXPECT_TRUE(requestsLeft().empty());
}

// A request row that cannot be removed stays for the next pass; the others go.
TEST_F(RevocationPass, ARowThatCannotBeRemovedStaysForTheNextPass) {
    // The trigger blocks the delete of request 1 alone, so request 2 shows that the pass carries
    // on after the error.
    ASSERT_EQ(catalog.exec("INSERT INTO ArchCopyEncProperties (CopyId, MasterKeyId, KeyProviderId) VALUES "
                           "(100, 'a-new', 3);"
                           "CREATE TRIGGER keep BEFORE DELETE ON ArchMasterKeyToRevoke WHEN OLD.RevokeRequestId = 1 "
                           "BEGIN SELECT RAISE(ABORT, 'kept'); END"),
              0);
    addRequest(1, 100, kEntityCopy, "a-old", "a-new", 25);
    addRequest(2, 100, kEntityCopy, "b-old", "a-new", 25);
    AMEncryption().revokeMasterKeys();
    EXPECT_TRUE(log.contains("Error: Failed to remove revoke requestId [1] from DB. ErrorCode ["));
    EXPECT_EQ(requestsLeft(), std::vector<long long>{1});
    // The failed removal does not hold back the revocation: a-old is deleted at the provider
    // although its request stays listed.
    EXPECT_EQ(deletedKeys(), (std::vector<std::string>{"a-old", "b-old"}));
}

// The deployment's password key and its reserved data are both entity 2 of
// type 1: neither one's current master key is revoked by the other's rows.
TEST_F(RevocationPass, DeploymentKeepsThePasswordKeysAndTheReservedDatasCurrentKeys) {
    // The two current keys live in different tables, p-new in NBGlobalParam and r-new in
    // ArchDeploymentEncProperties, and a deployment request does not say which of them it
    // concerns.
    ASSERT_EQ(catalog.exec("INSERT INTO NBGlobalParam (name, value) VALUES ('ZkPwdV5_MasterKeyId', 'p-new');"
                           "INSERT INTO ArchDeploymentEncProperties (Name, EncData, MasterKeyId, KeyProviderId) "
                           "VALUES ('ReservedData', 'data', 'r-new', 3)"),
              0);
    addRequest(1, 2, kEntityDeployment, "p-old", "p-new", 25);
    addRequest(2, 2, kEntityDeployment, "r-old", "r-new", 25);
    AMEncryption().revokeMasterKeys();
    // Each request must be checked against both current keys. Compared with r-new alone, request 1
    // would lose p-new, which still protects the password key; request 2 would lose r-new the same
    // way.
    EXPECT_EQ(deletedKeys(), (std::vector<std::string>{"p-old", "r-old"}));
    EXPECT_TRUE(requestsLeft().empty());
}

}  // namespace
