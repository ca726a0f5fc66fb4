#pragma once
// The key files that stored passwords and keys need, in a private folder of
// the test's catalogue: the password key and the built-in pass-phrase, named
// in the settings while the object lives. A test that holds one can give
// clients network passwords.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/crypto/ZKPassword.h"
#include "platform/files/FXFile.h"
#include "platform/settings/Settings.h"
#include "tests/support/TestCatalog.h"

namespace zk::test {

class KeyFiles {
public:
    explicit KeyFiles(const TestCatalog& catalog) : m_folder(catalog.folder() + "/keys") {
        std::filesystem::create_directory(m_folder);
        zk::settings::set("Security", "PASSWORD_KEY_FILE", m_folder + "/password.key");
        zk::settings::set("Security", "BUILTIN_PASSPHRASE_FILE", m_folder + "/builtin-passphrase.key");
        EXPECT_EQ(FXFile::WritePrivate(m_folder + "/builtin-passphrase.key", "0123456789abcdef\n").error, 0);
    }
    ~KeyFiles() {
        zk::settings::erase("Security", "PASSWORD_KEY_FILE");
        zk::settings::erase("Security", "BUILTIN_PASSPHRASE_FILE");
    }
    KeyFiles(const KeyFiles&) = delete;
    KeyFiles& operator=(const KeyFiles&) = delete;

    // A network password as a client row keeps it (enciphered).
    static std::string stored(const std::string& password) {
        std::string text;
        EXPECT_EQ(ZKPassword::encrypt(password, text), ZKPassword::kOk);
        return text;
    }

private:
    std::string m_folder;
};

}  // namespace zk::test
