// Master-key rotation of copies and companies, end to end with the revocation
// pass: under the built-in provider and under the AWS KMS stand-in, old data
// stays readable after a rotation, and each replaced master key is revoked
// once, only when it is no longer current.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Db/Tbl/ArchEncKeyProvider.h"
#include "catalog/access/ColumnText.h"
#include "frame/ArchiveManagerHX.h"
#include "keys/providers/AWSKeyProvider.h"
#include "keys/providers/MasterKeyIdForLog.h"
#include "platform/db/DBFaults.h"
#include "platform/db/DBProcRegistry.h"
#include "platform/db/DBtran.h"
#include "tests/keys/AwsKmsStub.h"
#include "tests/service/masterkeys/MasterKeysTestKit.h"

namespace {

using zk::test::KeyRow;
using zk::test::RevokeRow;

// The operation that each read of a company's key row asked of the catalogue.
std::vector<long long> companyReads;
// The procedure's real body, filled in when a test installs recordCompanyRead. It has to be set
// before the first recorded call, which goes on through it.
zk::db::ProcBody companyReadBody = nullptr;
// Notes input 1 and passes the call on, so the read behaves as it would without the recorder.
int recordCompanyRead(zk::db::ProcCall& call) {
    companyReads.push_back(call.intInput(1));
    return companyReadBody(call);
}

class Rotation : public zk::test::MasterKeysTest {
protected:
    void SetUp() override {
        MasterKeysTest::SetUp();
        addAwsProvider(3, "aws");
    }

    std::vector<std::string> deletedKeys() const { return kms.deletedKeys(); }
    // A data key as a backup stored it under the row's public key, and whether the row's private key opens it.
    bool opens(const KeyRow& row, int entityId, int entityType, const ZkcBucket& stored, const ZkcBucket& dataKey) {
        // An empty private key counts as not opening, and decryption is then not attempted.
        const ZkcBucket priKey = openPriKey(row, entityId, entityType);
        return !priKey.empty() && Zkc::decryptDataKey(stored, priKey) == dataKey;
    }
    // Moves the test's clock forward and runs one pass. The steps add up over a test: 23 hours and
    // then 2 put the second pass 25 hours after the start.
    void revocationPassAfter(int hours) {
        now += hours * 3600;
        AMEncryption().revokeMasterKeys();
    }

    // Stands in for the key service at the host that the provider uses for us-east-1. As a member
    // it exists before SetUp adds the provider.
    zk::test::AwsKmsStub kms{{AWSKeyProvider::endpointHost("us-east-1")}, "AKID", "secret"};
    ArchiveManagerHX hx{nullptr};
    const ZkcBucket dataKey = Zkc::getRand(32);
};

TEST_F(Rotation, BuiltInCopyKeyMovesToANewMasterKeyAndTheOldOneIsRevokedOnce) {
    ASSERT_EQ(hx.setRsaPairForCopy(100, "", nullptr), 0u);
    const KeyRow before = copyKeys(100);
    // Wrapped before the rotation, as an old backup would have it. The rotation keeps the public
    // key and wraps the private key anew, so this has to open with both rows.
    const ZkcBucket stored = wrapUnderPublicKey(before, dataKey);

    // A value the rotation must replace: with an empty provider argument it reports the provider
    // that the copy already has.
    std::string providerName = "untouched";
    ASSERT_EQ(hx.rotateMasterKeyForCopy(100, "", providerName, nullptr, nullptr, false), 0);
    EXPECT_EQ(providerName, "builtin");
    const KeyRow after = copyKeys(100);
    EXPECT_EQ(after.publicKey, before.publicKey);
    EXPECT_NE(after.masterKeyId, before.masterKeyId);
    EXPECT_NE(after.privateKey, before.privateKey);
    EXPECT_EQ(after.keyProviderId, 1);
    EXPECT_TRUE(opens(after, 100, kEntityCopy, stored, dataKey));
    const std::vector<RevokeRow> rows = revokeRows();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].entityId, 100);
    EXPECT_EQ(rows[0].entityType, kEntityCopy);
    EXPECT_EQ(rows[0].oldMasterKeyId, before.masterKeyId);
    EXPECT_EQ(rows[0].newMasterKeyId, after.masterKeyId);
    // Both ids in one number: 1 * 10 + 1 = 11 means that the built-in provider is the old and the
    // new one.
    EXPECT_EQ(rows[0].oldKeyProviderId * 10 + rows[0].newKeyProviderId, 11);
    // The age is counted from the rotation, which the pass below compares with a clock 25 hours
    // later.
    EXPECT_EQ(rows[0].revokeTime, now);
    EXPECT_TRUE(log.contains("Successfully encrypted priKey using a new master key for copyId [100]."));

    revocationPassAfter(25);
    EXPECT_TRUE(revokeRows().empty());
    // Builds the expected line with the same helper that shortens an id for the log, since the
    // full id must not appear there.
    const auto revoking = [&](const std::string& id) {
        return log.contains("Revoking master key [" + masterKeyIdForLog(nullptr, id, false) + "]");
    };
    EXPECT_TRUE(revoking(before.masterKeyId));
    EXPECT_FALSE(revoking(after.masterKeyId));
    EXPECT_FALSE(log.contains(before.masterKeyId));  // the built-in master key itself is never written out
    EXPECT_TRUE(opens(copyKeys(100), 100, kEntityCopy, stored, dataKey));
}

