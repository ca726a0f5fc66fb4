// KeyProvider::getProviderInstance: a provider per row type, its settings from
// the Properties record, and the AWS shared-credentials file.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstring>
#include <fstream>
#include <memory>

#include "Db/Tbl/ArchEncKeyProvider.h"
#include "keys/providers/KeyProvider.h"
#include "platform/crypto/ZKPassword.h"
#include "platform/db/DBtran.h"
#include "platform/msg/EncKeyProviderMsgs.h"
#include "tests/keys/KeysTestKit.h"

namespace {

using Props = App::EncKeyProviderProperties;

// Takes ownership of the raw pointer the factory returns; null means that no provider was made.
// The 77 is the job id that the log checks look for.
std::unique_ptr<KeyProvider> providerOf(int id, DBtran* tran = nullptr) {
    return std::unique_ptr<KeyProvider>(KeyProvider::getProviderInstance(id, 77, 1, nullptr, tran));
}

std::string xmlOf(const VLMessageBase& record) {
    std::string xml;
    record.serializeXml(xml);
    return xml;
}

class KeyProviderFactory : public zk::test::KeysTest {
protected:
    // The environment belongs to the process, so a credentials file set by one test would
    // otherwise be seen by the next.
    void TearDown() override {
        unsetenv("AWS_SHARED_CREDENTIALS_FILE");
        KeysTest::TearDown();
    }
};

TEST_F(KeyProviderFactory, PicksTheProviderByTypeAndFailsClearlyOtherwise) {
    struct Case {
        int type;
        const char* message;  // null: a provider is made
    } cases[] = {
        {1, nullptr},
        {0, "Error: Invalid key provider type [0] for provider [provider10]."},
        {5, "Error: Invalid key provider type [5] for provider [provider15]."},
        {7, "Error: Invalid key provider type [7] for provider [provider17]."},
        {2, nullptr},
        {4, nullptr},
        {6, nullptr},
    };
    // Row ids are 10 plus the type, which gives type 5 the row 15 and the name "provider15". The
    // name check below puts the type after "provider1", so types have to stay single digits.
    for (const Case& c : cases) {
        addProvider(10 + c.type, c.type);
        // Cleared after the row is added, so that the lines counted below come from the factory
        // call alone.
        log.clear();
        auto provider = providerOf(10 + c.type);
        if (!c.message) {
            ASSERT_NE(provider, nullptr);
            EXPECT_EQ(provider->getKeyProviderType(), c.type);
            EXPECT_EQ(provider->getKeyProviderName(), "provider1" + std::to_string(c.type));
            // The factory writes nothing on success (an Azure provider without credentials says so itself).
            for (const auto& line : log.lines()) EXPECT_NE(line.tag, "getProviderInstance") << line.text;
        } else {
            EXPECT_EQ(provider, nullptr) << c.type;
            // Exactly one line is expected, and the assertion also guards the [0] accesses that
            // follow.
            ASSERT_EQ(log.lines().size(), 1u) << c.type;
            EXPECT_EQ(log.lines()[0].text, c.message);
            EXPECT_EQ(log.lines()[0].tag, "getProviderInstance");
            EXPECT_EQ(log.lines()[0].jobId, 77);
        }
    }
    // No row has this id. The lookup fails before any type is known, hence a message of its own.
    EXPECT_EQ(providerOf(99), nullptr);
    EXPECT_TRUE(log.contains("Error: Falied to get encryption key provider [99] info from DataBase. ErrorCode [100]."));
}

TEST_F(KeyProviderFactory, CipherTypeAndKeyLengthDefaultWhenNotPositive) {
    addProvider(1, 1, 0, 0);
    addProvider(2, 1, -4, -1);
    addProvider(3, 1, 4, 256);
    // Zero and negative values both fall back: (0, 0) and (-4, -1) become cipher type 3 and 128
    // bits, while (4, 256) is kept as stored.
    const struct {
        int id, encType, keyLength;
    } cases[] = {{1, 3, 128}, {2, 3, 128}, {3, 4, 256}};
    for (const auto& c : cases) {
        auto provider = providerOf(c.id);
        ASSERT_NE(provider, nullptr);
        EXPECT_EQ(provider->getEncType(), c.encType) << c.id;
        EXPECT_EQ(provider->getKeyLength(), c.keyLength) << c.id;
    }
}

TEST_F(KeyProviderFactory, ReadsTheRowOnTheCallersTransaction) {
    DBtran tran(false);
    ASSERT_EQ(tran.startTran(), 0);
    {
        // The table works on the open transaction, so the inner block ends its life before that of
        // tran.
        ArchEncKeyProvider table(&tran);
        ArchEncKeyProvider_t row;
        std::strcpy(row.KeyProviderName, "in flight");
        row.KeyProviderType = 1;
        table.setValues(&row);
        ASSERT_EQ(table.rowInsert(true), 0);
        // The row was given no id; it is read back from the table after the insert.
        const int id = table.getDataPtr()->KeyProviderId;
        // The row is not committed yet, so the factory has to look it up through this same
        // transaction to find it.
        auto provider = providerOf(id, &tran);
        ASSERT_NE(provider, nullptr);
        EXPECT_EQ(provider->getKeyProviderName(), "in flight");
        EXPECT_EQ(tran.rollbackTran(), 0);
        // After the rollback the same id finds nothing, which shows that the row above existed
        // only inside the transaction.
        EXPECT_EQ(providerOf(id), nullptr);
    }
}

TEST_F(KeyProviderFactory, CopiesThePropertiesRecord) {
    std::string storedSecret, storedCert;
    // Both passwords go into the record in stored form, but they come out differently: the account
    // secret is decrypted for the provider, the certificate password is not.
    ASSERT_EQ(ZKPassword::encrypt("wJalr/secret", storedSecret), ZKPassword::kOk);
    ASSERT_EQ(ZKPassword::encrypt("cert pass", storedCert), ZKPassword::kOk);
    Props record;
    record.setText(Props::kConfigFile, "/etc/kmip.cfg");
    record.setText(Props::kHost, "kmip.example");
    // 4294967296 + 5696 = 4294972992 is what the XML below holds; cut to 32 bits it is 5696 again.
    record.setNumber(Props::kPort, (1LL << 32) + 5696);  // the low 32 bits are the port
    record.setText(Props::kCertFile, "/c.pem");
    record.setText(Props::kKeyFile, "/k.pem");
    record.setText(Props::kCaFile, "/ca.pem");
    record.setText(Props::kCertPassword, storedCert);
    record.setText(Props::kRegion, "eu-west-1");
    auto account = std::make_unique<App::UserCredentials>();
    account->setText(App::UserCredentials::kUserName, "AKIAEXAMPLE");
    account->setText(App::UserCredentials::kPassword, storedSecret);
    // The record takes the account over and the local pointer is null afterwards, so its fields
    // have to be set before this call.
    record.setRecord(Props::kAccountCredentials, std::move(account));
    record.setText(Props::kPassphraseFileName, "pass.key");
    // One folder is written without a closing slash and one with it; both must end up with a
    // single slash before the shared file name.
    record.addToList(Props::kPassphraseClients, App::PassphraseClient::make(21, "/opt/a", "alice", "stored-a"));
    record.addToList(Props::kPassphraseClients, App::PassphraseClient::make(22, "/opt/b/", "bob", "stored-b"));
    auto azure = std::make_unique<App::AzureCredentialInfo>();
    azure->setText(App::AzureCredentialInfo::kCertificateFile, "/vault.pfx");
    azure->setText(App::AzureCredentialInfo::kKeyVaultName, "vault1");
    azure->setText(App::AzureCredentialInfo::kEndpoint, "vault.example");
    record.setRecord(Props::kAzureCredentials, std::move(azure));
    // Stored rows keep their form: record kinds and field pairs as written here.
    const auto client = [](const std::string& id, const std::string& folder, const std::string& user,
                           const std::string& password) {
        return "<r type=\"30.2184\"><r f=\"1.1\" type=\"30.2181\"><n f=\"1.1\">" + id +
               "</n></r><r f=\"1.2\" type=\"30.2182\"><t f=\"1.1\">" + folder +
               "</t><r f=\"1.2\" type=\"30.2180\"><t f=\"1.1\">" + user + "</t><t f=\"1.2\">" + password +
               "</t></r></r></r>";
    };
    // Compared with literal text, because writing and reading back with the same code would still
    // agree if a field number or record type changed on both sides, while rows already stored
    // would no longer be understood.
    EXPECT_EQ(xmlOf(record),
              "<r type=\"30.1635\"><t f=\"1.1\">/etc/kmip.cfg</t><t f=\"1.2\">kmip.example</t>"
              "<n f=\"1.3\">4294972992</n><t f=\"1.4\">/c.pem</t><t f=\"1.5\">/k.pem</t><t f=\"1.6\">/ca.pem</t>"
              "<t f=\"1.7\">" + storedCert + "</t><t f=\"1.8\">eu-west-1</t><r f=\"1.9\" type=\"30.2180\">"
              "<t f=\"1.1\">AKIAEXAMPLE</t><t f=\"1.2\">" + storedSecret + "</t></r><t f=\"1.10\">pass.key</t>"
              "<l f=\"1.11\">" + client("21", "/opt/a", "alice", "stored-a") + client("22", "/opt/b/", "bob", "stored-b") +
                  "</l><r f=\"1.12\" type=\"30.2183\"><t f=\"16.16\">/vault.pfx</t><t f=\"17.17\">vault1</t>"
                  "<t f=\"18.18\">vault.example</t></r></r>");
    // The Properties argument goes in as an SQL literal, so text has to pass through quoted();
    // other rows pass '' or NULL directly.
    addProvider(5, 1, 3, 128, quoted(xmlOf(record)));

    auto provider = providerOf(5);
    ASSERT_NE(provider, nullptr);
    // This reference points into the provider, so it is good only as long as the pointer above
    // holds it.
    const ProviderProperties& p = provider->getProperties();
    EXPECT_EQ(p.configFile, "/etc/kmip.cfg");
    EXPECT_EQ(p.host, "kmip.example");
    EXPECT_EQ(p.port, 5696);
    // Joined in a fixed order, so that one comparison also catches two paths that were swapped.
    EXPECT_EQ(p.certFile + p.keyFile + p.caFile, "/c.pem/k.pem/ca.pem");
    EXPECT_EQ(p.certPassword, storedCert);  // stays in its stored form
    EXPECT_EQ(p.region, "eu-west-1");
    EXPECT_EQ(p.accessKeyId, "AKIAEXAMPLE");
    EXPECT_EQ(p.secretAccessKey, "wJalr/secret");
    // Must hold before the loop below indexes the list.
    ASSERT_EQ(p.passphraseClients.size(), 2u);
    // The paths are folder plus file name: "/opt/a" gains a slash and "/opt/b/" does not get a
    // second one. The client passwords come through exactly as the record holds them.
    const struct {
        int id;
        const char *path, *user, *password;
    } clients[] = {{21, "/opt/a/pass.key", "alice", "stored-a"}, {22, "/opt/b/pass.key", "bob", "stored-b"}};
    for (size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(p.passphraseClients[i].clientId, clients[i].id);
        EXPECT_EQ(p.passphraseClients[i].path, clients[i].path);
        EXPECT_EQ(p.passphraseClients[i].userName, clients[i].user);
        EXPECT_EQ(p.passphraseClients[i].password, clients[i].password);
    }
    // The Azure credentials stay a record of their own and are read by field id, unlike the plain
    // members above.
    EXPECT_EQ(*p.azureCredentials.text(App::AzureCredentialInfo::kKeyVaultName), "vault1");

    // Null, empty or minimal Properties give empty settings.
    addProvider(6, 1, 3, 128, "''");
    addProvider(7, 1, 3, 128, quoted(xmlOf(Props())));
    for (int id : {6, 7}) {
        auto plain = providerOf(id);
        ASSERT_NE(plain, nullptr);
        // Joined, the two are empty only if each of them is.
        EXPECT_EQ(plain->getProperties().configFile + plain->getProperties().secretAccessKey, "");
        EXPECT_TRUE(plain->getProperties().passphraseClients.empty());
    }
}

TEST_F(KeyProviderFactory, BadPropertiesFailWithoutLoggingTheirText) {
    std::string stored;
    ASSERT_EQ(ZKPassword::encrypt("s3cret", stored), ZKPassword::kOk);
    // The outer element is never closed, so reading fails although the password has already gone
    // by. The log may name the provider and the length of the text, but not the text, since it
    // carries the stored password.
    const std::string unreadable = "<r type=\"30.1635\"><t f=\"1.7\">" + stored + "</t>";
    addProvider(8, 1, 3, 128, quoted(unreadable));
    EXPECT_EQ(providerOf(8), nullptr);
    EXPECT_TRUE(log.contains("Unserialize Failed.Input XML of provider [8], length [" +
                             std::to_string(unreadable.size()) + "]"));
    EXPECT_FALSE(log.contains(stored));

    Props record;
    // This record reads well and fails only when the secret is decrypted. The row is of type 1, so
    // the account is decrypted whatever provider is going to use it.
    auto account = std::make_unique<App::UserCredentials>();
    account->setText(App::UserCredentials::kUserName, "AKIA");
    account->setText(App::UserCredentials::kPassword, "ZKP1:00");  // not a stored password
    record.setRecord(Props::kAccountCredentials, std::move(account));
    addProvider(9, 1, 3, 128, quoted(xmlOf(record)), "aws one");
    EXPECT_EQ(providerOf(9), nullptr);
    EXPECT_TRUE(log.contains("Error. Failed to decrypt AWS account password for provider [aws one]."));
}

TEST_F(KeyProviderFactory, AwsAccountComesFromTheSharedCredentialsFileWhenTheRecordHasNone) {
    const std::string file = folder + "/credentials";
    // Each profile after the first lacks exactly one of the three settings, so each message can be
    // tied to a single cause.
    std::ofstream(file) << "[full]\naws_access_key_id=AK\naws_secret_access_key=SK\nregion=us-east-1\n"
                        << "[nokey]\naws_secret_access_key=SK\nregion=us-east-1\n"
                        << "[nosecret]\naws_access_key_id=AK\nregion=us-east-1\n"
                        << "[noregion]\naws_access_key_id=AK\naws_secret_access_key=SK\n";
    struct Case {
        const char* profile;
        const char* env;  // null: unset
        std::string message;
    } cases[] = {
        {"full", nullptr, "Error. AWS_SHARED_CREDENTIALS_FILE environment variable is missing"},
        {"full", "", "Error. AWS_SHARED_CREDENTIALS_FILE environment variable is missing"},
        {"other", file.c_str(), "Error. AWS_SHARED_CREDENTIALS_FILE [" + file + "] is missing profile [other]"},
        {"nokey", file.c_str(),
         "Error. AWS_SHARED_CREDENTIALS_FILE [" + file + "] is missing aws_access_key_id under profile [nokey]"},
        {"nosecret", file.c_str(),
         "Error. AWS_SHARED_CREDENTIALS_FILE [" + file + "] is missing aws_secret_access_key under profile [nosecret]"},
        {"noregion", file.c_str(),
         "Error. AWS_SHARED_CREDENTIALS_FILE [" + file + "] is missing region under profile [noregion]"},
    };
    // Raised before each use, so the six cases take rows 31 to 36, clear of the fixed ids 40, 50
    // and 51 below.
    int id = 30;
    for (const Case& c : cases) {
        Props record;
        // For this provider type the configuration file field holds the name of a profile, not a
        // path.
        record.setText(Props::kConfigFile, c.profile);
        addProvider(++id, 3, 3, 128, quoted(xmlOf(record)));
        if (c.env) setenv("AWS_SHARED_CREDENTIALS_FILE", c.env, 1);
        else unsetenv("AWS_SHARED_CREDENTIALS_FILE");
        log.clear();
        EXPECT_EQ(providerOf(id), nullptr);
        ASSERT_EQ(log.lines().size(), 1u) << c.profile;
        // rfind with position 0 finds the message only at the very start, so the log line may go
        // on after it.
        EXPECT_EQ(log.lines()[0].text.rfind(c.message, 0), 0u) << log.lines()[0].text;
    }

    // The counterpart of the failures above: with all three settings present the provider is made,
    // and its region too comes from the file, as the record gives none.
    Props full;
    full.setText(Props::kConfigFile, "full");
    addProvider(40, 3, 3, 128, quoted(xmlOf(full)));
    setenv("AWS_SHARED_CREDENTIALS_FILE", file.c_str(), 1);
    auto provider = providerOf(40);
    ASSERT_NE(provider, nullptr);
    EXPECT_EQ(provider->getProperties().accessKeyId, "AK");
    EXPECT_EQ(provider->getProperties().secretAccessKey, "SK");
    EXPECT_EQ(provider->getProperties().region, "us-east-1");

    // A row without Properties, or whose record names an account, never reads the file.
    setenv("AWS_SHARED_CREDENTIALS_FILE", (folder + "/none").c_str(), 1);
    // The account has a user name and no password, and that is enough to keep the factory away
    // from the file.
    Props named;
    auto account = std::make_unique<App::UserCredentials>();
    account->setText(App::UserCredentials::kUserName, "AKIA");
    named.setRecord(Props::kAccountCredentials, std::move(account));
    addProvider(50, 3, 3, 128, quoted(xmlOf(named)));
    addProvider(51, 3, 3, 128, "NULL");
    // The variable names a file that does not exist, so an attempt to use it should show in the
    // log. Row 51 has no account at all, yet its provider is made, with an empty access key id.
    for (int row : {50, 51}) {
        log.clear();
        auto made = providerOf(row);
        ASSERT_NE(made, nullptr) << row;
        EXPECT_EQ(made->getProperties().accessKeyId, row == 50 ? "AKIA" : "");
        EXPECT_FALSE(log.contains("AWS_SHARED_CREDENTIALS_FILE")) << row;
    }
}

}  // namespace
