#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/crypto/ZKPassword.h"
#include "platform/db/DBCatalog.h"
#include "platform/log/LogCapture.h"
#include "platform/settings/DataFolder.h"
#include "platform/settings/Settings.h"

namespace {

class ZKPasswordTest : public ::testing::Test {
protected:
    void SetUp() override {
        char folder[] = "/tmp/archmgr-key-XXXXXX";
        ASSERT_NE(mkdtemp(folder), nullptr);
        m_folder = folder;
        m_keyFile = m_folder + "/keys/password.key";
        zk::settings::set("Security", "PASSWORD_KEY_FILE", m_keyFile);
        useCatalog("first");
    }
    void TearDown() override {
        zk::db::closeIdleConnections();
        zk::settings::erase("Security", "PASSWORD_KEY_FILE");
        zk::settings::erase("Database", "CATALOG_PATH");
        zk::settings::erase("Database", "HISTORY_PATH");
        std::filesystem::remove_all(m_folder);
    }
    // The catalogue that records whether passwords were enciphered under the key.
    void useCatalog(const std::string& name) {
        zk::settings::set("Database", "CATALOG_PATH", m_folder + "/" + name + ".db");
        zk::settings::set("Database", "HISTORY_PATH", m_folder + "/" + name + "-history.db");
    }

    std::string m_folder;
    std::string m_keyFile;
};

TEST_F(ZKPasswordTest, RoundTripWithAPrivateKeyMadeOnFirstUse) {
    std::string stored, again, clear;
    ASSERT_EQ(ZKPassword::encrypt("s3cret'pass", stored), ZKPassword::kOk);
    struct stat info {};
    ASSERT_EQ(stat(m_keyFile.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    EXPECT_EQ(stored.rfind("ZKP1:", 0), 0u);
    EXPECT_EQ(stored.find("s3cret"), std::string::npos);
    ASSERT_EQ(ZKPassword::encrypt("s3cret'pass", again), ZKPassword::kOk);
    EXPECT_NE(stored, again);  // a fresh nonce each time
    ASSERT_EQ(ZKPassword::decrypt(stored, clear), ZKPassword::kOk);
    EXPECT_EQ(clear, "s3cret'pass");
    ASSERT_EQ(ZKPassword::encrypt("", stored), ZKPassword::kOk);
    ASSERT_EQ(ZKPassword::decrypt(stored, clear), ZKPassword::kOk);
    EXPECT_EQ(clear, "");
    // An empty setting is no setting: the key is the data folder's.
    zk::settings::set("Security", "PASSWORD_KEY_FILE", "");
    EXPECT_EQ(ZKPassword::keyFilePath(), zk::settings::dataFolder() + "/password.key");
}

TEST_F(ZKPasswordTest, AlteredClearOrForeignTextsAreRefused) {
    std::string stored, clear = "untouched";
    ASSERT_EQ(ZKPassword::encrypt("pw", stored), ZKPassword::kOk);
    std::string altered = stored;
    altered.back() = altered.back() == '0' ? '1' : '0';
    EXPECT_EQ(ZKPassword::decrypt(altered, clear), ZKPassword::kCipherFailed);
    EXPECT_EQ(ZKPassword::decrypt("pw", clear), ZKPassword::kBadText);
    EXPECT_EQ(ZKPassword::decrypt("ZKP1:zz", clear), ZKPassword::kBadText);
    // Cut by one digit, or written in capitals: not a text of ours.
    EXPECT_EQ(ZKPassword::decrypt(stored.substr(0, stored.size() - 1), clear), ZKPassword::kBadText);
    std::string capitals = stored;
    for (size_t i = 5; i < capitals.size(); ++i) capitals[i] = static_cast<char>(std::toupper(capitals[i]));
    ASSERT_NE(capitals, stored);
    EXPECT_EQ(ZKPassword::decrypt(capitals, clear), ZKPassword::kBadText);
    EXPECT_EQ(clear, "untouched");
    // Another key cannot read it.
    std::filesystem::remove(m_keyFile);
    std::ofstream(m_keyFile) << std::string(32, 'k');
    std::filesystem::permissions(m_keyFile, std::filesystem::perms::owner_read);
    EXPECT_EQ(ZKPassword::decrypt(stored, clear), ZKPassword::kCipherFailed);
}

// A fresh key would leave every stored password undecipherable: a lost key is
// an error that names its file, unless the catalogue never held a password.
TEST_F(ZKPasswordTest, ALostKeyIsNeverMadeAfresh) {
    zk::log::Capture capture;
    std::string stored, clear;
    EXPECT_EQ(ZKPassword::decrypt("ZKP1:" + std::string(64, '0'), clear), ZKPassword::kNoKey);
    EXPECT_FALSE(std::filesystem::exists(m_keyFile)) << "deciphering never makes a key";
    ASSERT_EQ(ZKPassword::encrypt("pw", stored), ZKPassword::kOk);
    std::filesystem::remove(m_keyFile);
    capture.clear();
    EXPECT_EQ(ZKPassword::decrypt(stored, clear), ZKPassword::kNoKey);
    EXPECT_EQ(ZKPassword::encrypt("pw", stored), ZKPassword::kNoKey);
    EXPECT_FALSE(std::filesystem::exists(m_keyFile));
    EXPECT_TRUE(capture.contains("the password key file " + m_keyFile + " is missing"));

    useCatalog("second");  // holds no password yet
    EXPECT_EQ(ZKPassword::encrypt("pw", stored), ZKPassword::kOk);
    EXPECT_TRUE(std::filesystem::exists(m_keyFile));
}

TEST_F(ZKPasswordTest, AKeyFileOthersMayReadIsNotUsed) {
    std::string stored;
    ASSERT_EQ(ZKPassword::encrypt("pw", stored), ZKPassword::kOk);
    chmod(m_keyFile.c_str(), 0644);
    std::string clear;
    EXPECT_EQ(ZKPassword::decrypt(stored, clear), ZKPassword::kNoKey);
    EXPECT_EQ(ZKPassword::encrypt("pw", stored), ZKPassword::kNoKey);
    chmod(m_keyFile.c_str(), 0600);
    std::ofstream(m_keyFile, std::ios::app) << "x";  // no longer a key of 32 bytes
    EXPECT_EQ(ZKPassword::encrypt("pw", stored), ZKPassword::kNoKey);
}

}  // namespace

namespace {

// The form written into a caller's area carries no zero byte and ends with
// one; a form that does not fit the area fails without touching it.
TEST_F(ZKPasswordTest, EncryptV5WritesIntoTheCallersAreaOrFails) {
    std::vector<char> area(2048, 'x');
    size_t length = area.size();
    ASSERT_TRUE(ZKPassword::encryptV5("s3cret", area.data(), length));
    const std::string stored(area.data());
    EXPECT_EQ(stored.size(), length);
    std::string clear;
    ASSERT_EQ(ZKPassword::decrypt(stored, clear), ZKPassword::kOk);
    EXPECT_EQ(clear, "s3cret");

    std::vector<char> small(2048, 'x');
    length = small.size();
    EXPECT_FALSE(ZKPassword::encryptV5(std::string(1200, 'a'), small.data(), length));
    EXPECT_EQ(ZKPassword::getLastError(), static_cast<unsigned long>(ZKPassword::kAreaTooSmall));
    EXPECT_EQ(length, small.size());
    EXPECT_EQ(small[0], 'x');
}

}  // namespace