TEST_F(Rotation, OutsideProviderKeysAreRevokedOnceAndOnlyWhenNoLongerCurrent) {
    ASSERT_EQ(hx.setRsaPairForCopy(101, "aws", nullptr), 0u);
    const KeyRow first = copyKeys(101);
    ASSERT_EQ(first.keyProviderId, 3);
    const ZkcBucket stored = wrapUnderPublicKey(first, dataKey);

    // Two rotations, then one whose store never commits: its master key is never current.
    std::string name;
    // An empty provider argument and the copy's own provider by name, used for the next rotation,
    // both stay with provider 3.
    ASSERT_EQ(hx.rotateMasterKeyForCopy(101, "", name, nullptr, nullptr, false), 0);
    EXPECT_EQ(name, "aws");
    const KeyRow second = copyKeys(101);
    ASSERT_EQ(hx.rotateMasterKeyForCopy(101, "aws", name, nullptr, nullptr, false), 0);
    const KeyRow third = copyKeys(101);
    // Makes the store's commit fail, after the new master key has been made and its revoke-list
    // row written.
    zk::db::faults::injectNext(zk::db::faults::Point::Commit, 5);
    EXPECT_NE(hx.rotateMasterKeyForCopy(101, "", name, nullptr, nullptr, false), 0);
    EXPECT_EQ(copyKeys(101).masterKeyId, third.masterKeyId);
    // The row of the failed rotation is still there. Its old key is the third, which remains
    // current, and its new key is the one that was not taken into use.
    ASSERT_EQ(revokeRows().size(), 3u);
    const std::string neverCurrent = revokeRows()[2].newMasterKeyId;
    EXPECT_TRUE(opens(third, 101, kEntityCopy, stored, dataKey));

    // The limit lies between 23 and 25 hours: this pass leaves the three rows alone and the next
    // one clears them.
    revocationPassAfter(23);  // not old enough
    EXPECT_TRUE(deletedKeys().empty());
    EXPECT_EQ(revokeRows().size(), 3u);
    revocationPassAfter(2);
    // The third key is named as old in the last row but is not deleted, because it is still the
    // copy's key. That row costs its new key instead, so a pass has to compare both ids with the
    // key in use.
    EXPECT_EQ(deletedKeys(), (std::vector<std::string>{first.masterKeyId, second.masterKeyId, neverCurrent}));
    EXPECT_TRUE(revokeRows().empty());
    // A further pass finds an empty list, so the number of deletions stays at 3.
    revocationPassAfter(25);
    EXPECT_EQ(deletedKeys().size(), 3u);
    EXPECT_TRUE(opens(copyKeys(101), 101, kEntityCopy, stored, dataKey));
}

