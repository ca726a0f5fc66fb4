// Archive files recorded on secondary copies, their data keys wrapped again
// for the copy, in a transaction of the creation's own or the caller's.
#include <gtest/gtest.h>

#include <string>

#include "frame/ArchiveManagerHX.h"
#include "platform/crypto/Zkc.h"
#include "platform/db/DBFaults.h"
#include "platform/db/DBtran.h"
#include "service/policycreation/ArchFileCopyArgs.h"
#include "tests/keys/DataKeyTestKit.h"
#include "tests/support/RefusedStep.h"

namespace zk::test {
namespace {

constexpr int kPolicyDefaultCopy = 100;
constexpr int kStoreCopy = 102;   // its own pair, dedup store 8
constexpr int kPlainCopy = 103;   // no key provider
constexpr int kPairCopy = 104;    // its own pair, no dedup store

// The default copy's pair: larger than the client's, so that a key fits under
// the copy's wrap laid over the client's.
const TestKeyPair& defaultCopyPair() {
    static const TestKeyPair pair = [] {
        TestKeyPair made;
        Zkc::generateRSAPair(2048, made.publicKey, made.privateKey);
        return made;
    }();
    return pair;
}

// Archive files of policy 10 (default copy 100) of client 5 (with its key
// pair, subclient 50), with their key on the default copy; secondary copies
// 102 to 104.
class ArchFileCopyCreation : public WrappedKeysTest {
protected:
    void SetUp() override {
        WrappedKeysTest::SetUp();
        ASSERT_EQ(catalog.exec("INSERT INTO archGroupCopy (id, archGroupId, name, SIDBStoreId) VALUES "
                               "(102, 10, 'dedup', 8), (103, 10, 'plain', 0), (104, 10, 'aux', 0)"),
                  0);
        giveOwnerPair(kEntityCopy, kStoreCopy);
        giveOwnerPair(kEntityCopy, kPairCopy);
        ASSERT_EQ(catalog.exec("DELETE FROM ArchCopyEncProperties WHERE CopyId = 100"), 0);
        giveOwnerPair(kEntityCopy, kPolicyDefaultCopy, 1, defaultCopyPair());
    }

    // Archive file archFileId whose default copy holds the data key under the
    // encRSA wraps (text: the stored text, when given, instead).
    void addArchFile(int archFileId, int encRSA, const char* text = nullptr, int encKeyId = 0, int appId = 50) {
        ZkcBucket key = dataKey;
        if (encRSA & kEncRSAClient) key = Zkc::encryptDataKey(key, clientKeyPair().publicKey);
        int ignored = 0;
        if (encRSA & kEncRSACopy) {
            ASSERT_EQ(enc.getCopyRSAEncryptedKey(kPolicyDefaultCopy, key, ignored, kJob), 0);
        }
        const std::string stored = text ? text : encRSA == 0 ? "" : Zkc::wrapKeyToHex(key, false);
        ASSERT_EQ(catalog.exec("INSERT INTO archFile (id, quadrelId, archGroupId, appId, jobId) VALUES (" +
                               std::to_string(archFileId) + ", 2, 10, " + std::to_string(appId) + ", " +
                               std::to_string(kJob) +
                               "); INSERT INTO archFileCopy (archFileId, quadrelId, archCopyId, encRSA, encKeyType, "
                               "encKey, encKeyId) VALUES (" +
                               std::to_string(archFileId) + ", 2, 100, " + std::to_string(encRSA) + ", " +
                               (encRSA ? "5, " : "0, ") + quoted(stored) + ", " + std::to_string(encKeyId) + ")"),
                  0);
    }

    int create(int archFileId, int copyId, DBtran* tran = nullptr) {
        CreateArchFileCopyArgs_t args;
        args.head.quadrelId = 2;
        args.head.archFileId = static_cast<uint64_t>(archFileId);
        args.archCopyId = static_cast<uint64_t>(copyId);
        args.tran = tran;
        return hx.createArchFileCopy(&args, nullptr);
    }

