// The process-wide key caches: backup keys with their fallback, restore keys
// and pass-phrases, the copy private-key refresh, also from several threads.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <future>
#include <thread>
#include <vector>

#include "keys/wraps/AMEncryption.h"
#include "keys/wraps/KeyCaches.h"
#include "platform/clients/ArMgrClientAPI.h"
#include "platform/db/DBFaults.h"
#include "tests/keys/KeysTestKit.h"

namespace {

using namespace amhx::keys;

// Every key byte holds the same fill, so a test can tell which key it got back from the first byte
// alone. The 32 bytes match the key length of 256 bits.
AMEncryptionKey_t dataKey(int encType, unsigned char fill) {
    AMEncryptionKey_t key;
    key.encType = encType;
    key.keyLen = 256;
    key.key = ZkcBucket(32);
    std::fill(key.key.getData(), key.key.getData() + 32, fill);
    return key;
}

// The cache maps outlive a single test, so they are emptied before and after each one; the map
// sizes checked below would otherwise include entries of an earlier test.
class KeyCaches : public zk::test::KeysTest {
protected:
    void SetUp() override {
        KeysTest::SetUp();
        clearCaches();
    }
    void TearDown() override {
        clearCaches();
        KeysTest::TearDown();
    }
    // The caches sit behind two locks: mapCsec for backup keys, restore keys and pass-phrases,
    // copyMapCsec for the copies' private keys. The inner block releases the first lock before the
    // second is taken, so the two are not held together here.
    static void clearCaches() {
        {
            ZkCriticalSectionLock hold(&mapCsec);
            backupKeyMap.clear();
            restoreKeyMap.clear();
            passPhraseMap.clear();
        }
        ZkCriticalSectionLock hold(&copyMapCsec);
        copyPriKeyMap.clear();
    }
    AMEncryption enc;
};

// The initialisers name archive file, copy and deployment in that order, but the comparison weighs
// them the other way round: {900, 900, 1} sorts before {1, 1, 2} because deployment 1 is below 2.
// Each pair is compared in both directions, so an order that claims both sides are less fails too.
TEST(ArchFileCopyKey, OrdersByDeploymentThenCopyThenFileWithSign) {
    struct Case {
        ArchFileCopyKey_t less, more;
    } cases[] = {
        {{900, 900, 1}, {1, 1, 2}},  // deployment first
        {{900, 5, 2}, {1, 6, 2}},    // then copy
        {{1, 5, 2}, {2, 5, 2}},      // then archive file
        {{5, 5, -1}, {5, 5, 0}},     // signed
    };
    for (const Case& c : cases) {
        EXPECT_TRUE(c.less < c.more);
        EXPECT_FALSE(c.more < c.less);
    }
    // An ordered map treats two keys as equal when neither is less than the other, so a key must
    // not be less than itself.
    const ArchFileCopyKey_t key{7, 9, 2};
    EXPECT_FALSE(key < key);
}

// The exact key is tried first. Unless exactOnly is set, a miss then takes the lowest copy with
// the same archive file and deployment: copy 7 of file 7 in deployment 2 is not stored, so of
// copies 4 and 9 the key of copy 4 comes back.
TEST_F(KeyCaches, BackupKeyLookUpFallsBackWithinTheDeployment) {
    enc.rememberBackupEncKey({7, 9, 2}, dataKey(3, 0x09));
    enc.rememberBackupEncKey({7, 4, 2}, dataKey(3, 0x04));
    enc.rememberBackupEncKey({7, 1, 5}, dataKey(3, 0x51));  // another deployment's archive file 7
    enc.rememberBackupEncKey({8, 3, 2}, dataKey(2, 0x08));
    enc.rememberBackupEncKey({8, 3, 2}, dataKey(5, 0x88));  // replaces

    struct Case {
        ArchFileCopyKey_t key;
        bool exactOnly;
        // 0 means a key was found, 1 that there is none.
        int result;
        unsigned char fill;
    } cases[] = {
        {{7, 9, 2}, true, 0, 0x09},   {{7, 7, 2}, false, 0, 0x04},  // lowest copy of deployment 2
        {{7, 7, 2}, true, 1, 0},      {{7, 7, 3}, false, 1, 0},     // no key of deployment 3
        {{7, 2, 5}, false, 0, 0x51},  {{8, 3, 2}, true, 0, 0x88},
        {{6, 4, 2}, false, 1, 0},
    };
    for (const Case& c : cases) {
        // The output starts with the fill 0xEE, which no stored key uses, so the check below also
        // shows that a miss leaves the caller's key as it was.
        AMEncryptionKey_t out = dataKey(9, 0xEE);
        EXPECT_EQ(enc.getBackupEncKey(55, c.key, out, c.exactOnly), c.result)
            << c.key.archFileId << "/" << c.key.archCopyId << "/" << c.key.quadrelId;
        EXPECT_EQ(out.key.getData()[0], c.result == 0 ? c.fill : 0xEE);
    }
    EXPECT_TRUE(log.contains("Backup encKey was found in memory for archFileId [7] encType [3] keyLen [256]"));
    EXPECT_TRUE(log.contains("Backup encKey is not found in memory for archFileId [7] quadrelId [3] archCopyId [7]"));

    enc.rememberBackupEncKey({0, 4, 2}, dataKey(3, 1));
    EXPECT_TRUE(log.contains("Invalid archiveFileId==0 passed."));
    ZkCriticalSectionLock hold(&mapCsec);
    // Five valid keys were remembered, but the second one for {8, 3, 2} replaced the first and
    // archive file 0 was refused, which leaves four.
    EXPECT_EQ(backupKeyMap.size(), 4u);
}

TEST_F(KeyCaches, ForgettingACopyOrEveryCopyOfTheArchiveFile) {
    // File 7 has two copies in deployment 2. Its copy in deployment 5 and file 8 are there to show
    // that forgetting in deployment 2 reaches neither another deployment nor another file.
    for (ArchFileCopyKey_t key : {ArchFileCopyKey_t{7, 3, 2}, ArchFileCopyKey_t{7, 9, 2}, ArchFileCopyKey_t{7, 3, 5},
                                  ArchFileCopyKey_t{8, 3, 2}})
        enc.rememberBackupEncKey(key, dataKey(3, 1));
    AMEncryptionKey_t out;
    enc.forgetBackupEncKey({7, 9, 2});
    // exactOnly is needed here: without it the look-up would fall back to copy 3, and the missing
    // copy 9 would go unnoticed.
    EXPECT_EQ(enc.getBackupEncKey(1, {7, 9, 2}, out, true), 1);
    EXPECT_EQ(enc.getBackupEncKey(1, {7, 3, 2}, out, true), 0);
    enc.forgetBackupEncKey({7, 11, 2});  // nothing under that copy: no error

    // A forget request names no copy: every copy's key of the archive file in its deployment goes.
    enc.rememberBackupEncKey({7, 9, 2}, dataKey(3, 1));
    enc.forgetBackupEncKey({7, 0, 2});
    // With the fallback allowed, a miss proves that both copies are gone: had copy 9 survived, the
    // look-up for copy 3 would have returned its key.
    EXPECT_EQ(enc.getBackupEncKey(1, {7, 3, 2}, out, false), 1);
    EXPECT_EQ(enc.getBackupEncKey(1, {7, 3, 5}, out, true), 0);
    EXPECT_EQ(enc.getBackupEncKey(1, {8, 3, 2}, out, true), 0);
    EXPECT_TRUE(log.contains("Deleted encKey for archFileId [7] in memory."));
    // Archive file 0 names none: nothing goes.
    enc.forgetBackupEncKey({0, 0, 5});
    // The zero copy must not act as "every copy" when the archive file is zero as well, so
    // deployment 5 still has its key.
    EXPECT_EQ(enc.getBackupEncKey(1, {7, 3, 5}, out, true), 0);
    EXPECT_TRUE(log.contains("Invalid archiveFileId==0 passed."));
}

// Pass-phrases are stored by restore task and restore keys by job. forgetRestoreEncKeys takes both
// ids and clears each side on its own, so a missing id on one side does not stop the other.
TEST_F(KeyCaches, PassPhrasesAndRestoreKeysGoWithTheJob) {
    // A zero task, a null text and an empty text are each logged and not stored; an entry for task
    // 0 or 54 would show up in the final count of pass-phrases.
    enc.rememberRestorePassPhrase(0, "pp");
    enc.rememberRestorePassPhrase(54, nullptr);
    enc.rememberRestorePassPhrase(54, "");
    EXPECT_TRUE(log.contains("Invalid taskId==0 passed."));
    EXPECT_TRUE(log.contains("Restore pass-phrase is null for taskId [54]."));
    EXPECT_TRUE(log.contains("Restore pass-phrase is empty for taskId [54]."));
    enc.rememberRestorePassPhrase(55, "first words");
    enc.rememberRestorePassPhrase(55, "open sesame");
    enc.rememberRestorePassPhrase(66, "task 66");
    enc.rememberRestorePassPhrase(77, "task 77");
    {
        ZkCriticalSectionLock hold(&mapCsec);
        EXPECT_EQ(passPhraseMap.at(55), "open sesame");
        // One job holds a client's private key and the other an archive file's key, so both kinds
        // must go with their job.
        restoreKeyMap[300].clientPriKeys[12] = ZkcBucket("k", 1);
        restoreKeyMap[301].archFileKeys[{7, 3, 2}] = dataKey(3, 1);
    }
    // Job 300's restore task comes from the job manager.
    ASSERT_EQ(catalog.exec("INSERT INTO JMJobInfo (jobId, quadrelId, taskLinkID) VALUES (300, 2, 66)"), 0);

    enc.forgetRestoreEncKeys(0, 55);  // no job, but the task's pass-phrase still goes
    // Task 0 means the caller does not know the task. It is then read from the job's record, which
    // links job 300 to task 66, and that task's pass-phrase goes as well.
    enc.forgetRestoreEncKeys(300, 0);
    enc.forgetRestoreEncKeys(301, ~0ull);  // a task that is never real
    EXPECT_TRUE(log.contains("Invalid jobId==0 passed."));
    EXPECT_TRUE(log.contains("EncKeys for job [300] are deleted from memory."));
    EXPECT_TRUE(log.contains("Pass-phrase for restore task [66] is deleted from memory."));
    ZkCriticalSectionLock hold(&mapCsec);
    EXPECT_TRUE(restoreKeyMap.empty());
    // Task 55 went with the call that had no job and task 66 with job 300. Nothing named task 77,
    // so its pass-phrase must stay.
    ASSERT_EQ(passPhraseMap.size(), 1u);
    EXPECT_EQ(passPhraseMap.count(77), 1u);
    // Pass-phrases must not reach the log, neither one that was deleted nor one still held. The
    // second search text cannot match an ordinary message, since those write the task number in
    // brackets.
    for (const auto& line : log.lines()) {
        EXPECT_EQ(line.text.find("open sesame"), std::string::npos);
        EXPECT_EQ(line.text.find("task 77"), std::string::npos);
    }
}

// Each thread uses its own AMEncryption object, so what they contend for is the shared maps and
// their lock. The threads only count mistakes; the expectations follow once they have all
// finished.
TEST_F(KeyCaches, ThreadsRememberLookUpAndForgetTogether) {
    constexpr int kThreads = 8, kFiles = 200;
    std::vector<std::thread> threads;
    std::atomic<int> wrongKeys{0};
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            AMEncryption mine;
            for (int f = 1; f <= kFiles; ++f) {
                // The threads share archive files but not copies: thread 0 uses copy 1, thread 7
                // copy 8. No other thread can therefore replace or forget this key, and the exact
                // look-up must return this thread's own fill.
                const ArchFileCopyKey_t key{f, t + 1, 2};
                mine.rememberBackupEncKey(key, dataKey(3, static_cast<unsigned char>(t + 1)));
                AMEncryptionKey_t out;
                if (mine.getBackupEncKey(0, key, out, true) != 0 || out.key.getData()[0] != t + 1) ++wrongKeys;
                // Copy 99 is not stored by any thread, so this takes the fallback. It has to come
                // before the forget below: while this thread's own copy is still there, at least
                // one key of the file exists and a miss is an error.
                if (mine.getBackupEncKey(0, {f, 99, 2}, out, false) != 0) ++wrongKeys;  // some thread's copy
                // The task number is unique to thread and file and never 0: thread 0 covers 1 to
                // 200, thread 1 covers 201 to 400. The forget call at the end of the same round
                // removes the pass-phrase again, which is why the map must end up empty.
                mine.rememberRestorePassPhrase(static_cast<unsigned long>(t * kFiles + f), "pp");
                if (f % 2 == 0) mine.forgetBackupEncKey(key);
                mine.forgetRestoreEncKeys(t + 1, static_cast<unsigned long long>(t * kFiles + f));
            }
        });
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(wrongKeys.load(), 0);
    ZkCriticalSectionLock hold(&mapCsec);
    // Each thread forgets its 100 even-numbered files and keeps the 100 odd ones, so 8 threads
    // leave 800 keys.
    EXPECT_EQ(backupKeyMap.size(), static_cast<size_t>(kThreads * kFiles / 2));
    EXPECT_TRUE(passPhraseMap.empty());
}