TEST_F(Rotation, CopyMovesToAnotherProviderAndCompaniesStayWithOutsideOnes) {
    ASSERT_EQ(hx.setRsaPairForCopy(100, "", nullptr), 0u);
    const ZkcBucket stored = wrapUnderPublicKey(copyKeys(100), dataKey);
    std::string name;
    ASSERT_EQ(hx.rotateMasterKeyForCopy(100, "aws", name, nullptr, nullptr, false), 0);
    EXPECT_EQ(name, "aws");
    EXPECT_EQ(copyKeys(100).keyProviderId, 3);
    EXPECT_TRUE(opens(copyKeys(100), 100, kEntityCopy, stored, dataKey));
    // back() is the row of the latest rotation, so it is read before anything else is rotated.
    EXPECT_EQ(revokeRows().back().oldKeyProviderId, 1);
    EXPECT_EQ(revokeRows().back().newKeyProviderId, 3);

    ASSERT_EQ(hx.setRsaPairForCompany(9, 3, nullptr), 0u);
    ASSERT_EQ(hx.setRsaPairForCompany(8, 3, nullptr), 0u);
    const KeyRow otherCompany = companyKeys(8);
    const KeyRow company = companyKeys(9);
    const ZkcBucket companyData = wrapUnderPublicKey(company, dataKey);
    // A company cannot be moved to the built-in provider: 186, and its key row is left for the
    // rotation below.
    EXPECT_EQ(hx.rotateMasterKeyForCompany(9, 1, nullptr, nullptr), 186);
    companyReadBody = zk::db::replaceProcedure("archCompanyEncryptionInfo", &recordCompanyRead);
    // Provider 0 keeps the company's current one. The status is kept and asserted after the real
    // procedure is back, because a failing ASSERT here would return with the recorder still
    // installed.
    const int rotatedStatus = hx.rotateMasterKeyForCompany(9, 0, nullptr, nullptr);
    zk::db::replaceProcedure("archCompanyEncryptionInfo", companyReadBody);
    ASSERT_EQ(rotatedStatus, 0);
    EXPECT_EQ(companyReads, std::vector<long long>{0});  // a plain read: not whether a provider may be set
    const KeyRow rotated = companyKeys(9);
    EXPECT_EQ(rotated.keyProviderId, 3);
    EXPECT_NE(rotated.masterKeyId, company.masterKeyId);
    EXPECT_NE(rotated.privateKey, company.privateKey);  // wrapped again, under the new master key
    EXPECT_TRUE(opens(rotated, 9, kEntityCompany, companyData, dataKey));
    EXPECT_EQ(revokeRows().back().entityType, 61);  // a company owns the replaced key
    EXPECT_EQ(companyKeys(8).masterKeyId, otherCompany.masterKeyId);  // company 8 kept its key

    revocationPassAfter(25);
    EXPECT_EQ(deletedKeys(), std::vector<std::string>{company.masterKeyId});  // built-in keys need no revoking
}

// The new provider is looked up on the caller's transaction: one added on it
// takes the key before anything is committed.
TEST_F(Rotation, ACopyMovesToAProviderAddedOnTheCallersTransaction) {
    ASSERT_EQ(hx.setRsaPairForCopy(100, "", nullptr), 0u);
    const ZkcBucket stored = wrapUnderPublicKey(copyKeys(100), dataKey);
    DBtran tran;
    ASSERT_EQ(tran.startTran(), 0);
    // The row is inserted on the open transaction and not yet committed, so a look-up on another
    // connection could not count on finding "fresh".
    ArchEncKeyProvider_t provider;
    provider.KeyProviderId = 4;
    amhx::copyText(provider.KeyProviderName, "fresh");
    provider.KeyProviderType = 1;
    provider.EncType = 3;
    provider.EncKeyLength = 256;
    ArchEncKeyProvider providers(&tran);
    providers.setValues(&provider);
    ASSERT_EQ(providers.rowInsert(true), 0);
    std::string name;
    EXPECT_EQ(hx.rotateMasterKeyForCopy(100, "fresh", name, &tran, nullptr, false), 0);
    // The rotation leaves the commit to its caller, so provider and key become permanent together
    // here.
    ASSERT_EQ(tran.commitTran(), 0);
    EXPECT_EQ(copyKeys(100).keyProviderId, 4);
    EXPECT_TRUE(opens(copyKeys(100), 100, kEntityCopy, stored, dataKey));
}

