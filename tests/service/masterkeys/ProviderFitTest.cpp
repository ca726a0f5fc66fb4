// A 3072-bit pair made under each kind of provider (built-in, the stand-ins of
// a KMIP server, AWS KMS and Azure Key Vault, and pass-phrases kept on a
// client) stores its private key inside its column and opens again; a copy
// created or cloned under an outside provider gets its pair there, and a key
// moved from one outside provider to another opens under the new one.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>

#include "frame/ArchiveManagerHX.h"
#include "catalog/access/CatalogReads.h"
#include "keys/providers/AWSKeyProvider.h"
#include "keys/providers/KMIPCmd.h"
#include "platform/crypto/ZkcHash.h"
#include "platform/db/DBtran.h"
#include "platform/settings/Settings.h"
#include "service/policycreation/CopyCreationRecords.h"
#include "service/policycreation/PolicyRowRecords.h"
#include "tests/keys/AwsKmsStub.h"
#include "tests/keys/AzureKeyVaultStub.h"
#include "tests/service/masterkeys/MasterKeysTestKit.h"

namespace {

namespace fs = std::filesystem;
using App::EncKeyProviderProperties;

// The KMIP client tool lies in the platform's home folder, which is read once
// per process: the suite gives the process a home of its own, with a tool that
// hands out one fixed AES-256 key.
class ProviderFit : public zk::test::MasterKeysTest {
protected:
    static void SetUpTestSuite() {
        char home[] = "/tmp/archmgr-fit-home-XXXXXX";
        ASSERT_NE(mkdtemp(home), nullptr);
        s_home = home;
        if (const char* old = getenv("HOME")) s_oldHome = old;
        setenv("HOME", home, 1);
        const fs::path tool = KMIPCmd::getKMIPCmdInstance()->getToolPath();
        fs::create_directories(tool.parent_path());
        std::ofstream(tool) << "#!/bin/sh\n"
                               "cat > /dev/null\n"
                               "op=\n"
                               "while [ $# -gt 0 ]; do [ \"$1\" = --operation ] && op=$2; shift; done\n"
                               "key=" << kKmipKey << "\n"
                               "case $op in create) echo \"ErrorCode=0 ${FIT_KMIP_UID:-uid-1} $key\";; get) echo \"ErrorCode=0 $key\";;"
                               " *) echo ErrorCode=0;; esac\n";
        fs::permissions(tool, fs::perms::owner_all);
    }
    static void TearDownTestSuite() {
        fs::remove_all(s_home);
        setenv("HOME", s_oldHome.c_str(), 1);
    }

    void SetUp() override {
        MasterKeysTest::SetUp();
        zk::settings::set("AzureKeyVault", "TOKEN_URL", std::string("https://") +
                                                            zk::test::AzureKeyVaultStub::kTokenHost +
                                                            "/organizations/oauth2/v2.0/token");
        zk::settings::set("Platform", "HOST_NAME", "central.example");
        ASSERT_EQ(catalog.exec("INSERT INTO APP_Client (id, name, net_hostname, zkdPort) VALUES "
                               "(2, 'central', 'central.example', 8400)"),
                  0);
    }
    void TearDown() override {
        zk::settings::erase("AzureKeyVault", "TOKEN_URL");
        zk::settings::erase("Platform", "HOST_NAME");
        MasterKeysTest::TearDown();
    }