    struct KeyRow {
        long long encRSA = -1, encKeyId = -1;
        std::string encKey;
    };
    KeyRow keyRow(const char* table, int archFileId, int copyId) {
        const std::string where = std::string(" FROM ") + table + " WHERE archFileId = " + std::to_string(archFileId) +
                                  " AND quadrelId = 2 AND archCopyId = " + std::to_string(copyId);
        if (catalog.scalar("SELECT COUNT(*)" + where) != 1) return {};
        return {catalog.scalar("SELECT encRSA" + where), catalog.scalar("SELECT encKeyId" + where),
                catalog.text("SELECT encKey" + where)};
    }
    // Store key rows beside archFileId's on copy 102 and store 8, each off by
    // one key column: the new copy's key must reach none of them.
    void addNeighbourStoreKeys(int archFileId) {
        const std::string f = std::to_string(archFileId);
        ASSERT_EQ(catalog.exec("INSERT INTO archFileSIDBKeys (archFileId, quadrelId, archCopyId, SIDBStoreId, encRSA, "
                               "encKey, encKeyId) VALUES (999, 2, 102, 8, 0, 'neighbour', 0), (" +
                               f + ", 3, 102, 8, 0, 'neighbour', 0), (" + f + ", 2, 103, 8, 0, 'neighbour', 0), (" + f +
                               ", 2, 102, 9, 0, 'neighbour', 0)"),
                  0);
    }
    // The store's own row of the file, already there from an earlier key: the
    // creation's key must replace all of it.
    void addEarlierStoreKey(int archFileId, int encKeyId) {
        ASSERT_EQ(catalog.exec("INSERT INTO archFileSIDBKeys (archFileId, quadrelId, archCopyId, SIDBStoreId, encRSA, "
                               "encKey, encKeyId) VALUES (" + std::to_string(archFileId) + ", 2, 102, 8, 1, 'earlier', " +
                               std::to_string(encKeyId) + ")"),
                  0);
    }
    long long untouchedNeighbours() {
        return catalog.scalar(
            "SELECT COUNT(*) FROM archFileSIDBKeys WHERE encKey = 'neighbour' AND encRSA = 0 AND encKeyId = 0");
    }
    long long copyRows(int archFileId) {
        return catalog.scalar("SELECT COUNT(*) FROM archFileCopy WHERE archFileId = " + std::to_string(archFileId));
    }
    // The data key a stored text holds, opened with the copies' pair when encRSA says so.
    static ZkcBucket opened(const KeyRow& row) {
        EXPECT_EQ(row.encKey.substr(0, 8), "5a570200");  // wrapped with the flag off
        ZkcBucket key = Zkc::unWrapKey(row.encKey);
        return row.encRSA & kEncRSACopy ? Zkc::decryptDataKey(key, ownerKeyPair().privateKey) : key;
    }

