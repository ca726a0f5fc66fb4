// The backup keys of archive files being written, the restore jobs' keys and
// the restore pass-phrases are kept for the whole process: every call that
// reads or changes them waits while another thread holds the caches' section,
// so that concurrent jobs lose no key.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <future>
#include <vector>

#include "keys/wraps/AMEncryption.h"
#include "keys/wraps/KeyCaches.h"
#include "platform/crypto/Zkc.h"
#include "tests/keys/DataKeyTestKit.h"

namespace {

using BackupKeyCache = zk::test::DataKeyTest;

TEST_F(BackupKeyCache, EveryCallWaitsForTheCacheSection) {
    AMEncryption enc;
    AMEncryptionKey_t key;
    key.encType = 3;
    key.keyLen = 256;
    key.key = Zkc::getRand(32);
    const ArchFileCopyKey_t file{7, 100, 2};
    {
        ZkCriticalSectionLock hold(&amhx::keys::mapCsec);
        amhx::keys::restoreKeyMap[700].archFileKeys[file] = key;
    }
    // What the three caches hold: backup keys, restore jobs, pass-phrases.
    const auto sizes = [] {
        return std::vector<size_t>{amhx::keys::backupKeyMap.size(), amhx::keys::restoreKeyMap.size(),
                                   amhx::keys::passPhraseMap.size()};
    };
    const struct {
        const char* name;
        std::function<void()> call;
        std::vector<size_t> after;
    } calls[] = {
        {"remember", [&] { enc.rememberBackupEncKey(file, key); }, {1, 1, 0}},
        {"look up", [&] {
             AMEncryptionKey_t out;
             enc.getBackupEncKey(70, file, out, false);
         }, {1, 1, 0}},
        {"forget", [&] { enc.forgetBackupEncKey(file); }, {0, 1, 0}},
        {"remember a pass-phrase", [&] { enc.rememberRestorePassPhrase(66, "task 66"); }, {0, 1, 1}},
        {"forget a restore job", [&] { enc.forgetRestoreEncKeys(700, 66); }, {0, 0, 0}},
    };
    for (const auto& c : calls) {
        SCOPED_TRACE(c.name);
        std::future<void> done;
        {
            ZkCriticalSectionLock hold(&amhx::keys::mapCsec);
            const std::vector<size_t> before = sizes();
            done = std::async(std::launch::async, c.call);
            EXPECT_EQ(done.wait_for(std::chrono::milliseconds(200)), std::future_status::timeout);
            EXPECT_EQ(sizes(), before);
        }
        done.get();
        ZkCriticalSectionLock hold(&amhx::keys::mapCsec);
        EXPECT_EQ(sizes(), c.after);
    }
}

}  // namespace
