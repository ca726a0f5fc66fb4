#pragma once
// A fresh catalogue with the local deployment (GUID "guid-1", name "LocalCS"),
// a private folder for key files, the password key and the built-in
// pass-phrase file, and a capture of the log lines.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "keys/providers/KeyProvider.h"
#include "platform/files/FXFile.h"
#include "platform/log/LogCapture.h"
#include "platform/seams/Seams.h"
#include "platform/settings/Settings.h"
#include "tests/support/TestCatalog.h"

namespace zk::test {

class KeysTest : public CatalogTest {
protected:
    void SetUp() override {
        // Intervals and settings read once per process are read afresh, whatever earlier tests set.
        zk::settings::resetOnceValues();
        folder = catalog.folder() + "/keys";
        std::filesystem::create_directory(folder);
        zk::settings::set("Security", "PASSWORD_KEY_FILE", folder + "/password.key");
        zk::settings::set("Security", "BUILTIN_PASSPHRASE_FILE", folder + "/builtin-passphrase.key");
        ASSERT_EQ(FXFile::WritePrivate(folder + "/builtin-passphrase.key", "0123456789abcdef\n").error, 0);
        ASSERT_EQ(catalog.exec("INSERT INTO APP_Quadrel (id, aliasName, hxGUID, userName, userPassword) "
                               "VALUES (2, 'LocalCS', 'guid-1', 'admin', 'x')"),
                  0);
    }
    void TearDown() override {
        zk::settings::erase("Security", "PASSWORD_KEY_FILE");
        zk::settings::erase("Security", "BUILTIN_PASSPHRASE_FILE");
        zk::seams::resetAll();
    }

    // A provider row; properties is SQL (a quoted text or NULL).
    void addProvider(int id, int type, int encType = 3, int keyLength = 128, const std::string& properties = "NULL",
                     const std::string& name = "") {
        const std::string rowName = name.empty() ? "provider" + std::to_string(id) : name;
        ASSERT_EQ(catalog.exec("INSERT INTO ArchEncKeyProvider (KeyProviderId, KeyProviderName, KeyProviderType, "
                               "EncType, EncKeyLength, Properties) VALUES (" +
                               std::to_string(id) + ", '" + rowName + "', " + std::to_string(type) + ", " +
                               std::to_string(encType) + ", " + std::to_string(keyLength) + ", " + properties + ")"),
                  0);
    }

    // A provider's three operations as the master-key callers make them.
    static int createKey(KeyProvider&& provider, int entityId, int entityType, CreateMasterKeyRet_t& ret) {
        CreateMasterKeyArgs_t args;
        args.entityId = entityId;
        args.entityType = entityType;
        return provider.createMasterKey(args, ret);
    }
    static int getKey(KeyProvider&& provider, const std::string& uid, GetMasterKeyRet_t& ret) {
        GetMasterKeyArgs_t args;
        args.masterKeyId = uid;
        return provider.getMasterKey(args, ret);
    }
    static int revokeKey(KeyProvider&& provider, const std::string& uid) {
        RevokeMasterKeyArgs_t args;
        args.masterKeyId = uid;
        return provider.revokeMasterKey(args);
    }

    static std::string quoted(const std::string& text) {
        std::string out = "'";
        for (char c : text) out += c == '\'' ? std::string("''") : std::string(1, c);
        return out + "'";
    }

    std::string folder;
    zk::log::Capture log;
};

}  // namespace zk::test