    ArchiveManagerHX hx{nullptr};
};

TEST_F(ArchFileCopyCreation, KeysUnderTheSourceSideAreWrappedForTheNewCopy) {
    const int copyWrapped = kEncRSACopy, clientWrapped = kEncRSAClient;
    struct Case {
        const char* name;
        int encRSA, copyId;
        int newEncRSA;  // -1: the copy row keeps the default copy's key as it is
    } cases[] = {
        {"under the default copy's key, copy with a pair", copyWrapped, kPairCopy, kEncRSACopy},
        {"under the default copy's key, copy without a provider", copyWrapped, kPlainCopy, 0},
        {"under the default copy's key, copy on a dedup store", copyWrapped, kStoreCopy, kEncRSACopy},
        {"under the client's key, copy on a dedup store", clientWrapped, kStoreCopy, kEncRSACopy},
        {"under the client's key, copy without a dedup store", clientWrapped, kPairCopy, -1},
        {"under both: the default copy's wrap comes off first", copyWrapped | clientWrapped, kPairCopy, kEncRSACopy},
        {"not encrypted", 0, kStoreCopy, -1},
    };
    int archFileId = 20;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ++archFileId;
        addArchFile(archFileId, c.encRSA);
        if (c.copyId == kStoreCopy) addNeighbourStoreKeys(archFileId);
        // The client-wrapped key meets a row of the store's from an earlier key; the other keys make theirs.
        const bool earlier = c.copyId == kStoreCopy && c.encRSA == clientWrapped;
        if (earlier) addEarlierStoreKey(archFileId, 7);
        const KeyRow source = keyRow("archFileCopy", archFileId, kPolicyDefaultCopy);
        ASSERT_EQ(create(archFileId, c.copyId), 0);
        const KeyRow made = keyRow("archFileCopy", archFileId, c.copyId);
        if (c.newEncRSA < 0) {
            EXPECT_EQ(made.encRSA, source.encRSA);
            EXPECT_EQ(made.encKey, source.encKey);
        } else {
            EXPECT_EQ(made.encRSA, c.newEncRSA);
            EXPECT_EQ(opened(made), dataKey);
        }
        if (c.copyId == kStoreCopy) {
            const std::string store = " FROM archFileSIDBKeys WHERE archFileId = " + std::to_string(archFileId) +
                                      " AND quadrelId = 2 AND archCopyId = 102 AND SIDBStoreId = 8";
            EXPECT_EQ(catalog.scalar("SELECT encRSA" + store), made.encRSA);
            EXPECT_EQ(catalog.text("SELECT encKey" + store), made.encKey);
            EXPECT_EQ(catalog.scalar("SELECT encKeyId" + store), 0);
            if (!earlier) EXPECT_EQ(catalog.scalar("SELECT encKeyType" + store), c.encRSA ? 5 : 0);
            EXPECT_EQ(untouchedNeighbours(), 4);
            ASSERT_EQ(catalog.exec("DELETE FROM archFileSIDBKeys WHERE encKey = 'neighbour'"), 0);
        }
    }
}

TEST_F(ArchFileCopyCreation, ASharedKeyIsKeptUnderItsIdAndTheStoreRowHoldsOnlyTheId) {
    addArchFile(30, kEncRSACopy, nullptr, 9);
    addNeighbourStoreKeys(30);
    addEarlierStoreKey(30, 0);
    ASSERT_EQ(create(30, kStoreCopy), 0);
    const KeyRow made = keyRow("archFileCopy", 30, kStoreCopy);
    const long long entryId = catalog.scalar("SELECT encKeyId FROM ArchEncKeys WHERE archCopyId = 102 AND "
                                             "archFileId = 30 AND clientId = 0 AND encRSA = 2");
    EXPECT_GT(entryId, 0);
    EXPECT_EQ(made.encKeyId, entryId);
    EXPECT_EQ(opened(made), dataKey);
    const std::string store =
        " FROM archFileSIDBKeys WHERE archFileId = 30 AND quadrelId = 2 AND archCopyId = 102 AND SIDBStoreId = 8";
    EXPECT_EQ(catalog.scalar("SELECT encKeyId" + store), entryId);
    EXPECT_EQ(catalog.scalar("SELECT encRSA" + store), kEncRSACopy);
    EXPECT_EQ(catalog.text("SELECT encKey" + store), "");
    EXPECT_EQ(untouchedNeighbours(), 4);
}

// The key comes from the archive file's own row on its policy's default copy:
// file 70 of policy 12 (default copy 103) is on copies 102 and 103; file 71
// has no row on copy 100, but a row on 102 and deployment 3's file 71 one on 100.
TEST_F(ArchFileCopyCreation, TheKeyComesFromTheFilesOwnRowOnItsPolicysDefaultCopy) {
    ASSERT_EQ(catalog.exec("INSERT INTO archGroup (id, name, defaultCopy) VALUES (12, 'sp12', 103);"
                           "INSERT INTO archFile (id, quadrelId, archGroupId, appId, jobId) VALUES (70, 2, 12, 50, 1),"
                           " (71, 2, 10, 50, 1), (71, 3, 10, 50, 1);"
                           "INSERT INTO archFileCopy (archFileId, quadrelId, archCopyId, encKey) VALUES"
                           " (70, 2, 102, 'on 102'), (70, 2, 103, 'on 103'), (71, 2, 102, 'on 102'),"
                           " (71, 3, 100, 'of deployment 3')"),
              0);
    for (const auto& [archFileId, key] : {std::pair{70, "on 103"}, {71, ""}}) {
        ASSERT_EQ(create(archFileId, kPairCopy), 0) << archFileId;
        EXPECT_EQ(keyRow("archFileCopy", archFileId, kPairCopy).encKey, key) << archFileId;
    }
}

// What the archive file no longer finds in the catalogue reads as nothing:
// file 80's policy 13 is gone, so copy 1 is no default copy of it; file 81's
// subclient 90 is gone, so its client-wrapped key is opened with no client's
// private key, not with client 1's.
TEST_F(ArchFileCopyCreation, APolicyOrSubclientGoneFromTheCatalogueIsNoneOfAnothers) {
    addClientWithKeys(1, 0, 0, "user words");
    ASSERT_EQ(catalog.exec("INSERT INTO archGroupCopy (id, archGroupId, name) VALUES (1, 11, 'first');"
                           "INSERT INTO archFile (id, quadrelId, archGroupId, appId, jobId) VALUES (80, 2, 13, 50, 1)"),
              0);
    addArchFile(81, kEncRSAClient, nullptr, 0, 90);
    EXPECT_EQ(create(80, 1), 0);
    EXPECT_EQ(copyRows(80), 1);
    EXPECT_EQ(create(81, kStoreCopy), 35);
    EXPECT_EQ(copyRows(81), 1);
}

// Refusals leave no row of the new copy behind.
TEST_F(ArchFileCopyCreation, RefusalsRollTheOwnTransactionBack) {
    addArchFile(40, kEncRSACopy);
    addArchFile(41, kEncRSACopy, "");  // a key to wrap again, but no key text
    ASSERT_EQ(catalog.exec("UPDATE ArchCopyEncProperties SET MasterKeyId = 'gone' WHERE CopyId = 100"), 0);
    addArchFile(42, kEncRSAClient, "00");  // a text that is no key
    // Client 6 (subclient 60) has no private key; client 7's (subclient 70)
    // only one is superseded. Deployment 3 has an archive file 49.
    addArchFile(43, kEncRSAClient, nullptr, 0, 60);
    addClientWithKeys(7, 0, 0, "user words");
    ASSERT_EQ(catalog.exec("UPDATE APP_ClientProp SET modified = 1 WHERE componentNameId = 7"
                           " AND attrName = 'RSA Private Key BPF';"
                           "INSERT INTO APP_Application (id, clientId) VALUES (70, 7);"
                           "INSERT INTO archFile (id, quadrelId, archGroupId, appId, jobId) VALUES (49, 3, 10, 50, 1)"),
              0);
    addArchFile(44, kEncRSAClient, nullptr, 0, 70);
    // Files 46 and 47 (a shared key) are wrapped under the client's key only.
    addArchFile(46, kEncRSAClient);
    addArchFile(47, kEncRSAClient, nullptr, 9);
    struct Case {
        const char* name;
        int archFileId, copyId, status;
        const char* refusal = "";  // a trigger's event, or the procedure that fails
    } cases[] = {
        {"the policy's default copy", 40, kPolicyDefaultCopy, 16},
        {"no key text", 41, kStoreCopy, 35},
        {"the default copy's private key cannot be opened", 40, kPairCopy, 35},
        {"a stored text that is no key", 42, kStoreCopy, 35},
        {"the client has no private key", 43, kStoreCopy, 35},
        {"the client's private key is superseded", 44, kStoreCopy, 35},
        {"no such archive file", 49, kPairCopy, 2},
        {"no such copy", 40, 199, 2},
        {"the new copy's key pair cannot be read", 46, kStoreCopy, 35, "archCopyEncryptionInfo"},
        {"the copy's row refuses the key", 46, kStoreCopy, 2, "BEFORE UPDATE ON archFileCopy"},
        {"the store's row refuses the key", 46, kStoreCopy, 2, "BEFORE UPDATE ON archFileSIDBKeys"},
        {"the shared key cannot be updated", 47, kStoreCopy, 35, "ArchUpdateEncKeyByClientAndCopy"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const zk::test::RefusedStep refused(catalog, c.refusal, 1205);
        EXPECT_EQ(create(c.archFileId, c.copyId), c.status);
        EXPECT_EQ(copyRows(c.archFileId), c.archFileId == 49 ? 0 : 1);
    }
    // An id too wide for its column would name another archive file's copy;
    // a transaction that cannot start makes none.
    CreateArchFileCopyArgs_t wide;
    wide.head.quadrelId = 2;
    wide.head.archFileId = (uint64_t{1} << 32) + 40;
    wide.archCopyId = kPairCopy;
    EXPECT_EQ(hx.createArchFileCopy(&wide, nullptr), 2);
    EXPECT_TRUE(log.contains("for archFileId [4294967336] quadrelId [2] archCopyId [104]: an id does not fit its column"));
    zk::db::faults::injectNext(zk::db::faults::Point::Start, 1025);
    EXPECT_EQ(create(40, kPairCopy), 2);
    EXPECT_EQ(copyRows(40), 1);
    EXPECT_EQ(catalog.scalar("SELECT COUNT(*) FROM archFileSIDBKeys"), 0);
    EXPECT_TRUE(log.contains("This function should not be called for a primary copy."));
}

TEST_F(ArchFileCopyCreation, AFailedCommitGivesItsOwnCode) {
    addArchFile(50, 0);
    zk::db::faults::injectNext(zk::db::faults::Point::Commit, 2005);
    EXPECT_EQ(create(50, kPairCopy), 2005);
    EXPECT_EQ(copyRows(50), 1);
    EXPECT_EQ(create(50, kPairCopy), 0);  // asked again, the row is made
    EXPECT_EQ(create(50, kPairCopy), 0);  // and once made, kept
    EXPECT_EQ(copyRows(50), 2);
}

TEST_F(ArchFileCopyCreation, OnTheCallersTransactionNothingIsCommittedOrRolledBack) {
    addArchFile(60, kEncRSACopy);
    addArchFile(61, kEncRSACopy);
    {
        DBtran tran;
        ASSERT_EQ(tran.startTran(), 0);
        EXPECT_EQ(create(60, kPairCopy, &tran), 0);
        EXPECT_EQ(create(61, kPolicyDefaultCopy, &tran), 16);
        EXPECT_TRUE(tran.isActive());
        EXPECT_EQ(copyRows(60), 1);  // not committed yet
        ASSERT_EQ(tran.commitTran(), 0);
    }
    const KeyRow made = keyRow("archFileCopy", 60, kPairCopy);
    EXPECT_EQ(made.encRSA, kEncRSACopy);
    EXPECT_EQ(opened(made), dataKey);

    DBtran tran;
    ASSERT_EQ(tran.startTran(), 0);
    EXPECT_EQ(create(61, kStoreCopy, &tran), 0);
    EXPECT_TRUE(tran.isActive());
    ASSERT_EQ(tran.rollbackTran(), 0);
    EXPECT_EQ(copyRows(61), 1);
}

}  // namespace
}  // namespace zk::test