TEST_F(Rotation, RefusalsWriteNothing) {
    // Copy 101 and company 10 have a provider but no key pair; company 11 has neither. Copy 100
    // has no row at all.
    ASSERT_EQ(catalog.exec("INSERT INTO ArchCopyEncProperties (CopyId, KeyProviderId) VALUES (101, 1);"
                           "INSERT INTO ArchCompanyEncProperties (CompanyId, KeyProviderId) VALUES (10, 3);"
                           "INSERT INTO ArchCompanyEncProperties (CompanyId) VALUES (11)"),
              0);
    // Copy 101 appears twice: an unknown provider name gives 167 although its private key is
    // missing too, so the name is checked before the key.
    struct Case {
        int copyId;
        const char* provider;
        int status;
        const char* line;
    } cases[] = {
        {100, "", 184, "Error: Master key management is not enabled on this copyId [100] so rotating key is not "
                       "possible."},
        {101, "", 2, "Error: RSA private key is missing in Database for copyId [101]."},
        {101, "nosuch", 167, "Error: Invalid key provider [nosuch]."},
        {120, "", 196, "Error: Rotating master key or changing key provider for Disaster Recovery Storage Policy is "
                       "not allowed."},
        {103, "", 197, "Error: Rotating master key or changing key provider for global policy dependent copies is "
                       "not allowed."},
        {999, "", 9, "Error: Failed to get encryption information for copy [999]"},
    };
    for (const Case& c : cases) {
        // Cleared for each case, so that the line found was written by this call and not by an
        // earlier one.
        log.clear();
        std::string name = "untouched";
        EXPECT_EQ(hx.rotateMasterKeyForCopy(c.copyId, c.provider, name, nullptr, nullptr, false), c.status)
            << c.copyId;
        EXPECT_TRUE(log.contains(c.line)) << c.copyId;
        EXPECT_EQ(name, "untouched") << c.copyId;
    }
    EXPECT_EQ(hx.rotateMasterKeyForCompany(11, 0, nullptr, nullptr), 184);
    EXPECT_EQ(hx.rotateMasterKeyForCompany(10, 0, nullptr, nullptr), 2);
    EXPECT_TRUE(log.contains("Error: RSA private key is missing in Database for companyId [10]."));
    // Key rows that cannot be read.
    std::string name = "untouched";
    // The read itself fails here. The injected 9 is found in the log line, while the caller gets
    // 2.
    zk::db::faults::injectNext(zk::db::faults::Point::Call, 9, "archCopyEncryptionInfo");
    EXPECT_EQ(hx.rotateMasterKeyForCopy(100, "", name, nullptr, nullptr, false), 2);
    EXPECT_EQ(name, "untouched");
    EXPECT_TRUE(log.contains("Error: Failed to retrieve encryption information for copyId [100]. ErrorCode [9]"));
    zk::db::faults::injectNext(zk::db::faults::Point::Call, 9, "archCompanyEncryptionInfo");
    EXPECT_EQ(hx.rotateMasterKeyForCompany(10, 0, nullptr, nullptr), 2);
    EXPECT_TRUE(log.contains("Error: Failed to retrieve encryption information for companyId [10]. ErrorCode [9]"));
    // Checked once, after the refusals of copies and companies alike: none has put a key on the
    // revoke list or sent a request to the key service.
    EXPECT_TRUE(revokeRows().empty());
    EXPECT_TRUE(kms.requests().empty());
}

// The revoke-list row is written before the key row: a store that fails
// leaves it, naming a new master key that never became current.
TEST_F(Rotation, FailedStoreKeepsTheOldKeyAndItsRevokeRow) {
    ASSERT_EQ(hx.setRsaPairForCopy(100, "", nullptr), 0u);
    const KeyRow before = copyKeys(100);
    // Fails the write of the key row, by which time the revoke-list row has been stored.
    zk::db::faults::injectNext(zk::db::faults::Point::Register, 5);
    std::string name;
    EXPECT_EQ(hx.rotateMasterKeyForCopy(100, "", name, nullptr, nullptr, false), 2);
    EXPECT_TRUE(log.contains("Error: Failed to set RSA priKey in DB for copy [100] ErrorCode ["));
    EXPECT_EQ(copyKeys(100).masterKeyId, before.masterKeyId);
    ASSERT_EQ(revokeRows().size(), 1u);
    EXPECT_EQ(revokeRows()[0].oldMasterKeyId, before.masterKeyId);
    EXPECT_FALSE(revokeRows()[0].newMasterKeyId.empty());

    // On a caller's transaction the caller decides: its rollback keeps the old key.
    DBtran tran;
    ASSERT_EQ(tran.startTran(), 0);
    ASSERT_EQ(hx.rotateMasterKeyForCopy(100, "", name, &tran, nullptr, false), 0);
    ASSERT_EQ(tran.rollbackTran(), 0);
    EXPECT_EQ(copyKeys(100).masterKeyId, before.masterKeyId);
    // Beyond the unchanged id, the pair has to work, which shows that the private key was not
    // replaced either.
    EXPECT_TRUE(pairWorks(copyKeys(100), 100, kEntityCopy));
}

