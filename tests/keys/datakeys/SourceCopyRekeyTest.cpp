// Data keys of secondary copies, still wrapped for the source copy or the
// client, wrapped again for their own copy.
#include <gtest/gtest.h>

#include <string>

#include "keys/wraps/AMEncryption.h"
#include "platform/crypto/Zkc.h"
#include "platform/db/DBFaults.h"
#include "tests/keys/DataKeyTestKit.h"

namespace zk::test {
namespace {

constexpr int kRekeyed = 0x1000;

// Copy 100 (with its pair) is the source of copies 102 (its own pair, dedup
// store 8), 103 (no key provider) and 104 (its own pair, no dedup store).
class SourceCopyRekey : public WrappedKeysTest {
protected:
    void SetUp() override {
        WrappedKeysTest::SetUp();
        ASSERT_EQ(catalog.exec("INSERT INTO archGroupCopy (id, archGroupId, name, sourceCopyId, SIDBStoreId) VALUES "
                               "(102, 10, 'aux', 100, 8), (103, 10, 'plain', 100, 0), (104, 10, 'aux2', 100, 0)"),
                  0);
        giveOwnerPair(kEntityCopy, 102);
        giveOwnerPair(kEntityCopy, 104);
    }

    // The data key as a secondary copy received it: under the client's
    // public key (bit 0x1) or under the source copy's (bit 0x4).
    std::string storedAs(int encRSA) {
        ZkcBucket key = dataKey;
        if (encRSA & kEncRSAClient) key = Zkc::encryptDataKey(key, clientKeyPair().publicKey);
        int ignored = 0;
        if (encRSA & kEncRSASourceCopy) {
            EXPECT_EQ(enc.getCopyRSAEncryptedKey(100, key, ignored, kJob), 0);
        }
        return Zkc::wrapKeyToHex(key, false);
    }

