#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/crypto/ZKPassword.h"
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
    }
    void TearDown() override {
        zk::settings::erase("Security", "PASSWORD_KEY_FILE");
        std::filesystem::remove_all(m_folder);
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
}

TEST_F(ZKPasswordTest, AlteredClearOrForeignTextsAreRefused) {
    std::string stored, clear = "untouched";
    ASSERT_EQ(ZKPassword::encrypt("pw", stored), ZKPassword::kOk);
    std::string altered = stored;
    altered.back() = altered.back() == '0' ? '1' : '0';
    EXPECT_EQ(ZKPassword::decrypt(altered, clear), ZKPassword::kCipherFailed);
    EXPECT_EQ(ZKPassword::decrypt("pw", clear), ZKPassword::kBadText);
    EXPECT_EQ(ZKPassword::decrypt("ZKP1:zz", clear), ZKPassword::kBadText);
    EXPECT_EQ(clear, "untouched");
    // Another key cannot read it.
    std::filesystem::remove(m_keyFile);
    EXPECT_EQ(ZKPassword::decrypt(stored, clear), ZKPassword::kCipherFailed);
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