    void addKmipProvider(int id) {
        EncKeyProviderProperties record;
        record.setText(EncKeyProviderProperties::kHost, "kmip.example.com");
        record.setNumber(EncKeyProviderProperties::kPort, 5696);
        record.setText(EncKeyProviderProperties::kCertFile, "/etc/kmip/client.pem");
        record.setText(EncKeyProviderProperties::kKeyFile, "/etc/kmip/client.key");
        record.setText(EncKeyProviderProperties::kCaFile, "/etc/kmip/ca.pem");
        addProviderWith(id, 2, 256, "kmip", record);
    }
    void addAzureProvider(int id, const zk::test::AzureKeyVaultStub& vault) {
        std::string certPassword;
        ASSERT_EQ(ZKPassword::encrypt(zk::test::HttpsStub::clientKeyPassword, certPassword), ZKPassword::kOk);
        EncKeyProviderProperties record;
        record.setText(EncKeyProviderProperties::kCertPassword, certPassword);
        auto azure = std::make_unique<App::AzureCredentialInfo>();
        azure->setText(App::AzureCredentialInfo::kCertificateFile, vault.clientCertFile());
        azure->setText(App::AzureCredentialInfo::kKeyVaultName, "testvault");
        record.setRecord(EncKeyProviderProperties::kAzureCredentials, std::move(azure));
        addProviderWith(id, 4, 2048, "vault", record);
    }
    // Pass-phrase clients: the central server's own client, with the pass-phrase's file in the key folder.
    void addPassphraseProvider(int id) {
        ZkcSHA256 digest;
        digest.addData(std::string("correct horse battery staple"));
        std::ofstream(folder + "/passphrase") << Zkc::wrapKeyToHex(digest.finish(), false);
        EncKeyProviderProperties record;
        record.setText(EncKeyProviderProperties::kPassphraseFileName, "passphrase");
        record.addToList(EncKeyProviderProperties::kPassphraseClients,
                         App::PassphraseClient::make(2, folder, "user", "stored-pw"));
        addProviderWith(id, 6, 256, "passphrase", record);
    }

    // Creates copy name of policy 10 with its pair under the provider named: the creation's status and the copy's id.
    std::pair<unsigned, int> createCopy(const std::string& name, const std::string& provider, DBtran* tran = nullptr) {
        CreateArchGroupCopyArgs_t args;
        args.archGroupId = 10;
        args.copyName = name;
        args.keyProviderName = provider;
        args.tran = tran;
        CreateArchGroupCopyRet_t ret;
        const unsigned status = hx.createArchGroupCopy(&args, &ret, "", false);
        return {status, amhx::column32(ret.archCopyId).value_or(0)};  // 0 names no copy
    }
    // Whether the copy has a working pair under the provider.
    bool hasPairUnder(int copyId, int providerId) {
        const zk::test::KeyRow pair = copyKeys(copyId);
        return pair.found && pair.keyProviderId == providerId && pairWorks(pair, copyId, kEntityCopy);
    }