    struct CopyRow {
        long long flags, encRSA, encKeyId;
        std::string encKey;
    };
    CopyRow copyRow(int archFileId, int copyId) {
        const std::string where = " FROM archFileCopy WHERE archFileId = " + std::to_string(archFileId) +
                                  " AND archCopyId = " + std::to_string(copyId);
        return {catalog.scalar("SELECT flags" + where), catalog.scalar("SELECT encRSA" + where),
                catalog.scalar("SELECT encKeyId" + where), catalog.text("SELECT encKey" + where)};
    }
    std::string storeKeyText(int archFileId) {
        return catalog.text("SELECT encKey FROM archFileSIDBKeys WHERE archFileId = " + std::to_string(archFileId));
    }
    // The stored key opened the way its encRSA says, for the copy; stored keys
    // are wrapped with the flag off.
    ZkcBucket opened(const std::string& text, int encRSA, int copyId) {
        ZkcBucket out;
        EXPECT_EQ(Zkc::wrapKeyToHex(Zkc::unWrapKey(text), false), text);
        EXPECT_EQ(enc.getRSADecryptedKey(kJob, 2, copyId, 0, 0, 1, encRSA, Zkc::unWrapKey(text), out), 0);
        return out;
    }
};

TEST_F(SourceCopyRekey, KeysAreWrappedForTheCopyByItsProviderAndStore) {
    const int source = kEncRSASourceCopy, client = kEncRSAClient;
    struct Case {
        const char* name;
        int copyId, SIDBStoreId, storedRSA, flags;
        int newRSA;  // -1: the row stays as it was
    } cases[] = {
        {"source-wrapped, own pair, dedup store", 102, 8, source, 0, kEncRSACopy},
        {"source-wrapped, no key provider", 103, 0, source, 0, 0},
        {"client-wrapped, own pair, dedup store", 102, 8, client, 0, kEncRSACopy},
        {"plain, own pair, no store", 104, 0, 0, 0, kEncRSACopy},
        {"client-wrapped, built-in pair, no store", 104, 0, client, 0, -1},
        {"copy-wrapped already", 102, 8, kEncRSACopy, 0, -1},
        {"marked re-keyed", 102, 8, source, kRekeyed, -1},
        {"plain key, no key provider", 103, 0, 0, 0, -1},
    };
    int archFileId = 10;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ++archFileId;
        const std::string stored = storedAs(c.storedRSA);
        addArchFileCopy(archFileId, 50, c.copyId, c.storedRSA, stored);
        ASSERT_EQ(catalog.exec("UPDATE archFileCopy SET flags = " + std::to_string(c.flags) +
                               " WHERE archFileId = " + std::to_string(archFileId)),
                  0);
        ASSERT_EQ(enc.checkAndDecryptSourceCopyRSAAndSaveToDB(archFileId, 2, 100, c.copyId, c.SIDBStoreId, kJob), 0);
        const CopyRow row = copyRow(archFileId, c.copyId);
        if (c.newRSA < 0) {
            EXPECT_EQ(row.flags, c.flags);
            EXPECT_EQ(row.encKey, stored);
            EXPECT_EQ(storeKeyText(archFileId), "");
            continue;
        }
        EXPECT_EQ(row.flags, kRekeyed);
        EXPECT_EQ(row.encRSA, c.newRSA);
        EXPECT_EQ(opened(row.encKey, c.newRSA, c.copyId), dataKey);
        if (c.SIDBStoreId > 0) {  // a new store row with the key's type and text
            EXPECT_EQ(storeKeyText(archFileId), row.encKey);
            EXPECT_EQ(catalog.scalar("SELECT encKeyType FROM archFileSIDBKeys WHERE archFileId = " +
                                     std::to_string(archFileId)),
                      5);
        }
        // Once marked, a second call leaves the row alone.
        ASSERT_EQ(enc.checkAndDecryptSourceCopyRSAAndSaveToDB(archFileId, 2, 100, c.copyId, c.SIDBStoreId, kJob), 0);
        EXPECT_EQ(copyRow(archFileId, c.copyId).encKey, row.encKey);
    }
    EXPECT_EQ(catalog.scalar("SELECT count(*) FROM archFileSIDBKeys WHERE SIDBStoreId <> 8"), 0);
}

TEST_F(SourceCopyRekey, ASharedKeyIsReferredToFromTheCopyAndItsStore) {
    ASSERT_EQ(catalog.exec("INSERT INTO MMConfigs (name, value) VALUES "
                           "('MMCONFIG_ENABLE_ENCRYPTION_SHARING_BASED_ON_CLIENT', 1)"),
              0);
    addArchFileCopy(20, 50, 102, kEncRSASourceCopy, storedAs(kEncRSASourceCopy));
    // Beside the store's row of the key, rows that differ from it in one part
    // only: another file, deployment 3, copy 104, store 9. They stay.
    ASSERT_EQ(catalog.exec("INSERT INTO archFileSIDBKeys (archFileId, quadrelId, archCopyId, SIDBStoreId, encKeyType, "
                           "encKey, encRSA, encKeyId) VALUES (20, 2, 102, 8, 5, 'old', 4, 0),"
                           " (21, 2, 102, 8, 5, 'other', 4, 0), (20, 3, 102, 8, 5, 'other', 4, 0),"
                           " (20, 2, 104, 8, 5, 'other', 4, 0), (20, 2, 102, 9, 5, 'other', 4, 0)"),
              0);
    AMEncryption sharing;
    ASSERT_EQ(sharing.checkAndDecryptSourceCopyRSAAndSaveToDB(20, 2, 100, 102, 8, kJob), 0);
    const CopyRow row = copyRow(20, 102);
    EXPECT_GE(row.encKeyId, 1);
    const std::string storeRow = " FROM archFileSIDBKeys WHERE archFileId = 20 AND quadrelId = 2 AND "
                                 "archCopyId = 102 AND SIDBStoreId = 8";
    EXPECT_EQ(catalog.scalar("SELECT encKeyId" + storeRow), row.encKeyId);
    EXPECT_EQ(catalog.text("SELECT encKey" + storeRow), "");
    EXPECT_EQ(catalog.scalar("SELECT encRSA" + storeRow), kEncRSACopy);
    EXPECT_EQ(catalog.scalar("SELECT count(*) FROM archFileSIDBKeys WHERE encKey = 'other' AND encRSA = 4 AND "
                             "encKeyId = 0"),
              4);
    EXPECT_EQ(opened(catalog.text("SELECT encKey FROM ArchEncKeys WHERE encKeyId = " + std::to_string(row.encKeyId)),
                     kEncRSACopy, 102),
              dataKey);
}

// Rows that differ from the re-keyed one in one part only: its file in
// deployment 3, on copy 104, in store 9.
TEST_F(SourceCopyRekey, OnlyTheFilesOwnRowsAreReKeyed) {
    addArchFileCopy(30, 50, 102, kEncRSASourceCopy, storedAs(kEncRSASourceCopy));
    ASSERT_EQ(catalog.exec("INSERT INTO archFileCopy (archFileId, quadrelId, archCopyId, encRSA, encKeyType, encKey)"
                           " VALUES (30, 3, 102, 4, 5, 'other'), (30, 2, 104, 4, 5, 'other');"
                           "INSERT INTO archFileSIDBKeys (archFileId, quadrelId, archCopyId, SIDBStoreId, encKeyType,"
                           " encKey, encRSA, encKeyId) VALUES (30, 2, 102, 8, 5, 'old', 4, 0),"
                           " (30, 3, 102, 8, 5, 'other', 4, 0), (30, 2, 104, 8, 5, 'other', 4, 0),"
                           " (30, 2, 102, 9, 5, 'other', 4, 0)"),
              0);
    ASSERT_EQ(enc.checkAndDecryptSourceCopyRSAAndSaveToDB(30, 2, 100, 102, 8, kJob), 0);
    EXPECT_EQ(catalog.scalar("SELECT flags FROM archFileCopy WHERE archFileId = 30 AND quadrelId = 2 AND "
                             "archCopyId = 102"),
              kRekeyed);
    EXPECT_EQ(catalog.scalar("SELECT count(*) FROM archFileCopy WHERE encKey = 'other' AND flags = 0 AND encRSA = 4"),
              2);
    EXPECT_EQ(catalog.scalar("SELECT count(*) FROM archFileSIDBKeys WHERE encKey = 'other' AND encRSA = 4"), 3);
    EXPECT_EQ(catalog.scalar("SELECT count(*) FROM archFileSIDBKeys WHERE encKey = 'old'"), 0);
}

TEST_F(SourceCopyRekey, AFailureOrAnExceptionChangesNothing) {
    ASSERT_EQ(catalog.exec("INSERT INTO MMConfigs (name, value) VALUES "
                           "('MMCONFIG_ENABLE_ENCRYPTION_SHARING_BASED_ON_CLIENT', 1)"),
              0);
    const std::string sourceWrapped = storedAs(kEncRSASourceCopy);
    const int source = kEncRSASourceCopy;
    struct Case {
        const char* name;
        std::string stored;
        int encRSA, srcCopyId;
        const char* failingCall;  // a procedure whose call fails after passes unharmed ones
        int passes;
        const char* refusedTable; // a table that refuses new rows
        const char* line;
    } cases[] = {
        {"source copy without a pair", sourceWrapped, source, 103, nullptr, 0, nullptr,
         "Failed to decrypt data key with copy RSA for copyId [103]"},
        {"stored text that is no key", "not hex", source, 100, nullptr, 0, nullptr,
         "Error: Failed to re-key archFileId [32]"},
        {"shared key not stored", sourceWrapped, source, 100, "ArchUpdateEncKeyByClientAndCopy", 0, nullptr,
         "Failed to save newly created encryption key to table ArchEncKeys for copyId[102] clientId[0] archFileId "
         "[33]."},
        {"dedup store key not stored after the others", sourceWrapped, source, 100, nullptr, 0, "archFileSIDBKeys",
         "Failed to save enckey in database for archFileId [34] quadrelId [2] archCopyId [102] SIDBStoreId [8]"},
        {"copy's encryption properties unreadable", sourceWrapped, source, 100, "archCopyEncryptionInfo", 0, nullptr,
         "Failed to get encryption properties for CopyId [102]"},
        // Opened for the source copy, the key is still no client-wrapped one.
        {"client wrap that does not open", sourceWrapped, source | kEncRSAClient, 100, nullptr, 0, nullptr,
         "Failed to decrypt data key with client RSA for archFileId [36] quadrelId [2] archCopyId [102]"},
        // Read for the copy, opened with the source's pair, then the copy's pair fails.
        {"copy's pair unreadable when wrapping", sourceWrapped, source, 100, "archCopyEncryptionInfo", 2, nullptr,
         "Failed to encrypt data key with copy RSA for copyId [102]"},
    };
    int archFileId = 30;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ++archFileId;
        addArchFileCopy(archFileId, 50, 102, c.encRSA, c.stored);
        if (c.failingCall) zk::db::faults::injectAfter(zk::db::faults::Point::Call, c.passes, 9, c.failingCall);
        if (c.refusedTable) {
            ASSERT_EQ(catalog.exec(std::string("CREATE TRIGGER refuse BEFORE INSERT ON ") + c.refusedTable +
                                   " BEGIN SELECT RAISE(ABORT, 'refused'); END"),
                      0);
        }
        EXPECT_EQ(enc.checkAndDecryptSourceCopyRSAAndSaveToDB(archFileId, 2, c.srcCopyId, 102, 8, kJob), 2);
        ASSERT_EQ(catalog.exec("DROP TRIGGER IF EXISTS refuse"), 0);
        EXPECT_TRUE(log.contains(c.line));
        const CopyRow row = copyRow(archFileId, 102);
        EXPECT_EQ(row.flags, 0);
        EXPECT_EQ(row.encKeyId, 0);
        EXPECT_EQ(row.encKey, c.stored);
        EXPECT_EQ(catalog.scalar("SELECT count(*) FROM archFileSIDBKeys"), 0);
        EXPECT_EQ(catalog.scalar("SELECT count(*) FROM ArchEncKeys"), 0);
    }
    // A catalogue that cannot start the write leaves the old key.
    addArchFileCopy(40, 50, 102, kEncRSASourceCopy, sourceWrapped);
    zk::db::faults::injectNext(zk::db::faults::Point::Start, 9);
    EXPECT_EQ(enc.checkAndDecryptSourceCopyRSAAndSaveToDB(40, 2, 100, 102, 8, kJob), 2);
    zk::db::faults::clearAll();
    EXPECT_EQ(copyRow(40, 102).encKey, sourceWrapped);
    EXPECT_EQ(catalog.scalar("SELECT count(*) FROM archFileSIDBKeys"), 0);
    // Nor one whose commit fails.
    zk::db::faults::injectNext(zk::db::faults::Point::Commit, 9);
    EXPECT_EQ(enc.checkAndDecryptSourceCopyRSAAndSaveToDB(40, 2, 100, 102, 8, kJob), 2);
    zk::db::faults::clearAll();
    EXPECT_TRUE(log.contains("Error committing transaction in checkAndDecryptSourceCopyRSAAndSaveToDB()"));
    EXPECT_EQ(copyRow(40, 102).flags, 0);
    EXPECT_EQ(copyRow(40, 102).encKey, sourceWrapped);
    EXPECT_EQ(catalog.scalar("SELECT count(*) FROM archFileSIDBKeys"), 0);
    EXPECT_EQ(catalog.scalar("SELECT count(*) FROM ArchEncKeys"), 0);
    EXPECT_EQ(enc.checkAndDecryptSourceCopyRSAAndSaveToDB(99, 2, 100, 102, 8, kJob), 2);  // no such archive file copy
    EXPECT_TRUE(log.contains("Failed to get archFileCopy row for archFileId [99] quadrelId [2] archCopyId [102]"));
}