// On a caller's transaction the revoke-list row is the caller's to keep: a
// transaction that ends any way but a commit takes the row with it, so the
// new master key is revoked then, and KMS keeps only the current one.
TEST_F(Rotation, ANewMasterKeyIsRevokedWhenTheCallersTransactionDoesNotCommit) {
    ASSERT_EQ(hx.setRsaPairForCopy(101, "aws", nullptr), 0u);
    struct Case {
        const char* what;
        // Takes the pointer by reference, so that the case that drops an open transaction can
        // destroy it.
        std::function<void(std::unique_ptr<DBtran>&)> end;
        // The committed case has to come last: it leaves two live keys at the provider, while the
        // others expect to find one.
        bool committed;
    } cases[] = {
        {"rolled back", [](std::unique_ptr<DBtran>& tran) { ASSERT_EQ(tran->rollbackTran(), 0); }, false},
        {"rolled back after a failed commit",
         [](std::unique_ptr<DBtran>& tran) {
             // A commit that fails does not end the transaction; the rollback after it still has
             // to succeed, and the new key goes with it.
             zk::db::faults::injectNext(zk::db::faults::Point::Commit, 5);
             ASSERT_EQ(tran->commitTran(), 5);
             ASSERT_EQ(tran->rollbackTran(), 0);
         },
         false},
        {"dropped while open", [](std::unique_ptr<DBtran>& tran) { tran.reset(); }, false},
        {"committed", [](std::unique_ptr<DBtran>& tran) { ASSERT_EQ(tran->commitTran(), 0); }, true},
    };
    for (const Case& c : cases) {
        const KeyRow before = copyKeys(101);
        const size_t rowsBefore = revokeRows().size();
        auto tran = std::make_unique<DBtran>();
        ASSERT_EQ(tran->startTran(), 0);
        std::string name;
        ASSERT_EQ(hx.rotateMasterKeyForCopy(101, "", name, tran.get(), nullptr, false), 0) << c.what;
        c.end(tran);
        // Destroys the transaction in the cases where end has only finished it, so the checks
        // below see the state after its end in each case.
        tran.reset();
        const KeyRow after = copyKeys(101);
        EXPECT_EQ(after.masterKeyId != before.masterKeyId, c.committed) << c.what;
        EXPECT_EQ(revokeRows().size(), rowsBefore + (c.committed ? 1 : 0)) << c.what;
        // After a commit the old key is still live as well, since it waits on the revoke list for
        // a later pass. Otherwise the old key alone remains and the new one is gone.
        const std::vector<std::string> held =
            c.committed ? std::vector<std::string>{before.masterKeyId, after.masterKeyId}
                        : std::vector<std::string>{before.masterKeyId};
        EXPECT_EQ(kms.liveKeys(), held) << c.what;
        EXPECT_TRUE(pairWorks(after, 101, kEntityCopy)) << c.what;
    }

    // A provider-wide rotation is one transaction of its own: a copy that
    // fails after another moved takes the other's new master key with it.
    ASSERT_EQ(hx.setRsaPairForCopy(100, "aws", nullptr), 0u);
    // Spoils the private key of copy 101, so that its part of the provider-wide rotation fails.
    ASSERT_EQ(catalog.exec("UPDATE ArchCopyEncProperties SET PriKey = 'no such blob' WHERE CopyId = 101"), 0);
    // Taken after copy 100 got its key and before the rotation, so that any new master key left
    // behind would show as an extra element.
    const std::vector<std::string> held = kms.liveKeys();
    EXPECT_NE(hx.rotateMasterKeysForProvider(3, nullptr, nullptr), 0);
    EXPECT_EQ(kms.liveKeys(), held);
}

