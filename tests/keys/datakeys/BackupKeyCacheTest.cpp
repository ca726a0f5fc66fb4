// The backup keys of archive files being written are kept for the whole
// process: every call that reads or changes them waits while another thread
// holds the cache's section, so that concurrent backups lose no key.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <future>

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
    const struct {
        const char* name;
        std::function<void()> call;
        size_t keptAfter;
    } calls[] = {
        {"remember", [&] { enc.rememberBackupEncKey(file, key); }, 1},
        {"look up", [&] {
             AMEncryptionKey_t out;
             enc.getBackupEncKey(70, file, out, false);
         }, 1},
        {"forget", [&] { enc.forgetBackupEncKey(file); }, 0},
    };
    for (const auto& c : calls) {
        SCOPED_TRACE(c.name);
        std::future<void> done;
        {
            ZkCriticalSectionLock hold(&amhx::keys::mapCsec);
            const size_t before = amhx::keys::backupKeyMap.size();
            done = std::async(std::launch::async, c.call);
            EXPECT_EQ(done.wait_for(std::chrono::milliseconds(200)), std::future_status::timeout);
            EXPECT_EQ(amhx::keys::backupKeyMap.size(), before);
        }
        done.get();
        ZkCriticalSectionLock hold(&amhx::keys::mapCsec);
        EXPECT_EQ(amhx::keys::backupKeyMap.size(), c.keptAfter);
    }
}

}  // namespace