// The copy's row or the store's existing row refusing the new key: both keep
// their old one.
TEST_F(SourceCopyRekey, ARefusedUpdateKeepsBothOldKeys) {
    const std::string stored = storedAs(kEncRSASourceCopy);
    struct Case {
        const char* table;
        const char* line;
    } cases[] = {
        {"archFileCopy", "Failed to save enckey in database for archFileId [71] quadrelId [2] archCopyId [102]: "},
        {"archFileSIDBKeys",
         "Failed to update enckey in database for archFileId [72] quadrelId [2] archCopyId [102] SIDBStoreId [8]"},
    };
    int archFileId = 70;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.table);
        ++archFileId;
        addArchFileCopy(archFileId, 50, 102, kEncRSASourceCopy, stored);
        ASSERT_EQ(catalog.exec("INSERT INTO archFileSIDBKeys (archFileId, quadrelId, archCopyId, SIDBStoreId, "
                               "encKeyType, encKey, encRSA, encKeyId) VALUES (" + std::to_string(archFileId) +
                               ", 2, 102, 8, 5, 'old', 4, 0);"
                               "CREATE TRIGGER refuse BEFORE UPDATE ON " + std::string(c.table) +
                               " BEGIN SELECT RAISE(ABORT, 'refused'); END"),
                  0);
        EXPECT_EQ(enc.checkAndDecryptSourceCopyRSAAndSaveToDB(archFileId, 2, 100, 102, 8, kJob), 2);
        ASSERT_EQ(catalog.exec("DROP TRIGGER refuse"), 0);
        EXPECT_TRUE(log.contains(c.line));
        const CopyRow row = copyRow(archFileId, 102);
        EXPECT_EQ(row.flags, 0);
        EXPECT_EQ(row.encRSA, kEncRSASourceCopy);
        EXPECT_EQ(row.encKey, stored);
        EXPECT_EQ(storeKeyText(archFileId), "old");
        EXPECT_EQ(catalog.scalar("SELECT encRSA FROM archFileSIDBKeys WHERE archFileId = " +
                                 std::to_string(archFileId)),
                  kEncRSASourceCopy);
    }
}