// A copied entry must own its key bytes and its message. The source is changed after the copy, and
// the target has to keep the old values.
TEST_F(KeyCaches, CopyRecordsCopyKeysAndMessages) {
    CopyPriKey source;
    source.priKey = ZkcBucket("abc", 3);
    source.refreshTime = 10;
    source.retryTime = 20;
    source.lastError.SetMessageID(0x0D0000AB, true);
    source.lastError << 35 << "copy name";
    CopyPriKey target = source;
    // This writes into the source's buffer in place; if the two entries shared it, the target
    // would now read "zbc".
    source.priKey.getData()[0] = 'z';
    source.lastError.Clear();
    EXPECT_EQ(target.priKey, ZkcBucket("abc", 3));
    EXPECT_EQ(target.refreshTime, 10);
    EXPECT_EQ(target.retryTime, 20);
    EXPECT_EQ(target.lastError.GetMessageID(), 0x0D0000AB);
    EXPECT_EQ(target.lastError.arguments().size(), 2u);
}

// The first caller is held inside its unlock of copy 5 while other threads work. That proves the
// unlock runs without holding a lock that the other copies, the look-ups or the backup keys need,
// while callers for the same copy still wait for each other.
TEST_F(KeyCaches, SlowUnlockOfOneCopyStallsNeitherOtherCopiesNorBackupKeys) {
    enc.rememberBackupEncKey({7, 3, 2}, dataKey(3, 1));
    std::promise<void> providerEntered, providerRelease;
    std::shared_future<void> release = providerRelease.get_future().share();
    std::atomic<int> unlocksOfCopy5{0};
    // A null entry means the copy was never cached, and a refresh time of 0 that no unlock has
    // succeeded yet. Once the first unlock stores 1000, this tells the waiting second caller that
    // nothing is left to do.
    auto staleWhenMissing = [](const CopyPriKey* entry) { return entry == nullptr || entry->refreshTime == 0; };
    auto slowUnlock = [&](const CopyPriKey&) {
        ++unlocksOfCopy5;
        // A promise accepts a value only once, so a second unlock of copy 5 would throw here as
        // well as raise the count.
        providerEntered.set_value();
        release.wait();  // a key provider that takes its time
        CopyPriKey unlocked;
        unlocked.priKey = ZkcBucket("copy5", 5);
        unlocked.refreshTime = 1000;
        return unlocked;
    };
    // The async policy is required: a deferred task would not start before get(), and the wait on
    // the next line would never end.
    auto first = std::async(std::launch::async, [&] { return refreshCopyPriKey(5, staleWhenMissing, slowUnlock); });
    providerEntered.get_future().wait();

    // Meanwhile copy 7 unlocks, its key and the backup keys are read, and a
    // second caller for copy 5 waits for the first unlock instead of starting its own.
    auto second = std::async(std::launch::async, [&] { return refreshCopyPriKey(5, staleWhenMissing, slowUnlock); });
    auto others = std::async(std::launch::async, [&] {
        CopyPriKey fast;
        fast.priKey = ZkcBucket("copy7", 5);
        fast.refreshTime = 2000;
        refreshCopyPriKey(7, staleWhenMissing, [&](const CopyPriKey&) { return fast; });
        CopyPriKey cached;
        AMEncryptionKey_t out;
        AMEncryption other;
        // The operands run from left to right and share one variable, so copy 7's key is compared
        // before the look-up for copy 5 can touch it. Copy 5 must not be found yet, because its
        // unlock has not returned.
        return findCopyPriKey(7, cached) && cached.priKey == fast.priKey && !findCopyPriKey(5, cached) &&
               other.getBackupEncKey(0, {7, 3, 2}, out, true) == 0;
    });
    // Copy 5 is still held at this point, so becoming ready shows that none of this work waited
    // for it.
    ASSERT_EQ(others.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    EXPECT_TRUE(others.get());
    // A timeout is the expected result: the second caller has to be waiting, not returning early
    // without a key.
    EXPECT_EQ(second.wait_for(std::chrono::milliseconds(50)), std::future_status::timeout);

    // Both results below depend on this release; asking for either one first would block for good.
    providerRelease.set_value();
    EXPECT_EQ(first.get().refreshTime, 1000);
    EXPECT_EQ(second.get().priKey, ZkcBucket("copy5", 5));
    // The second caller got the key although its own unlock never ran, so it must have checked the
    // entry again after its wait.
    EXPECT_EQ(unlocksOfCopy5.load(), 1);

    // A failed attempt keeps what an earlier success unlocked.
    CopyPriKey after = refreshCopyPriKey(5, [](const CopyPriKey*) { return true; }, [](const CopyPriKey& current) {
        // The unlock receives the current entry and starts from a copy of it. Only the retry time
        // and the error change, which is how the key and the refresh time of 1000 survive the
        // failure.
        CopyPriKey failed = current;
        failed.retryTime = 3000;
        failed.lastError.SetMessageID(0x0D0000AB, true);
        return failed;
    });
    EXPECT_EQ(after.priKey, ZkcBucket("copy5", 5));
    EXPECT_EQ(after.refreshTime, 1000);
    EXPECT_EQ(after.retryTime, 3000);
}

}  // namespace