    static constexpr const char* kKmipKey = "00112233445566778899aabbccddeeff00112233445566778899aabbccddeeff";
    static inline std::string s_home, s_oldHome;
    ArchiveManagerHX hx{nullptr};
};

TEST_F(ProviderFit, PrivateKeyOfA3072BitPairFitsItsColumnUnderEveryProvider) {
    ASSERT_EQ(hx.setRsaPairForCopy(100, "builtin", nullptr), 0u);
    const zk::test::KeyRow builtIn = copyKeys(100);
    EXPECT_LE(builtIn.privateKey.size(), 3072u);
    EXPECT_TRUE(pairWorks(builtIn, 100, kEntityCopy));

    // Companies 2 to 6 under the outside providers of the same ids; one HTTPS stand-in runs at a time.
    const auto fits = [&](int provider) {
        ASSERT_EQ(hx.setRsaPairForCompany(provider, provider, nullptr), 0u) << provider;
        const zk::test::KeyRow pair = companyKeys(provider);
        EXPECT_LE(pair.privateKey.size(), 3072u) << provider;
        EXPECT_LE(pair.publicKey.size(), 2048u) << provider;
        EXPECT_TRUE(pairWorks(pair, provider, kEntityCompany)) << provider;
    };
    addKmipProvider(2);
    fits(2);
    {
        zk::test::AwsKmsStub kms({AWSKeyProvider::endpointHost("us-east-1")}, "AKID", "secret");
        kms.sizedBlobs();
        addAwsProvider(3, "aws");
        fits(3);
    }
    {
        zk::test::AzureKeyVaultStub vault;
        addAzureProvider(4, vault);
        fits(4);
    }
    addPassphraseProvider(6);
    fits(6);
}

// A key moved from AWS KMS, which hands back the key it wrapped (no cipher of
// ours), to the KMIP server, whose master key wraps it here under AES, is
// stored with the new provider and its cipher and opens there.
TEST_F(ProviderFit, AKeyMovedToAnotherOutsideProviderTakesItsCipherAndOpensThere) {
    addKmipProvider(2);
    zk::test::AwsKmsStub kms({AWSKeyProvider::endpointHost("us-east-1")}, "AKID", "secret");
    kms.sizedBlobs();
    addAwsProvider(3, "aws");
    ASSERT_EQ(hx.setRsaPairForCopy(101, "aws", nullptr), 0u);
    ASSERT_EQ(hx.setRsaPairForCompany(5, 3, nullptr), 0u);
    const zk::test::KeyRow copyBefore = copyKeys(101), companyBefore = companyKeys(5);
    ASSERT_EQ(copyBefore.encType, 0);
    ASSERT_EQ(companyBefore.encType, 0);

    std::string name;
    ASSERT_EQ(hx.rotateMasterKeyForCopy(101, "kmip", name, nullptr, nullptr, false), 0);
    ASSERT_EQ(hx.rotateMasterKeyForCompany(5, 2, nullptr, nullptr), 0);
    const struct {
        int entityId, entityType;
        zk::test::KeyRow before, after;
    } moved[] = {{101, kEntityCopy, copyBefore, copyKeys(101)}, {5, kEntityCompany, companyBefore, companyKeys(5)}};
    for (const auto& m : moved) {
        SCOPED_TRACE(m.entityId);
        EXPECT_EQ(m.after.keyProviderId, 2);
        EXPECT_EQ(m.after.encType, 3);
        EXPECT_EQ(m.after.masterKeyId, "uid-1");
        EXPECT_EQ(m.after.publicKey, m.before.publicKey);
        EXPECT_TRUE(pairWorks(m.after, m.entityId, m.entityType));
    }
}

// The KMIP server names the master key; a name wider than the MasterKeyId column
// (2048 characters) refuses the pair rather than storing it cut.
TEST_F(ProviderFit, AMasterKeyIdWiderThanItsColumnRefusesThePair) {
    addKmipProvider(2);
    setenv("FIT_KMIP_UID", std::string(2049, 'u').c_str(), 1);
    EXPECT_NE(hx.setRsaPairForCompany(2, 2, nullptr), 0u);
    EXPECT_FALSE(companyKeys(2).found);

    setenv("FIT_KMIP_UID", std::string(2048, 'u').c_str(), 1);
    EXPECT_EQ(hx.setRsaPairForCompany(2, 2, nullptr), 0u);
    EXPECT_EQ(companyKeys(2).masterKeyId, std::string(2048, 'u'));
    unsetenv("FIT_KMIP_UID");
}

// The copy's master key is made while the copy's row is still uncommitted in
// the creation's transaction; an outside provider reads the copy and its
// policy for the key's attributes, and must see them.
TEST_F(ProviderFit, ACopyCreatedUnderAnOutsideProviderGetsItsPairThere) {
    ASSERT_EQ(catalog.exec("UPDATE archGroup SET name = 'Gold' WHERE id = 10"), 0);
    addKmipProvider(2);
    const auto [kmipStatus, kmipCopy] = createCopy("Kmip", "kmip");
    ASSERT_EQ(kmipStatus, 0u);
    EXPECT_TRUE(hasPairUnder(kmipCopy, 2));
    {
        zk::test::AwsKmsStub kms({AWSKeyProvider::endpointHost("us-east-1")}, "AKID", "secret");
        kms.sizedBlobs();
        addAwsProvider(3, "aws");
        const auto [status, copy] = createCopy("Aws copy", "aws");
        ASSERT_EQ(status, 0u);
        EXPECT_TRUE(hasPairUnder(copy, 3));
        EXPECT_EQ(kms.liveKeys(), std::vector<std::string>{"key-1"});
        // The key's tags name the new copy and its policy.
        const zk::test::AwsKmsStub::Request created = kms.requests().front();
        ASSERT_EQ(created.target, "TrentService.CreateKey");
        const nlohmann::json tags = nlohmann::json::parse(created.body)["Tags"];
        EXPECT_EQ(tags[2], (nlohmann::json{{"TagKey", "x-QuenbryStoragePolicy"}, {"TagValue", "Gold"}}));
        EXPECT_EQ(tags[3], (nlohmann::json{{"TagKey", "x-QuenbryStoragePolicyCopy"}, {"TagValue", "Aws copy"}}));
        EXPECT_EQ(tags[4], (nlohmann::json{{"TagKey", "x-QuenbryStoragePolicyCopyId"},
                                           {"TagValue", std::to_string(copy)}}));

        // A creation rolled back by its caller leaves no copy and revokes the master key it made.
        DBtran tran;
        ASSERT_EQ(tran.startTran(), 0);
        const auto [undone, undoneCopy] = createCopy("Undone", "aws", &tran);
        ASSERT_EQ(undone, 0u);
        EXPECT_EQ(kms.liveKeys().size(), 2u);
        ASSERT_EQ(tran.rollbackTran(), 0);
        EXPECT_EQ(kms.liveKeys(), std::vector<std::string>{"key-1"});
        EXPECT_EQ(catalog.scalar("SELECT COUNT(*) FROM archGroupCopy WHERE name = 'Undone'"), 0);
        EXPECT_FALSE(copyKeys(undoneCopy).found);
    }
    zk::test::AzureKeyVaultStub vault;
    addAzureProvider(4, vault);
    const auto [azureStatus, azureCopy] = createCopy("Azure", "vault");
    ASSERT_EQ(azureStatus, 0u);
    EXPECT_TRUE(hasPairUnder(azureCopy, 4));
    EXPECT_EQ(vault.heldKeys().size(), 1u);
}

// Each copy of a clone that keeps a pair gets a new one, in the clone's
// transaction, from the provider of the copy it was cloned from.
TEST_F(ProviderFit, AClonesCopiesGetTheirPairsFromTheOutsideProviderOfTheirSource) {
    ASSERT_EQ(catalog.exec("UPDATE archGroup SET name = 'Gold' WHERE id = 10;"
                           "UPDATE archGroupCopy SET name = 'copy' || id, copy = id - 99 WHERE archGroupId = 10"),
              0);
    zk::test::AwsKmsStub kms({AWSKeyProvider::endpointHost("us-east-1")}, "AKID", "secret");
    kms.sizedBlobs();
    addAwsProvider(3, "aws");
    ASSERT_EQ(hx.setRsaPairForCopy(100, "aws", nullptr), 0u);
    ASSERT_EQ(hx.setRsaPairForCopy(101, "aws", nullptr), 0u);

    CloneArchGroupArgs_t args;
    args.archGroupId = 10;
    args.name = "Gold 2";
    CloneArchGroupRet_t ret;
    ASSERT_EQ(hx.cloneArchGroup(&args, &ret), 0);
    const std::string clonedCopies =
        "SELECT C.id FROM archGroupCopy C JOIN ArchCopyEncProperties E ON E.CopyId = C.id WHERE C.archGroupId = " +
        std::to_string(ret.newArchGroupId) + " ORDER BY C.id";
    const int first = static_cast<int>(catalog.scalar(clonedCopies));
    const int second = static_cast<int>(catalog.scalar(clonedCopies + " DESC"));
    EXPECT_NE(first, second);
    EXPECT_TRUE(hasPairUnder(first, 3));
    EXPECT_TRUE(hasPairUnder(second, 3));
    EXPECT_EQ(kms.liveKeys().size(), 4u);
}

}  // namespace