// Another stream reader that re-keys the same archive file copy between our
// reading and our storing wins: its key stays. It comes in while the master
// keys are validated, which happens between the two.
TEST_F(SourceCopyRekey, AKeyReKeyedMeanwhileIsLeftAsItIs) {
    addArchFileCopy(60, 50, 102, kEncRSASourceCopy, storedAs(kEncRSASourceCopy));
    ASSERT_EQ(catalog.exec("UPDATE ArchCopyEncProperties SET LastValidatedTime = 0;"
                           "CREATE TRIGGER otherReader AFTER UPDATE OF LastValidatedTime ON ArchCopyEncProperties BEGIN "
                           "UPDATE archFileCopy SET flags = 4096, encKey = 'theirs' WHERE archFileId = 60; END"),
              0);
    EXPECT_EQ(enc.checkAndDecryptSourceCopyRSAAndSaveToDB(60, 2, 100, 102, 8, kJob), 0);
    EXPECT_EQ(copyRow(60, 102).encKey, "theirs");
    EXPECT_EQ(catalog.scalar("SELECT count(*) FROM archFileSIDBKeys"), 0);
}

// Another reader that changes the row between each of our readings and our
// storing: after three readings the re-key gives up; a later call does it.
TEST_F(SourceCopyRekey, ARowThatKeepsChangingIsGivenUpAfterThreeReadings) {
    const std::string stored = storedAs(kEncRSASourceCopy);
    addArchFileCopy(60, 50, 102, kEncRSASourceCopy, stored);
    ASSERT_EQ(catalog.exec("UPDATE ArchCopyEncProperties SET LastValidatedTime = 0;"
                           "CREATE TRIGGER otherReader AFTER UPDATE OF LastValidatedTime ON ArchCopyEncProperties "
                           "WHEN NEW.CopyId = 102 AND (SELECT flags FROM archFileCopy WHERE archFileId = 60) < 3 "
                           "BEGIN UPDATE archFileCopy SET flags = flags + 1 WHERE archFileId = 60; "
                           "UPDATE ArchCopyEncProperties SET LastValidatedTime = 0 WHERE CopyId = 102; END"),
              0);
    EXPECT_EQ(enc.checkAndDecryptSourceCopyRSAAndSaveToDB(60, 2, 100, 102, 8, kJob), 2);
    EXPECT_EQ(copyRow(60, 102).flags, 3);
    EXPECT_EQ(copyRow(60, 102).encKey, stored);
    EXPECT_TRUE(log.contains("kept changing while it was re-keyed"));
    EXPECT_EQ(enc.checkAndDecryptSourceCopyRSAAndSaveToDB(60, 2, 100, 102, 8, kJob), 0);
    EXPECT_EQ(copyRow(60, 102).flags, 3 | kRekeyed);
}