namespace {

using namespace amhx::keys;

// The sweep reads finished jobs from the history table, drops their keys, marks them and sends a
// list to the client daemon. The client's record of sent lists is reset around each test because
// the tests count those lists.
class FinishedJobSweep : public zk::test::KeysTest {
protected:
    void SetUp() override {
        KeysTest::SetUp();
        zk::clients::resetArMgrClient();
    }
    void TearDown() override {
        zk::clients::resetArMgrClient();
        ZkCriticalSectionLock hold(&mapCsec);
        restoreKeyMap.clear();
        passPhraseMap.clear();
        KeysTest::TearDown();
    }
    // The query goes by job id alone, so it suits job ids that occur once in the table. The last
    // test has one id in two deployments and reads its rows with a query of its own.
    long long flagsOf(int jobId) const {
        return catalog.scalar("SELECT flags FROM history.JMJobInfoHistory WHERE jobId = " + std::to_string(jobId));
    }
    AMEncryption enc;
};

TEST_F(FinishedJobSweep, DropsKeysMarksJobsAndListsThemForTheClientDaemon) {
    // Bit 1 in flags marks a job as processed. Job 302 carries it already, 301 has an unrelated
    // bit set, 0 is not a valid job id, and 305 has no cached keys at all but must still be
    // listed.
    ASSERT_EQ(catalog.exec("INSERT INTO history.JMJobInfoHistory (jobId, quadrelId, rstTaskId, flags) VALUES "
                           "(300, 2, 66, 0), (301, 5, -1, 4), (0, 2, 0, 0), (302, 2, 0, 1), (305, 3, 0, 0)"),
              0);
    enc.rememberRestorePassPhrase(66, "task 66");
    enc.rememberRestorePassPhrase(77, "task 77");
    {
        ZkCriticalSectionLock hold(&mapCsec);
        for (int job : {300, 301, 302}) restoreKeyMap[job].clientPriKeys[12] = ZkcBucket("k", 1);
    }

    enc.forgetEncKeys();
    {
        ZkCriticalSectionLock hold(&mapCsec);
        ASSERT_EQ(restoreKeyMap.size(), 1u);  // 302 was processed before
        EXPECT_EQ(restoreKeyMap.count(302), 1u);
        ASSERT_EQ(passPhraseMap.size(), 1u);
        EXPECT_EQ(passPhraseMap.count(77), 1u);
    }
    EXPECT_EQ(flagsOf(300), 1);
    // The mark is added to the flags already there: 4 becomes 5, not 1.
    EXPECT_EQ(flagsOf(301), 5);
    EXPECT_EQ(flagsOf(0), 0);  // a job id of 0 is skipped
    auto record = zk::clients::arMgrClientRecord();
    ASSERT_EQ(record.forgetLists.size(), 1u);
    const auto& list = record.forgetLists[0];
    // The rows kept, not the four the procedure counted; a task id of 0 or below is none.
    ASSERT_EQ(list.size(), 3u);
    // Job 301 stores task -1 and job 305 task 0; both are sent as the all-ones value that stands
    // for no task.
    const struct {
        int jobId, quadrelId;
        unsigned long long taskId;
    } listed[] = {{300, 2, 66}, {301, 5, ~0ull}, {305, 3, ~0ull}};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(list[i].jobId, listed[i].jobId) << i;
        EXPECT_EQ(list[i].quadrelId, listed[i].quadrelId) << i;
        EXPECT_EQ(list[i].taskId, listed[i].taskId) << i;
    }
    // The count covers jobs 300, 301, 305 and also 0, which is read but then skipped; job 302 is
    // not among them.
    EXPECT_TRUE(log.contains("Successfully deleted encryption keys for [4] jobs from memory"));