// Every way a company's rotation can stop once its key was opened: the key
// row keeps its master key, and a new master key that no revoke-list row
// names is revoked at once, so that none stays unused at the provider.
TEST_F(Rotation, ACompanyRotationThatStopsAfterTheDecryptKeepsItsKeyAndLeavesNoMasterKeyBehind) {
    ASSERT_EQ(hx.setRsaPairForCompany(9, 3, nullptr), 0u);  // master key "key-1"
    const KeyRow before = companyKeys(9);
    // 3000 characters, more than the column for the master key id takes.
    const std::string longId(3000, 'k');
    struct Case {
        const char* what;
        std::function<void()> arrange;
        int status;
        const char* line;
        // The total in the list, not this case's share: it grows to 1 and then 2, and stays there
        // once no further row can be written.
        size_t revokeRows;
        std::vector<std::string> revokedAtOnce;
    } cases[] = {
        {"the key row is not written", [] { zk::db::faults::injectNext(zk::db::faults::Point::Register, 5); }, 2,
         "Error: Failed to set RSA priKey in DB for companyId [9] ErrorCode [", 1, {}},
        {"the commit fails", [] { zk::db::faults::injectNext(zk::db::faults::Point::Commit, 5); }, 5,
         "Error committing transaction: [5, ", 2, {}},
        {"the revoke list refuses the row",
         [&] {
             // A trigger makes each insert into the revoke list fail. It stays until the next case
             // drops it.
             ASSERT_EQ(catalog.exec("CREATE TRIGGER refuse BEFORE INSERT ON ArchMasterKeyToRevoke "
                                    "BEGIN SELECT RAISE(ABORT, 'refused'); END"),
                       0);
         },
         2, "Error: Failed to add master key to revoke list for company [9] ErrorCode [", 2, {"key-4"}},
        {"the new key text is too long for its column",
         [&] {
             ASSERT_EQ(catalog.exec("DROP TRIGGER refuse"), 0);
             // A prepared answer with 4000 characters of ciphertext. The master key has been
             // created by then, so key-5 has to be revoked when its result does not fit.
             kms.answer("TrentService.Encrypt", {200, R"({"CiphertextBlob":")" + std::string(4000, 'b') + R"("})"});
         },
         2, "Error: New priKey or master key id of company [9] is longer than its column", 2, {"key-5"}},
        {"the new master key id is too long for its column",
         [&] {
             // The key now exists under an id that cannot be stored, so it has to be revoked with
             // the full id from this answer.
             kms.answer("TrentService.CreateKey", {200, R"({"KeyMetadata":{"KeyId":")" + longId +
                                                            R"(","Enabled":true}})"});
         },
         2, "Error: New priKey or master key id of company [9] is longer than its column", 2, {longId}},
        {"the provider makes no new master key",
         [&] { kms.answer("TrentService.CreateKey", {400, R"({"__type":"KMSInternalException"})"}); },
         AWSKeyProvider::kStatusFailed,
         "Error: Failed to encrypt priKey using new master key for companyId 9", 2, {}},
    };
    for (const Case& c : cases) {
        log.clear();
        c.arrange();
        // The deletions add up over the cases; the part of the list after this position belongs to
        // the current one.
        const size_t revokedBefore = deletedKeys().size();
        EXPECT_EQ(hx.rotateMasterKeyForCompany(9, 0, nullptr, nullptr), c.status) << c.what;
        EXPECT_TRUE(log.contains(c.line)) << c.what;
        const KeyRow after = companyKeys(9);
        EXPECT_EQ(after.masterKeyId, before.masterKeyId) << c.what;
        EXPECT_EQ(after.privateKey, before.privateKey) << c.what;
        EXPECT_EQ(revokeRows().size(), c.revokeRows) << c.what;
        const std::vector<std::string> all = deletedKeys();
        EXPECT_EQ(std::vector<std::string>(all.begin() + revokedBefore, all.end()), c.revokedAtOnce) << c.what;
    }
    // After six failed rotations the company's first key pair still works.
    EXPECT_TRUE(pairWorks(companyKeys(9), 9, kEntityCompany));
}

}  // namespace
