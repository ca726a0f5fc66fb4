// A 3072-bit pair made under each kind of provider (built-in, the stand-ins of
// a KMIP server, AWS KMS and Azure Key Vault, and pass-phrases kept on a
// client) stores its private key inside its column and opens again.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>

#include "frame/ArchiveManagerHX.h"
#include "keys/providers/AWSKeyProvider.h"
#include "keys/providers/KMIPCmd.h"
#include "platform/crypto/ZkcHash.h"
#include "platform/settings/Settings.h"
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

}  // namespace