    // Nothing left to sweep: nothing is sent.
    log.clear();
    // Job 0 is never marked, so each sweep reads and counts it again. It is left out of the list,
    // the list stays empty, and the number of lists sent remains one.
    enc.forgetEncKeys();
    EXPECT_EQ(zk::clients::arMgrClientRecord().forgetLists.size(), 1u);
    EXPECT_TRUE(log.contains("Successfully deleted encryption keys for [1] jobs from memory"));  // job 0 again

    // A client daemon that does not take the list: logged, the local clean-up stands.
    ASSERT_EQ(catalog.exec("INSERT INTO history.JMJobInfoHistory (jobId, quadrelId, flags) VALUES (303, 2, 0)"), 0);
    zk::clients::setForgetEncKeysResult(1);
    enc.forgetEncKeys();
    EXPECT_TRUE(log.contains("Unable to send forgetEncKeys request to zkd."));
    EXPECT_EQ(flagsOf(303), 1);

    // A job whose mark cannot be written: warned, the sweep goes on, and the next sweep takes it again.
    zk::clients::resetArMgrClient();
    // The trigger aborts the update for job 304 alone, so its flags stay 0. The reset just before
    // empties the client's record, so the one list counted below comes from this sweep.
    ASSERT_EQ(catalog.exec("INSERT INTO history.JMJobInfoHistory (jobId, quadrelId, flags) VALUES (304, 2, 0);"
                           "CREATE TRIGGER history.keep BEFORE UPDATE ON JMJobInfoHistory WHEN OLD.jobId = 304 "
                           "BEGIN SELECT RAISE(ABORT, 'kept'); END"),
              0);
    enc.forgetEncKeys();
    EXPECT_TRUE(log.contains("Warning: Failed to update key cleanup processed flag for jobId [304] quadrelId [2]."));
    EXPECT_EQ(flagsOf(304), 0);
    // The job is sent to the client daemon even though its mark failed. Since it stays unmarked, a
    // later sweep will list it a second time.
    ASSERT_EQ(zk::clients::arMgrClientRecord().forgetLists.size(), 1u);
    EXPECT_EQ(zk::clients::arMgrClientRecord().forgetLists[0].size(), 1u);
}