TEST_F(SourceCopyRekey, StoreKeysOfTheBatchAreWrappedForTheCopysPair) {
    const std::string stored = storedAs(kEncRSASourceCopy);
    ASSERT_EQ(catalog.exec("INSERT INTO archFileSIDBKeys (archFileId, quadrelId, archCopyId, SIDBStoreId, encKeyType, "
                           "encKey, encRSA, encKeyId) VALUES (40, 2, 102, 8, 5, " + quoted(stored) + ", 4, 0)"),
              0);
    EXPECT_EQ(enc.adjustEncKeys(40, 2, kEncRSACopy, stored, 100, 102, 102, 8), 0);  // no source bit: untouched
    EXPECT_EQ(storeKeyText(40), stored);
    EXPECT_EQ(enc.adjustEncKeys(41, 2, kEncRSASourceCopy, stored, 100, 102, 102, 8), 2);  // no such row
    EXPECT_TRUE(log.contains("Failed to update enckey in database for archFileId [41]"));
    // A source copy without a pair, a destination whose pair cannot be read,
    // a stored text that is no key: the store's row keeps its key.
    log.clear();
    EXPECT_EQ(enc.adjustEncKeys(40, 2, kEncRSASourceCopy, stored, 103, 102, 102, 8), 2);
    EXPECT_TRUE(log.contains("Failed to decrypt data key with copy RSA for copyId [103]"));
    zk::db::faults::injectAfter(zk::db::faults::Point::Call, 1, 9, "archCopyEncryptionInfo");
    EXPECT_EQ(enc.adjustEncKeys(40, 2, kEncRSASourceCopy, stored, 100, 102, 102, 8), 2);
    zk::db::faults::clearAll();
    EXPECT_TRUE(log.contains("Failed to encrypt data key with copy RSA for copyId [102]"));
    EXPECT_EQ(enc.adjustEncKeys(40, 2, kEncRSASourceCopy, "not hex", 100, 102, 102, 8), 2);
    EXPECT_TRUE(log.contains("Error: Failed to wrap key for archFileId [40] quadrelId [2] archCopyId [102]"));
    EXPECT_EQ(storeKeyText(40), stored);

    // File 42's key is copy 100's, which has no source copy; file 43's is in store 7, where
    // copy 102 wrote before its store became 8; file 44's text is no key.
    ASSERT_EQ(catalog.exec("INSERT INTO archFileSIDBKeys (archFileId, quadrelId, archCopyId, SIDBStoreId, encKeyType, "
                           "encKey, encRSA, encKeyId) VALUES (42, 2, 100, 8, 5, " + quoted(stored) + ", 4, 0),"
                           " (43, 2, 102, 7, 5, " + quoted(stored) + ", 4, 0), (44, 2, 102, 8, 5, 'bad', 4, 0)"),
              0);
    log.clear();
    enc.adjustEncKeys(1);  // every dedup store key still wrapped for its source copy
    EXPECT_EQ(catalog.scalar("SELECT encRSA FROM archFileSIDBKeys WHERE archFileId = 40"), kEncRSACopy);
    EXPECT_EQ(opened(storeKeyText(40), kEncRSACopy, 102), dataKey);
    EXPECT_EQ(catalog.scalar("SELECT encRSA FROM archFileSIDBKeys WHERE archFileId = 43"), kEncRSACopy);
    EXPECT_EQ(opened(storeKeyText(43), kEncRSACopy, 102), dataKey);
    EXPECT_EQ(catalog.scalar("SELECT encRSA FROM archFileSIDBKeys WHERE archFileId = 42"), kEncRSASourceCopy);
    EXPECT_EQ(storeKeyText(42), stored);
    EXPECT_EQ(catalog.text("SELECT encKey FROM archFileSIDBKeys WHERE archFileId = 44"), "bad");
    EXPECT_TRUE(log.contains("Error: Failed to Adjust encKey for archFileId [44] quadrelId [2] encRSA [4] srcCopyId "
                             "[100] destCopyId [102] destKeyCopyId [102] destSIDBStoreId [8] : ErrorCode [2]"));
    EXPECT_FALSE(log.contains("Failed to Adjust encKey for archFileId [40]"));
    EXPECT_FALSE(log.contains("Failed to Adjust encKey for archFileId [43]"));
}

