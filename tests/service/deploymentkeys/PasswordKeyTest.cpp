/*
 * Drives the deployment's password key through ArchiveManagerHX against a test catalogue: the
 * first use creates it, later uses hand out the same text, its master key moves to a key file and
 * back, and a reset replaces it. The tests set three views against each other: the text handed
 * out, the row read back by storedPasswordKey, and the log. Failures come from an injected
 * database fault, a deleted provider row, a held lock or an unusable folder, and the checks that
 * follow look for state left as it was. A move or a path change works on a stored key, so those
 * tests store one first.
 */
#include <sys/stat.h>

#include <filesystem>
#include <thread>
#include <vector>

#include "catalog/access/GlobalParam.h"
#include "frame/ArchiveManagerHX.h"
#include "platform/crypto/Zkc.h"
#include "platform/db/DBFaults.h"
#include "platform/db/DBtran.h"
#include "platform/files/FXFile.h"
#include "platform/settings/Settings.h"
#include "platform/sync/ZkNamedMutex.h"
#include "tests/platform/NamedMutexTestKit.h"
#include "tests/service/deploymentkeys/DeploymentKeysTestKit.h"

namespace zk::test {
namespace {

using PasswordKey = DeploymentKeysTest;

TEST_F(PasswordKey, FirstUseStoresAKeyUnderTheBuiltInProviderThatLaterUsesHandOut) {
    const std::string text = passwordKey();
    // The text handed out is a wrapped form; unwrapped it must give 16 bytes, a 128-bit key.
    EXPECT_EQ(Zkc::unWrapKey(text).getSize(), 16u);
    EXPECT_EQ(passwordKey(), text);
    const ArchGetZkPwdV5EncryptionInfo_t row = storedPasswordKey();
    EXPECT_EQ(row.o_KeyProviderId, 1);
    EXPECT_EQ(row.o_IsMasterKeyMovedToFile, 0);
    EXPECT_NE(std::string(row.o_v5EncKey), "");
    EXPECT_TRUE(log.contains("Generating ZKPassword V5 encryption key"));
    std::string current;
    // Creation also records the master key's id in a global parameter, which must name the same
    // master key as the row.
    ASSERT_EQ(readGlobalParam("ZkPwdV5_MasterKeyId", current), 0);
    EXPECT_EQ(current, row.o_MasterKeyId);  // what the revocation pass keeps
}

TEST_F(PasswordKey, ParallelFirstUsesAgreeOnOneKey) {
    constexpr int kUsers = 4;
    std::vector<std::string> texts(kUsers);
    // Starting from -1 makes a thread that wrote no result fail the check for 0. Both vectors have
    // their full size before the threads start and each thread writes only its own slot, so they
    // need no lock.
    std::vector<int> results(kUsers, -1);
    std::vector<std::thread> users;
    for (int i = 0; i < kUsers; ++i)
        users.emplace_back([&, i] {
            // A manager of its own for each thread, so the agreement on one key cannot come from
            // state held in a shared object.
            ArchiveManagerHX own(nullptr);
            results[i] = own.getZkPwdV5EncKey(texts[i], nullptr);
        });
    for (std::thread& user : users) user.join();
    for (int i = 0; i < kUsers; ++i) {
        EXPECT_EQ(results[i], 0);
        EXPECT_EQ(texts[i], texts[0]);
    }
    // A later use through another manager gets the same text, so the key the threads were given is
    // also the one that was stored.
    EXPECT_EQ(passwordKey(), texts[0]);
}

TEST_F(PasswordKey, MasterKeyMovesToAPrivateKeyFileAndBack) {
    const std::string text = passwordKey();
    // Kept to check that moving back restores this very id rather than making a new master key.
    const std::string inCatalogue = storedPasswordKey().o_MasterKeyId;
    ASSERT_EQ(hx.moveZkPwdV5MasterKey(true, folder, nullptr), 0);
    const ArchGetZkPwdV5EncryptionInfo_t moved = storedPasswordKey();
    const std::string path = moved.o_MasterKeyId;
    EXPECT_EQ(moved.o_IsMasterKeyMovedToFile, 1);
    // rfind from position 0 can match only at the start, which makes this a prefix test; the rest
    // of the name depends on the time of the move and is left open.
    EXPECT_EQ(path.rfind(folder + "/MasterKey_2_1_guid-1_", 0), 0u) << path;
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    // The mask drops the file type bits; what remains must be read and write for the owner and
    // nothing for anyone else.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(passwordKey(), text);  // opened through the file

    // A move to the place where the key already is gets refused, here and in the other direction
    // below, instead of counting as a success.
    EXPECT_EQ(hx.moveZkPwdV5MasterKey(true, folder, nullptr), 2);
    EXPECT_TRUE(log.contains("Error: Master key already moved to file"));

    ASSERT_EQ(hx.moveZkPwdV5MasterKey(false, "", nullptr), 0);
    EXPECT_EQ(storedPasswordKey().o_IsMasterKeyMovedToFile, 0);
    EXPECT_EQ(storedPasswordKey().o_MasterKeyId, inCatalogue);
    EXPECT_TRUE(std::filesystem::exists(path));  // the file is left in place
    EXPECT_EQ(passwordKey(), text);
    EXPECT_EQ(hx.moveZkPwdV5MasterKey(false, "", nullptr), 2);
    EXPECT_TRUE(log.contains("Error: Master key already present in DB"));
}

TEST_F(PasswordKey, AMoveThatCannotWriteItsFileChangesNothing) {
    passwordKey();
    // The folder does not exist, so the file cannot be made and the row must go on naming the
    // catalogue.
    EXPECT_EQ(hx.moveZkPwdV5MasterKey(true, folder + "/missing", nullptr), 2);
    EXPECT_TRUE(log.contains("Error: Failed to move key to file. ErrorCode [2]"));
    EXPECT_EQ(storedPasswordKey().o_IsMasterKeyMovedToFile, 0);
    // Nor one whose new place cannot be stored: the key still opens from the
    // catalogue, and no copy of it is left in a file that nothing names.
    const std::string text = passwordKey();
    // Counts by the name's prefix, as the full name is not known beforehand; each comparison adds
    // 1 or 0. It looks at the folder itself and not at folders below it.
    const auto keyFiles = [this] {
        int files = 0;
        for (const auto& entry : std::filesystem::directory_iterator(folder))
            files += entry.path().filename().string().rfind("MasterKey_", 0) == 0;
        return files;
    };
    using zk::db::faults::Point;
    // A failing procedure comes back as status 2 with its own code only in the log, while a
    // transaction that cannot start or commit passes its code through: 31 gives 31 and 5 gives 5.
    // The transaction points have no procedure to name.
    const struct {
        Point point;
        int code;
        const char* procedure;
        int status;
    } failures[] = {{Point::Call, 7, "archGetZkPwdV5EncryptionInfo", 2},
                    {Point::Call, 9, "archSetZkPwdV5EncryptionInfo", 2},
                    {Point::Start, 31, "", 31},
                    {Point::Commit, 5, "", 5}};
    for (const auto& failure : failures) {
        // The move must follow directly: the fault is meant for the next matching call, and a read
        // of the row in between could use it up.
        zk::db::faults::injectNext(failure.point, failure.code, failure.procedure);
        EXPECT_EQ(hx.moveZkPwdV5MasterKey(true, folder, nullptr), failure.status) << failure.code;
        EXPECT_EQ(storedPasswordKey().o_IsMasterKeyMovedToFile, 0) << failure.code;
        // The count has to be back at 0 even where the failure comes late, as at the commit, when
        // the key file may already have been written.
        EXPECT_EQ(keyFiles(), 0) << failure.code;
        EXPECT_EQ(passwordKey(), text);
    }
    EXPECT_TRUE(log.contains("Error: Failed to save ZKPassword encryption info in DB. ErrorCode [9]"));
    // On the caller's transaction the file goes with the caller's rollback, and stays with its commit.
    for (const bool commit : {false, true}) {
        DBtran tran;
        ASSERT_EQ(tran.startTran(), 0);
        // The rollback pass has to run first. It leaves the key in the catalogue, so the commit
        // pass can move it again; after a commit a second move to a file would be refused with 2.
        ASSERT_EQ(hx.moveZkPwdV5MasterKey(true, folder, &tran), 0);
        // The file exists as soon as the move returns, before the transaction has ended.
        EXPECT_EQ(keyFiles(), 1);
        ASSERT_EQ(commit ? tran.commitTran() : tran.rollbackTran(), 0);
        EXPECT_EQ(keyFiles(), commit ? 1 : 0) << commit;
        EXPECT_EQ(storedPasswordKey().o_IsMasterKeyMovedToFile, commit ? 1 : 0);
        EXPECT_EQ(passwordKey(), text);
    }
    // A second move on the caller's transaction reads what the first one stored there.
    {
        DBtran both;
        ASSERT_EQ(both.startTran(), 0);
        // The commit pass above left the key in a file, so this move back is allowed. The next one
        // is refused only because it sees the uncommitted row; judged by the committed row, still
        // marked 1, it would go through. The rollback then brings the 1 back.
        ASSERT_EQ(hx.moveZkPwdV5MasterKey(false, "", &both), 0);
        EXPECT_EQ(hx.moveZkPwdV5MasterKey(false, "", &both), 2);
        ASSERT_EQ(both.rollbackTran(), 0);
        EXPECT_EQ(storedPasswordKey().o_IsMasterKeyMovedToFile, 1);
    }
    // A move that failed on the caller's transaction leaves no file, whatever the caller does next.
    const std::string committed = storedPasswordKey().o_MasterKeyId;
    // The key must be in the catalogue again, or the move below would be refused as already done
    // and would not reach the procedure that is made to fail.
    ASSERT_EQ(hx.moveZkPwdV5MasterKey(false, "", nullptr), 0);
    std::filesystem::remove(committed);  // a new file of the same second would take its name
    // The loop above logged the same message with code 9; without clearing, the check below would
    // pass on that old entry.
    log.clear();
    DBtran tran;
    ASSERT_EQ(tran.startTran(), 0);
    zk::db::faults::injectNext(Point::Call, 9, "archSetZkPwdV5EncryptionInfo");
    EXPECT_EQ(hx.moveZkPwdV5MasterKey(true, folder, &tran), 2);
    EXPECT_TRUE(log.contains("Error: Failed to save ZKPassword encryption info in DB. ErrorCode [9]"));
    // Committing shows that the file's removal does not depend on a rollback by the caller.
    ASSERT_EQ(tran.commitTran(), 0);
    EXPECT_EQ(keyFiles(), 0);
}

TEST_F(PasswordKey, KeyFilePathChangesOnlyWhileAFileHoldsTheMasterKey) {
    const std::string text = passwordKey();
    EXPECT_EQ(hx.changeZkPwdV5MasterKeyFilePath(folder + "/elsewhere", nullptr), 197);
    EXPECT_TRUE(log.contains("Error: Master key not moved to file, changing key file path is not supported."));

    ASSERT_EQ(hx.moveZkPwdV5MasterKey(true, folder, nullptr), 0);
    const std::string oldPath = storedPasswordKey().o_MasterKeyId;
    const std::string newPath = folder + "/renamed.key";
    std::filesystem::rename(oldPath, newPath);  // the caller moves the file
    // The file is already at its new place; the call stores the path, and the next use opens the
    // key through it.
    ASSERT_EQ(hx.changeZkPwdV5MasterKeyFilePath(newPath, nullptr), 0);
    EXPECT_EQ(storedPasswordKey().o_MasterKeyId, newPath);
    EXPECT_EQ(passwordKey(), text);
    // A path longer than its column would be read back cut: refused.
    EXPECT_EQ(hx.changeZkPwdV5MasterKeyFilePath("/" + std::string(2048, 'p'), nullptr), 2);
    // The refused path was a slash and 2048 letters, 2049 characters in all; the earlier path must
    // still be stored whole.
    EXPECT_EQ(storedPasswordKey().o_MasterKeyId, newPath);
}

TEST_F(PasswordKey, AKeyFilePathChangeThatCannotStartOrCommitKeepsTheOldPath) {
    passwordKey();
    ASSERT_EQ(hx.moveZkPwdV5MasterKey(true, folder, nullptr), 0);
    const std::string path = storedPasswordKey().o_MasterKeyId;
    using zk::db::faults::Point;
    // Either fault's code comes back unchanged as the status, so the table needs no separate
    // column for it.
    for (const auto& [point, code] : {std::pair{Point::Start, 31}, std::pair{Point::Commit, 5}}) {
        zk::db::faults::injectNext(point, code);
        EXPECT_EQ(hx.changeZkPwdV5MasterKeyFilePath(folder + "/renamed.key", nullptr), code);
        EXPECT_EQ(storedPasswordKey().o_MasterKeyId, path);
    }
}

TEST_F(PasswordKey, AnOutsideProviderHasNoKeyFile) {
    addProvider(2, 3, 3, 256, "NULL", "kms");
    // The row is written directly, so no key has to be made under provider 2. The refusals below
    // come from the provider of the row and not from its key text, for which "00" is enough.
    ASSERT_EQ(
        amhx::deploymentkeys::storePasswordKey(amhx::deploymentkeys::kStoreNewKey, "00", "kms-uid", 2, 3, 0, nullptr),
        0);
    EXPECT_EQ(hx.moveZkPwdV5MasterKey(true, folder, nullptr), 2);
    EXPECT_TRUE(log.contains("Error: Move master key is not applicable for third party key management server [2]"));
    // Both calls refuse, but differently: the move returns 2 and logs the provider's id, the path
    // change returns 197 and logs its name.
    EXPECT_EQ(hx.changeZkPwdV5MasterKeyFilePath(folder + "/x", nullptr), 197);
    EXPECT_TRUE(log.contains("not applicable for third party key management server [kms]"));
}

TEST_F(PasswordKey, ResetMakesANewKeyUnlessItsTransactionIsRolledBack) {
    const std::string first = passwordKey();
    {
        DBtran tran(false);
        ASSERT_EQ(tran.startTran(), 0);
        // On the caller's transaction the reset is not final until the caller commits. After the
        // rollback the first key must be handed out again, which also shows that the new one was
        // not kept in memory.
        ASSERT_EQ(hx.resetZkPwdV5EncKey(&tran), 0);
        tran.rollbackTran();
    }
    EXPECT_EQ(passwordKey(), first);
    // Without a transaction of the caller the reset takes effect by itself, and the next use hands
    // out a different key of the same size.
    ASSERT_EQ(hx.resetZkPwdV5EncKey(nullptr), 0);
    const std::string second = passwordKey();
    EXPECT_NE(second, first);
    EXPECT_EQ(Zkc::unWrapKey(second).getSize(), 16u);
}

TEST_F(PasswordKey, AFirstUseWaitsAMinuteForAnotherCreationThenFailsStoringNothing) {
    FakeClock clock;
    // Holding the lock under the name that key creation uses stands for another creation in
    // progress.
    ZkNamedMutex other("ZkPwdV5EncKeyCreate");
    ASSERT_TRUE(other.lock(0));
    std::string text = "untouched";
    EXPECT_EQ(hx.getZkPwdV5EncKey(text, nullptr), 2);
    // The wait is read from the fake clock: 60000 milliseconds slept in all, without the test
    // taking a minute.
    EXPECT_EQ(clock.sleptMillis(), 60000u);
    EXPECT_EQ(text, "untouched");
    // Reading the row succeeds even when none is stored; a provider id of 0 is how these tests
    // recognize that.
    EXPECT_EQ(storedPasswordKey().o_KeyProviderId, 0);
    other.unlock();
}

// The creation lock's folder is a plain file: no lock, so no key is made.
TEST_F(PasswordKey, AFirstUseWithoutItsCreationLockFailsStoringNothing) {
    const std::string notAFolder = catalog.folder() + "/run-file";
    ASSERT_TRUE(FXFile::WritePrivate(notAFolder, "x").error == 0);
    zk::settings::set("Platform", "RUN_DIR", notAFolder);
    std::string text = "untouched";
    const int rc = hx.getZkPwdV5EncKey(text, nullptr);
    // The setting is put back before the checks, so that neither the row's read below nor a later
    // test runs with the unusable folder.
    zk::settings::erase("Platform", "RUN_DIR");
    EXPECT_EQ(rc, 2);
    EXPECT_EQ(text, "untouched");
    EXPECT_TRUE(log.contains("Error: Cannot open the lock [ZkPwdV5EncKeyCreate] of the key's creation"));
    EXPECT_EQ(storedPasswordKey().o_KeyProviderId, 0);
}

// The catalogue failing to read the key's row hands out nothing; refusing the
// new key's row, a first use hands out nothing and a reset keeps the old key.
TEST_F(PasswordKey, AKeyWhoseRowCannotBeReadOrStoredIsNotHandedOutNorReplaced) {
    std::string text = "untouched";
    // The database's code 9 shows up only in the log; the caller gets 2 and its string is left as
    // it was.
    zk::db::faults::injectNext(zk::db::faults::Point::Call, 9, "archGetZkPwdV5EncryptionInfo");
    EXPECT_EQ(hx.getZkPwdV5EncKey(text, nullptr), 2);
    EXPECT_EQ(text, "untouched");
    EXPECT_TRUE(log.contains("Error: Failed to retrieve encryption information for ZkPwdV5. ErrorCode [9]"));

    // There is still no row at this point, so this use gets as far as creating a key and fails on
    // storing it.
    zk::db::faults::injectNext(zk::db::faults::Point::Call, 9, "archSetZkPwdV5EncryptionInfo");
    EXPECT_EQ(hx.getZkPwdV5EncKey(text, nullptr), 2);
    EXPECT_EQ(text, "untouched");
    EXPECT_TRUE(log.contains("Error: Failed to save ZKPassword encryption info in DB. ErrorCode [9]"));
    EXPECT_EQ(storedPasswordKey().o_KeyProviderId, 0);

    // Both faults are used up, so this first use succeeds and gives the reset below an old key to
    // keep.
    const std::string first = passwordKey();
    zk::db::faults::injectNext(zk::db::faults::Point::Call, 9, "archSetZkPwdV5EncryptionInfo");
    EXPECT_EQ(hx.resetZkPwdV5EncKey(nullptr), 2);
    EXPECT_TRUE(log.contains("Error: Failed to reset ZKPassword V5 encryption configuration in DB. ErrorCode [9]"));
    EXPECT_EQ(passwordKey(), first);
}

TEST_F(PasswordKey, AKeyThatCannotBeEncryptedIsNeitherStoredNorHandedOut) {
    // Without its provider's row the new key cannot be encrypted. Unlike a database error, which
    // turns into 2, this failure's code 169 reaches the caller as it is.
    ASSERT_EQ(catalog.exec("DELETE FROM ArchEncKeyProvider WHERE KeyProviderId = 1"), 0);
    std::string text = "untouched";
    EXPECT_EQ(hx.getZkPwdV5EncKey(text, nullptr), 169);
    EXPECT_EQ(text, "untouched");
    EXPECT_TRUE(log.contains("Error: Failed to encrypt v5EncKey using master key. ErrorCode [169]"));
    EXPECT_EQ(storedPasswordKey().o_KeyProviderId, 0);
}

TEST_F(PasswordKey, AResetThatCannotMakeItsNewKeyFailsAndKeepsTheOldOne) {
    const std::string first = passwordKey();
    ASSERT_EQ(catalog.exec("DELETE FROM ArchEncKeyProvider WHERE KeyProviderId = 1"), 0);
    EXPECT_EQ(hx.resetZkPwdV5EncKey(nullptr), 169);
    EXPECT_TRUE(log.contains("Error: Failed to generate ZKPassword V5 encryption key. ErrorCode [169]"));
    // The provider has to be back before the old key can be opened again.
    addProvider(1, 1, 3, 256, "NULL", "builtin");
    EXPECT_EQ(passwordKey(), first);
}

TEST_F(PasswordKey, AKeyThatCannotBeOpenedFailsWithTheUnwrapsCode) {
    // The row is complete, but its master key id names no master key, so reading it succeeds and
    // only the unwrapping fails.
    ASSERT_EQ(amhx::deploymentkeys::storePasswordKey(amhx::deploymentkeys::kStoreNewKey, "0011", "not-a-master-key", 1,
                                                     3, 0, nullptr),
              0);
    std::string text = "untouched";
    // Only a status other than 0 is asked for, and the log check leaves out the code, so the test
    // does not fix which code the unwrapping gives.
    EXPECT_NE(hx.getZkPwdV5EncKey(text, nullptr), 0);
    EXPECT_EQ(text, "untouched");
    EXPECT_TRUE(log.contains("Error: Failed to decrypt v5EncKey using master key."));
}

// The stored texts are read back through columns of fixed width: a text that
// fills one is kept whole, a longer one is refused rather than cut.
TEST_F(PasswordKey, StoredTextsFillTheirColumnsAndGoNoFurther) {
    namespace dk = amhx::deploymentkeys;
    // The lambdas capture nothing, which lets them be held as plain function pointers; a further
    // column needs only a row in the table.
    struct Column {
        const char* name;
        size_t width;
        int (*store)(const std::string& text);
        std::string (*read)();
    };
    const Column columns[] = {
        {"password key", 1024,
         [](const std::string& text) { return dk::storePasswordKey(dk::kStoreNewKey, text, "mk", 1, 3, 0, nullptr); },
         [] { return std::string(storedPasswordKey().o_v5EncKey); }},
        {"reserved data", 3072,
         [](const std::string& text) { return dk::storeReservedData(dk::kStoreNewData, text, "mk", 1, 3, nullptr); },
         [] {
             ArchGetQDCReservedData_t row;
             EXPECT_EQ(dk::readReservedData("", nullptr, row), 0);
             return std::string(row.o_ReservedData);
         }},
    };
    for (const Column& column : columns) {
        SCOPED_TRACE(column.name);
        const std::string full(column.width, 'a');
        ASSERT_EQ(column.store(full), 0);
        EXPECT_EQ(column.read(), full);
        // For the password key, 1024 letters come back whole and 1025 give 3006. The status is
        // what tells a refusal from a cut, since the longer text cut to 1024 would equal the one
        // already stored.
        EXPECT_EQ(column.store(full + "b"), 3006);
        EXPECT_EQ(column.read(), full);
    }
}

}  // namespace
}  // namespace zk::test