// A read of the list that fails part-way marks only the jobs read: job 400 of
// deployment 3, the same job id as the one read before it, waits for the next
// sweep.
TEST_F(FinishedJobSweep, AListReadFailingPartWayLeavesTheRestForTheNextSweep) {
    // The same job id in two deployments means two different jobs. A mark written by job id alone
    // would also hit the row that was not read, and that job would then be lost to the next sweep.
    ASSERT_EQ(catalog.exec("INSERT INTO history.JMJobInfoHistory (jobId, quadrelId, rstTaskId, flags) VALUES "
                           "(400, 2, 0, 0), (400, 3, 0, 0)"),
              0);
    // One fetch succeeds and the following one fails with 2005, so the sweep sees deployment 2's
    // row and not deployment 3's.
    zk::db::faults::injectAfter(zk::db::faults::Point::Fetch, 1, 2005);
    enc.forgetEncKeys();
    EXPECT_TRUE(log.contains("Warning: Failed to read the finished jobs. ErrorCode [2005]"));
    EXPECT_EQ(catalog.text("SELECT group_concat(quadrelId || ':' || flags, ' ') FROM (SELECT quadrelId, flags"
                           " FROM history.JMJobInfoHistory WHERE jobId = 400 ORDER BY quadrelId)"),
              "2:1 3:0");

    enc.forgetEncKeys();
    const auto lists = zk::clients::arMgrClientRecord().forgetLists;
    // The interrupted sweep still sent a list for the job it had read. The second list holds just
    // the job left over.
    ASSERT_EQ(lists.size(), 2u);
    ASSERT_EQ(lists[1].size(), 1u);
    EXPECT_EQ(lists[1][0].quadrelId, 3);
}

}  // namespace