TEST_F(SourceCopyRekey, TheArchiveFileCopyBatchReKeysEachOnce) {
    addArchFileCopy(50, 50, 102, kEncRSASourceCopy, storedAs(kEncRSASourceCopy));
    addArchFileCopy(51, 50, 103, kEncRSASourceCopy, "not hex");
    addArchFileCopy(52, 50, 100, kEncRSASourceCopy, storedAs(kEncRSASourceCopy));  // copy 100 has no source
    enc.adjustEncKeys(2);
    EXPECT_EQ(copyRow(50, 102).flags, kRekeyed);
    // Copy 102 deduplicates in store 8: the store holds the re-keyed key too.
    EXPECT_EQ(catalog.scalar("SELECT encRSA FROM archFileSIDBKeys WHERE archFileId = 50 AND SIDBStoreId = 8"),
              kEncRSACopy);
    EXPECT_EQ(storeKeyText(50), copyRow(50, 102).encKey);
    EXPECT_EQ(copyRow(51, 103).flags, 0);
    EXPECT_EQ(copyRow(52, 100).flags, 0);
    EXPECT_TRUE(log.contains("Failed to adjust data keys based on copyRSA for AF[51] QDId[2] CopyId[103] : ErrorCode [2]"));
    EXPECT_FALSE(log.contains("AF[52]"));
    // The batch has no job: its lines name job 0.
    for (const auto& line : log.lines()) {
        if (line.text.find("Failed to adjust data keys") != std::string::npos) {
            EXPECT_EQ(line.jobId, 0) << line.text;
        }
    }
}

}  // namespace
}  // namespace zk::test
