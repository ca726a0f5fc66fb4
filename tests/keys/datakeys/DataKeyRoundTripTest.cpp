// A backup's data key from issue to restore: made and wrapped by the client's
// access modes, kept in the archive file copy's row as archive file creation
// keeps it, and handed back to a restore job through the wrap it carries.
#include <gtest/gtest.h>

#include <string>

#include "keys/datakeys/BackupEncKeyRecords.h"
#include "keys/wraps/AMEncryption.h"
#include "platform/crypto/Zkc.h"
#include "tests/keys/DataKeyTestKit.h"

namespace {

constexpr int kCopy = 100;
constexpr int kCompany = 9;
constexpr int kBackupJob = 70;
constexpr int kRestoreJob = 80;
constexpr int kRestoreTask = 8;

// The fixture plays both ends of a key's life. SetUp gives the copy and the company their key
// pairs and readies a restore job, createArchiveFile issues a key and writes it to the catalogue
// rows, and the tests then ask getRestoreEncKey for it. Each call uses its own temporary
// AMEncryption, so no object carries the key from backup to restore.
class DataKeyRoundTrip : public zk::test::DataKeyTest {
protected:
    void SetUp() override {
        DataKeyTest::SetUp();
        addProvider(1, 1);  // the built-in provider holds the copy's and the company's master keys
        addCopy(kCopy);
        encryptCopy(kCopy);
        giveOwnerPair(kEntityCopy, kCopy);
        giveOwnerPair(kEntityCompany, kCompany);
        ASSERT_EQ(catalog.exec("INSERT INTO UMDSProviders (id, domainName) VALUES (9, 'acme')"), 0);
        addJob(kRestoreJob, 4, kRestoreTask);
        // Needed for the client path, whose private key is under the user's pass-phrase. The text
        // must equal the one addEncryptingClient passes on, and the task must be the one addJob
        // gave the restore job.
        AMEncryption().rememberRestorePassPhrase(kRestoreTask, "user phrase");
    }

    // Client clientId with its key pair and subclient clientId + 100 encrypting with AES 256.
    void addEncryptingClient(int clientId, int restoreAccess, int drToolAccess, int companyId) {
        addClientWithKeys(clientId, restoreAccess, drToolAccess, "user phrase");
        if (companyId > 0) setClientProperty(clientId, "Company Id", std::to_string(companyId));
        // createArchiveFile works out the subclient with the same sum (client 20 gives 120), so
        // change both together.
        const int appId = clientId + 100;
        ASSERT_EQ(catalog.exec("INSERT INTO APP_Application (id, clientId) VALUES (" + std::to_string(appId) + ", " +
                               std::to_string(clientId) + ")"),
                  0);
        setSubclientProperty(appId, "Encryption", "1");
        // The copy's own cipher and length overrule these two.
        setSubclientProperty(appId, "Encryption Type", "3");
        setSubclientProperty(appId, "Encryption Key Length", "256");
    }

    // The new archive file archFileId of the client's subclient, keyed as creation keys it.
    void createArchiveFile(int archFileId, int clientId, CreateBackupEncKeyRet_t& ret) {
        // ASSERT macros need a function that returns void, so the issued key goes back through
        // ret.
        CreateBackupEncKeyArgs_t args;
        args.appId = clientId + 100;
        args.archCopyId = kCopy;
        args.jobId = kBackupJob;
        ASSERT_EQ(AMEncryption().createBackupEncKey(&args, &ret), 0);
        // The row keeps cipher and length as one key type, from which the restore gets both back.
        int keyType = 0;
        ASSERT_EQ(AMEncryption::EncTypeAndKeyLenToEncKeyType(ret.encType, ret.keyLen, keyType), 0);
        // The row takes the stored form, not the usable key, along with encRSA, which tells the
        // restore what private key opens it.
        ASSERT_EQ(catalog.exec("INSERT INTO archFile (id, quadrelId, archGroupId, appId, jobId) VALUES (" +
                               std::to_string(archFileId) + ", 2, 10, " + std::to_string(args.appId) + ", " +
                               std::to_string(kBackupJob) +
                               ");"
                               "INSERT INTO archFileCopy (archFileId, quadrelId, archCopyId, encRSA, encKeyType, "
                               "encKey, encKeyId) VALUES (" +
                               std::to_string(archFileId) + ", 2, " + std::to_string(kCopy) + ", " +
                               std::to_string(ret.encRSA) + ", " + std::to_string(keyType) + ", " +
                               quoted(Zkc::wrapKeyToHex(ret.storedKey, false)) + ", " + std::to_string(ret.encKeyId) +
                               ")"),
                  0);
    }
};

TEST_F(DataKeyRoundTrip, EachWrapPathHandsTheBackupsKeyBackToARestore) {
    struct Path {
        const char* name;
        int restoreAccess, drToolAccess, companyId;
        int encRSA;
    };
    // Restore access 1 selects the client's wrap and 2 the company's, which also needs a company
    // id; 0 with no DR tool access gives the copy's, and DR tool access alone leaves the key
    // plain.
    const Path paths[] = {
        {"plain", 0, 1, 0, 0},
        {"client", 1, 0, 0, kEncRSAClient},
        {"copy", 0, 0, 0, kEncRSACopy},
        {"company", 2, 0, kCompany, kEncRSACompany},
    };
    // One number serves as client and archive file id, so each path has a client and row of its
    // own.
    int id = 20;
    for (const Path& p : paths) {
        SCOPED_TRACE(p.name);
        addEncryptingClient(id, p.restoreAccess, p.drToolAccess, p.companyId);
        CreateBackupEncKeyRet_t issued;
        createArchiveFile(id, id, issued);
        // Without this check, a key under the wrong wrap could still come back intact and pass.
        EXPECT_EQ(issued.encRSA, p.encRSA);
        // 256 bits are 32 bytes.
        EXPECT_EQ(issued.key.getSize(), 32u);
        // A plain key's stored form equals the key itself, so that path is left out.
        if (p.encRSA != 0) {
            EXPECT_NE(issued.storedKey, issued.key) << "the stored form shows the key";
        }

        AMEncryptionKey_t restored;
        // Starts as true so that the check below proves the call cleared it.
        bool networkOnly = true;
        ASSERT_EQ(AMEncryption().getRestoreEncKey(kRestoreJob, {id, kCopy, 2}, restored, networkOnly), 0);
        EXPECT_FALSE(networkOnly);
        EXPECT_EQ(restored.key, issued.key);
        EXPECT_EQ(restored.encType, 3);
        EXPECT_EQ(restored.keyLen, 256);
        ++id;
    }
}

TEST_F(DataKeyRoundTrip, AWrapThatCannotBeOpenedGivesNoKey) {
    addEncryptingClient(30, 0, 0, 0);
    CreateBackupEncKeyRet_t issued;
    createArchiveFile(30, 30, issued);
    // Losing the copy's master key matters only if the copy's pair wrapped this key.
    ASSERT_EQ(issued.encRSA, kEncRSACopy);
    // The copy's master key is gone by the time of the restore.
    ASSERT_EQ(catalog.exec("UPDATE ArchCopyEncProperties SET MasterKeyId = 'gone' WHERE CopyId = 100"), 0);
    AMEncryptionKey_t restored;
    bool networkOnly = false;
    EXPECT_EQ(AMEncryption().getRestoreEncKey(kRestoreJob, {30, kCopy, 2}, restored, networkOnly), -1);
    // The failed restore must not leave the still wrapped bytes behind as if they were a key.
    EXPECT_TRUE(restored.key.empty());
}

}  // namespace
