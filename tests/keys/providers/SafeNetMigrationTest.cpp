// The migration of a SafeNet properties file into a KMIP configuration and provider row.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "Db/Tbl/ArchEncKeyProvider.h"
#include "keys/providers/KeyProvider.h"
#include "platform/msg/EncKeyProviderMsgs.h"
#include "tests/keys/KeysTestKit.h"

namespace {

// Turns a SafeNet properties text into a KMIP configuration file and checks the file byte for
// byte, along with the provider row that is to point to it. The configuration goes to a path below
// HOME, so the fixture moves HOME into the test's own folder and puts it back afterwards. A test
// hands its properties to migrate(), which returns 1 for success and 0 for failure, and then reads
// the result through config(). The file is written before the row is changed, which is why the
// failure test can stop the migration at successive stages and look at the row after them.
class SafeNetMigration : public zk::test::KeysTest {
protected:
    void SetUp() override {
        KeysTest::SetUp();
        // The old value is copied before setenv, which may invalidate the pointer that getenv
        // returned.
        const char* home = getenv("HOME");
        if (home) savedHome = home;
        setenv("HOME", catalog.folder().c_str(), 1);
        homeFolder = catalog.folder() + "/.local/share/archmgr";
        // The migration does not make this folder itself: without it the write fails, as the
        // failure test shows.
        std::filesystem::create_directories(homeFolder);
        configPath = homeFolder + "/KMIPServers_SafeNet.cfg";
        // Row 4 starts with type 5 and placeholder properties. A successful migration replaces
        // both, a failed one leaves the type at 5.
        addProvider(4, 5, 3, 256, "'old'");
    }
    void TearDown() override {
        // An unset HOME and an empty one are both kept as an empty string, and both come back as
        // unset.
        if (savedHome.empty()) unsetenv("HOME");
        else setenv("HOME", savedHome.c_str(), 1);
        KeysTest::TearDown();
    }
    int migrate(const std::string& properties, int providerId = 4) {
        const std::string path = folder + "/safenet.properties";
        // The file is emptied on each call, so nothing of an earlier case remains. The temporary
        // stream closes at the end of the statement, before the migration opens the file.
        std::ofstream(path, std::ios::trunc) << properties;
        return KeyProvider::migrateSafeNetConfigToKMIP(providerId, "KMS1", path, 3, 1, nullptr);
    }
    std::string config() const {
        // A file that cannot be opened gives an empty string, so a missing configuration shows up
        // as a failed comparison.
        std::ifstream in(configPath);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    std::string savedHome, homeFolder, configPath;
};

// The part of the configuration that follows the host lines and is the same for the cases of one
// test. Protocol and timeout have no counterpart in the properties; the migration adds them.
std::string tail(const char* port = "5696") {
    return std::string("KMS1.port=") + port +
           "\nKMS1.cert_file=/c.pem\nKMS1.key_file=/k.pem\nKMS1.key_password=pw\nKMS1.trusted_file=/ca.pem\n"
           "KMS1.protocol=KMIP1\nKMS1.timeout=10\n";
}

TEST_F(SafeNetMigration, WritesOneEntryPerLineAndMakesTheRowAReadableKmipProvider) {
    const std::string common = "KMIP_Port=5696\nCert_File=/c.pem\nKey_File=/k.pem\nPassphrase=pw\nCA_File=/ca.pem\n";
    // The first host becomes the main one and the rest are joined with commas, from numbered keys
    // or from one colon-separated value. Without a second host the alt_hosts line is left out. In
    // the last case comments, blank lines and a line without a pair are skipped, and of two
    // KMIP_IP lines the later one counts.
    struct Case {
        std::string hosts;
        std::string expected;
    } cases[] = {
        {"KMIP_IP.1=h1\nKMIP_IP.2=h2\nKMIP_IP.3=h3\n", "KMS1.host=h1\nKMS1.alt_hosts=h2,h3\n"},
        {"KMIP_IP.1=h1\nKMIP_IP.3=h3\n", "KMS1.host=h1\n"},  // no .2: .3 is not read
        {"KMIP_IP.1=h1\nKMIP_IP.2=h2\n", "KMS1.host=h1\nKMS1.alt_hosts=h2\n"},
        {"KMIP_IP=a:b:c\n", "KMS1.host=a\nKMS1.alt_hosts=b,c\n"},
        {"KMIP_IP=solo\n", "KMS1.host=solo\n"},
        {"KMIP_IP=old\n# KMIP_IP=commented\n \t# also\n\nno pair here\nKMIP_IP=new\n", "KMS1.host=new\n"},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(migrate(c.hosts + common), 1) << c.hosts;
        // The cases write to the same path, so an exact match also shows that the file is replaced
        // and not appended to.
        EXPECT_EQ(config(), c.expected + tail()) << c.hosts;
    }
    struct stat info {};
    ASSERT_EQ(stat(configPath.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);  // it holds the server's key password

    // Type 2 is the KMIP provider. The row was inserted with type 5.
    EXPECT_EQ(catalog.scalar("SELECT KeyProviderType FROM ArchEncKeyProvider WHERE KeyProviderId = 4"), 2);
    // The row is read back through the table class and the message class, since the properties
    // column must hold a record that unserializes and not just some text with the path in it.
    ArchEncKeyProvider table(nullptr);
    table.setWhere("KeyProviderId = %d", 4);
    ASSERT_EQ(getOneRow(&table, false, -1, 0), 0);
    App::EncKeyProviderProperties record;
    ASSERT_EQ(record.unserializeXml(table.getDataPtr()->Properties), 0);
    EXPECT_EQ(*record.text(App::EncKeyProviderProperties::kConfigFile), configPath);
}

TEST_F(SafeNetMigration, KeysAndValuesStayAsWritten) {
    // A leading space belongs to the key, so " KMIP_Port" is not KMIP_Port and the port comes out
    // empty. A line is split at its first equals sign, which keeps "p=w" whole as the password.
    // CA_File is absent and still gets a line, with an empty value.
    ASSERT_EQ(migrate("KMIP_IP=h\n KMIP_Port=5696\nCert_File=/c.pem\nKey_File=/k.pem\nPassphrase=p=w\n"), 1);
    EXPECT_EQ(config(), "KMS1.host=h\nKMS1.port=\nKMS1.cert_file=/c.pem\nKMS1.key_file=/k.pem\n"
                        "KMS1.key_password=p=w\nKMS1.trusted_file=\nKMS1.protocol=KMIP1\nKMS1.timeout=10\n");
}

TEST_F(SafeNetMigration, FailuresAreReportedAndLeaveTheRow) {
    EXPECT_EQ(KeyProvider::migrateSafeNetConfigToKMIP(4, "KMS1", folder + "/none", 3, 1, nullptr), 0);
    EXPECT_TRUE(log.contains("Error: Falied to open SafeNet properties file [" + folder + "/none]."));

    // The file opens but yields no pair, which is reported apart from a file that cannot be
    // opened.
    EXPECT_EQ(migrate("# only a comment\n\n"), 0);
    EXPECT_TRUE(log.contains("Error: Properties not found in SafeNet properties file [" + folder +
                             "/safenet.properties]."));

    std::filesystem::remove_all(homeFolder);  // the configuration cannot be written
    EXPECT_EQ(migrate("KMIP_IP=h\n"), 0);
    EXPECT_TRUE(log.contains("Error: Failed to write KMIP configuration file [" + configPath +
                             "]. Error [No such file or directory]."));
    EXPECT_EQ(catalog.scalar("SELECT KeyProviderType FROM ArchEncKeyProvider WHERE KeyProviderId = 4"), 5);

    // This also makes the parent folder again, so the failure is now about the target itself and
    // the error changes to "Is a directory".
    std::filesystem::create_directories(configPath);  // a folder in its place: the written file cannot go there
    EXPECT_EQ(migrate("KMIP_IP=h\n"), 0);
    EXPECT_TRUE(log.contains("Error: Failed to write KMIP configuration file [" + configPath +
                             "]. Error [Is a directory]."));
    EXPECT_EQ(catalog.scalar("SELECT KeyProviderType FROM ArchEncKeyProvider WHERE KeyProviderId = 4"), 5);
    // The folder must be out of the way, or the next migration would fail at the write and not
    // reach the update of the row.
    std::filesystem::remove(configPath);

    std::filesystem::create_directories(homeFolder);
    EXPECT_EQ(migrate("KMIP_IP=h\n", 404), 0);  // no such provider
    EXPECT_TRUE(
        log.contains("Error: Failed to update provider type to KMIP after migrating SafeNet configuration to KMIP."));
    // The configuration was written this time, but no row matched 404. Counting over the whole
    // table shows that no other provider was switched to KMIP by mistake.
    EXPECT_EQ(catalog.scalar("SELECT count(*) FROM ArchEncKeyProvider WHERE KeyProviderType = 2"), 0);
}

}  // namespace
