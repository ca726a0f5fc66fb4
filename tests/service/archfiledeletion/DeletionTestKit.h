#pragma once
// A catalogue with two clients' archive files, users with and without the
// delete-data permission, login tokens for them, and the deletion replies as
// the network stand-in received them.
#include <memory>
#include <string>

#include "platform/crypto/ZKPassword.h"
#include "platform/msg/VLMessageBase.h"
#include "service/archfiledeletion/DeletionMsgs.h"
#include "tests/service/common/CommonTestKit.h"

namespace deletiontest {

// The line the deletion routine logs on every call: its presence shows that a
// request reached the deletion.
inline constexpr const char* kDeletionReached = "Config Parameter \"DA_CONFIG_NUMBER_OF_RETRY_ON_LOCK\"";

class DeletionTest : public commontest::CommonTest {
protected:
    void SetUp() override {
        CommonTest::SetUp();
        zk::settings::set("Security", "PASSWORD_KEY_FILE", catalog.folder() + "/password.key");
        // Subclient 700 is of client 100 and instance 5, 800 of client 200.
        // alice may delete data of client 100, carol of instance 5, bob holds
        // another permission only.
        sql("INSERT INTO APP_Application (id, clientId, instance) VALUES (700, 100, 5), (800, 200, 5);"
            "INSERT INTO archFile (id, name, quadrelId, archGroupId, appId, jobId, isValid) VALUES"
            " (5, 'afile5', 2, 20, 700, 50, 1), (6, 'afile6', 2, 20, 800, 50, 1), (7, 'afile7', 2, 20, 700, 51, 1);"
            "INSERT INTO UMUsers (id, login, password) VALUES (7, 'alice', 'ZKP1:00'), (8, 'bob', 'ZKP1:00'),"
            " (9, 'carol', 'ZKP1:00');"
            "INSERT INTO UMEntityPermission (userId, permissionId, entityType, entityId) VALUES"
            " (7, 219, 3, 100), (8, 218, 3, 100), (9, 219, 5, 5);");
        net.setSink([this](uint64_t code, uint64_t, const void* data, size_t size) {
            if (size == sizeof(ZKA_DeleteArchiveFilesResp_t) && code != 0x0D000169)
                resultText = static_cast<const ZKA_DeleteArchiveFilesResp_t*>(data)->resultText;
        });
    }

    // The enciphered login token of a login.
    static std::string tokenOf(const std::string& login) {
        VLMessageBase record(4, 6);
        auto entry = std::make_unique<VLMessageBase>(4, 7);
        entry->setText({2, 5}, login);
        record.addToList({1, 1}, std::move(entry));
        std::string clear;
        record.serializeXml(clear);
        return encipher(clear);
    }
    static std::string encipher(const std::string& clear) {
        std::string stored;
        EXPECT_EQ(ZKPassword::encrypt(clear, stored), ZKPassword::kOk);
        return stored;
    }

    bool deletionReached() const { return capture.contains(kDeletionReached); }
    bool afileExists(int archFileId) {
        return catalog.scalar("SELECT COUNT(*) FROM archFile WHERE quadrelId = 2 AND id = " +
                              std::to_string(archFileId)) == 1;
    }

    std::string resultText = "unset";
};

}  // namespace deletiontest
