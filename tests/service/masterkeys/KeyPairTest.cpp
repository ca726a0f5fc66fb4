// RSA key pairs of copies and companies: made once, under a new master key,
// working; refused for copies that take none, for the built-in provider at
// company level, and when a key text would be cut by its column.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "frame/ArchiveManagerHX.h"
#include "keys/providers/AWSKeyProvider.h"
#include "platform/db/DBFaults.h"
#include "platform/db/DBtran.h"
#include "tests/keys/AwsKmsStub.h"
#include "tests/service/masterkeys/MasterKeysTestKit.h"

namespace {

using zk::test::KeyRow;

class KeyPairs : public zk::test::MasterKeysTest {
protected:
    ArchiveManagerHX hx{nullptr};
};

// Copy 101's pair, made first, stays as it was.
TEST_F(KeyPairs, CopyGetsOneWorkingPairUnderANewMasterKey) {
    ASSERT_EQ(hx.setRsaPairForCopy(101, "", nullptr), 0u);
    const KeyRow other = copyKeys(101);
    ASSERT_EQ(hx.setRsaPairForCopy(100, "", nullptr), 0u);
    EXPECT_EQ(copyKeys(101).privateKey, other.privateKey);
    const KeyRow made = copyKeys(100);
    ASSERT_TRUE(made.found);
    EXPECT_EQ(made.keyProviderId, 1);
    EXPECT_TRUE(pairWorks(made, 100, kEntityCopy));
    EXPECT_EQ(made.publicKey.substr(0, 8), "5a570200");  // the key wrapping's form with its flag off
    EXPECT_EQ(wrapUnderPublicKey(made, Zkc::getRand(32)).getSize(), 3072u / 8);  // one block of a 3072-bit modulus
    EXPECT_TRUE(log.contains("Generating new RSA keys for copy [100]"));

    // A second call finds the pair and changes nothing.
    EXPECT_EQ(hx.setRsaPairForCopy(100, "builtin", nullptr), 172u);
    const KeyRow again = copyKeys(100);
    EXPECT_EQ(again.privateKey, made.privateKey);
    EXPECT_EQ(again.masterKeyId, made.masterKeyId);
}

TEST_F(KeyPairs, CopiesThatTakeNoPairOrNameNoProviderLeaveTheCallersTransactionAlone) {
    struct Case {
        int copyId;
        const char* provider;
        unsigned status;
        const char* line;
    } cases[] = {
        {102, "", 0, "Info: Skipping generating RSA key pair for snap or DR policy or dependent copy [102]. "
                     "ErrorCode [179]"},
        {120, "", 0, "ErrorCode [196]"},
        {103, "", 0, "ErrorCode [197]"},
        {101, "nosuch", 167, "Error: Invalid key provider [nosuch] set for copy [101]."},
        {999, "", 9, "Error: Failed to populate encryption information for copy [999]"},
    };
    for (const Case& c : cases) {
        DBtran tran;
        ASSERT_EQ(tran.startTran(), 0);
        log.clear();
        EXPECT_EQ(hx.setRsaPairForCopy(c.copyId, c.provider, &tran), c.status) << c.copyId;
        EXPECT_TRUE(log.contains(c.line)) << c.copyId;
        EXPECT_TRUE(tran.isActive()) << c.copyId;
        EXPECT_EQ(tran.commitTran(), 0);
        EXPECT_FALSE(copyKeys(c.copyId).found) << c.copyId;
    }
}

TEST_F(KeyPairs, CopyFailureInItsOwnTransactionLeavesNoRow) {
    addProvider(5, 0, 3, 256, "NULL", "broken");  // a type no provider is made for
    EXPECT_EQ(hx.setRsaPairForCopy(101, "broken", nullptr), 169u);
    EXPECT_TRUE(log.contains("Error: Failed to encrypt RSA priKey using master key for copy 101"));
    EXPECT_FALSE(copyKeys(101).found);  // the row the procedure put in place went with the rollback
}

TEST_F(KeyPairs, CompanyGetsAPairUnderAnOutsideProviderOnlyOnce) {
    addProvider(2, 1, 3, 256, "NULL", "second");
    for (int builtIn : {1, 0}) {
        log.clear();
        EXPECT_EQ(hx.setRsaPairForCompany(9, builtIn, nullptr), 186u);
        EXPECT_TRUE(log.contains("Error: Invalid or Built-in KMS [" + std::to_string(builtIn) +
                                 "] is not supported at company level"));
    }
    EXPECT_FALSE(companyKeys(9).found);

    ASSERT_EQ(hx.setRsaPairForCompany(9, 2, nullptr), 0u);
    const KeyRow made = companyKeys(9);
    ASSERT_TRUE(made.found);
    EXPECT_EQ(made.keyProviderId, 2);
    EXPECT_EQ(catalog.scalar("SELECT LastValidatedTime FROM ArchCompanyEncProperties WHERE CompanyId = 9"), 0);
    EXPECT_TRUE(pairWorks(made, 9, kEntityCompany));

    // A provider set already is the procedure's refusal; a pair without a provider is left with a warning.
    log.clear();
    EXPECT_EQ(hx.setRsaPairForCompany(9, 2, nullptr), 172u);
    EXPECT_TRUE(log.contains("Error: KMS was already set on company [9]"));
    ASSERT_EQ(catalog.exec("INSERT INTO ArchCompanyEncProperties (CompanyId, PriKey) VALUES (10, 'pri')"), 0);
    EXPECT_EQ(hx.setRsaPairForCompany(10, 2, nullptr), 0u);
    EXPECT_TRUE(log.contains("Warning: KMS was already set on company [10]"));
    EXPECT_EQ(companyKeys(9).privateKey, made.privateKey);
    EXPECT_EQ(companyKeys(10).privateKey, "pri");

    // A company whose key row cannot be read gets no pair, and is told so.
    zk::db::faults::injectNext(zk::db::faults::Point::Call, 5, "archCompanyEncryptionInfo");
    EXPECT_EQ(hx.setRsaPairForCompany(11, 2, nullptr), 2u);
    EXPECT_FALSE(companyKeys(11).found);
}

// The public key cannot be put in its stored form (the deployment's key file
// is gone): no pair is stored and the master key made for it is revoked.
TEST_F(KeyPairs, APublicKeyThatCannotBeStoredLeavesNoPairAndNoMasterKey) {
    zk::test::AwsKmsStub kms({AWSKeyProvider::endpointHost("us-east-1")}, "AKID", "secret");
    addAwsProvider(3, "aws");
    zk::settings::set("Security", "BUILTIN_PASSPHRASE_FILE", folder + "/gone.key");
    const unsigned status = hx.setRsaPairForCompany(9, 3, nullptr);
    zk::settings::set("Security", "BUILTIN_PASSPHRASE_FILE", folder + "/builtin-passphrase.key");
    EXPECT_EQ(status, 171u);
    EXPECT_FALSE(companyKeys(9).found);
    EXPECT_TRUE(kms.liveKeys().empty());
    EXPECT_TRUE(log.contains("Error: Exception in scrambling RSA keys for company 9."));
}

// A caller's transaction holds the catalogue's only write lock: the company's
// row goes on it, at once, and its rollback takes the row and the master key.
TEST_F(KeyPairs, CompanyPairOnACallersTransactionIsWrittenOnIt) {
    zk::test::AwsKmsStub kms({AWSKeyProvider::endpointHost("us-east-1")}, "AKID", "secret");
    addAwsProvider(3, "aws");
    {
        DBtran tran;
        ASSERT_EQ(tran.startTran(), 0);
        EXPECT_EQ(hx.setRsaPairForCompany(9, 3, &tran), 0u);
        EXPECT_EQ(kms.liveKeys().size(), 1u);
        ASSERT_EQ(tran.rollbackTran(), 0);
    }
    EXPECT_FALSE(companyKeys(9).found);
    EXPECT_TRUE(kms.liveKeys().empty());

    DBtran tran;
    ASSERT_EQ(tran.startTran(), 0);
    EXPECT_EQ(hx.setRsaPairForCompany(9, 3, &tran), 0u);
    ASSERT_EQ(tran.commitTran(), 0);
    const KeyRow made = companyKeys(9);
    ASSERT_TRUE(made.found);
    EXPECT_EQ(made.keyProviderId, 3);
    EXPECT_EQ(kms.liveKeys().size(), 1u);
}

// A provider whose service hands back a text longer than its column: the text
// would be stored cut and the private key lost, so nothing is stored.
TEST_F(KeyPairs, KeyTextsLongerThanTheirColumnsAreRefused) {
    zk::test::AwsKmsStub kms({AWSKeyProvider::endpointHost("us-east-1")}, "AKID", "secret");
    addAwsProvider(3, "aws");
    const std::string longBlob(3073, 'B');
    kms.answer("TrentService.Encrypt", {200, nlohmann::json{{"CiphertextBlob", longBlob}, {"KeyId", "k"}}.dump()});
    EXPECT_EQ(hx.setRsaPairForCompany(9, 3, nullptr), 2u);
    EXPECT_TRUE(log.contains("Error: RSA key texts for company [9] are longer than their columns: pubKey"));
    EXPECT_FALSE(companyKeys(9).found);
    EXPECT_EQ(hx.setRsaPairForCopy(100, "aws", nullptr), 2u);
    EXPECT_FALSE(copyKeys(100).found);
    EXPECT_FALSE(log.contains(longBlob));
    EXPECT_TRUE(kms.liveKeys().empty());  // the master keys made for them are revoked
}

// A master key that no stored pair names must not stay at its provider.
TEST_F(KeyPairs, AMasterKeyThatNoStoredPairNamesIsRevoked) {
    zk::test::AwsKmsStub kms({AWSKeyProvider::endpointHost("us-east-1")}, "AKID", "secret");
    addAwsProvider(3, "aws");
    {
        DBtran tran;
        ASSERT_EQ(tran.startTran(), 0);
        EXPECT_EQ(hx.setRsaPairForCopy(100, "aws", &tran), 0u);
        EXPECT_EQ(kms.liveKeys().size(), 1u);
        EXPECT_EQ(tran.rollbackTran(), 0);
    }
    EXPECT_TRUE(kms.liveKeys().empty());
    EXPECT_FALSE(copyKeys(100).found);

    // The company's row, written outside any transaction, is refused.
    ASSERT_EQ(catalog.exec("CREATE TRIGGER refuse BEFORE INSERT ON ArchCompanyEncProperties "
                           "BEGIN SELECT RAISE(ABORT, 'refused'); END"),
              0);
    EXPECT_EQ(hx.setRsaPairForCompany(9, 3, nullptr), 2u);
    EXPECT_FALSE(companyKeys(9).found);
    EXPECT_TRUE(kms.liveKeys().empty());

    DBtran tran;
    ASSERT_EQ(tran.startTran(), 0);
    EXPECT_EQ(hx.setRsaPairForCopy(100, "aws", &tran), 0u);
    EXPECT_EQ(tran.commitTran(), 0);
    EXPECT_EQ(kms.liveKeys().size(), 1u);
    EXPECT_TRUE(copyKeys(100).found);

    // Nor is a copy's pair whose key row refuses it.
    ASSERT_EQ(catalog.exec("CREATE TRIGGER refuseCopy BEFORE UPDATE ON ArchCopyEncProperties "
                           "BEGIN SELECT RAISE(ABORT, 'refused'); END"),
              0);
    EXPECT_EQ(hx.setRsaPairForCopy(101, "aws", nullptr), 2u);
    EXPECT_FALSE(copyKeys(101).found);
    EXPECT_EQ(kms.liveKeys().size(), 1u);
}

}  // namespace
