// The services every chunk handler has besides the job lock: a media agent's
// network password, a new data key stored for a destination copy, and the
// status of a job's stream readers.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "chunkhandlers/base/ReaderHardwareKey.h"
#include "keys/wraps/AMEncryption.h"
#include "keys/wraps/EncryptionKeyRecords.h"
#include "platform/crypto/Zkc.h"
#include "platform/db/DBFaults.h"
#include "platform/db/DBResult.h"
#include "tests/chunkhandlers/base/TestChunkHandler.h"
#include "tests/keys/DataKeyTestKit.h"
#include "tests/support/KeyFiles.h"
#include "tests/support/ProcedureStandIn.h"
#include "tests/support/RecordingProcedure.h"

namespace {

using zk::db::faults::Point;

constexpr int kJob = 70;
constexpr int kReader = 3;
constexpr int kArchFile = 900;
constexpr int kCopy = 100;           // a copy with a key pair
constexpr int kDedupCopy = 101;      // a dedup copy with store 5 and a key pair
constexpr int kStorelessCopy = 102;  // a dedup copy without a store
constexpr int kKeyType = 5;

class BaseServices : public zk::test::DataKeyTest {
protected:
    void SetUp() override {
        DataKeyTest::SetUp();
        handler.m_jobId = kJob;
        addProvider(1, 1);  // the built-in provider
        addCopy(kCopy);
        addCopy(kDedupCopy, 5);
        addCopy(kStorelessCopy);
        ASSERT_EQ(catalog.exec("UPDATE archGroupCopy SET dedupeFlags = 262144 WHERE id = 102;"
                               "INSERT INTO APP_Application (id, clientId) VALUES (50, 5);"
                               "INSERT INTO archFile (id, quadrelId, appId) VALUES (900, 2, 50)"),
                  0);
        giveOwnerPair(kEntityCopy, kCopy);
        giveOwnerPair(kEntityCopy, kDedupCopy);
    }

    int save(int copyId, int encType = 3, int keyLen = 256) {
        return handler.saveEncKeyToDB(kArchFile, 2, copyId, encType, keyLen, kKeyType, kJob, kReader);
    }
    long long count(const std::string& table) {
        return catalog.scalar("SELECT COUNT(*) FROM " + table + " WHERE archFileId = " + std::to_string(kArchFile));
    }
    std::string storedKey(int copyId) {
        return catalog.text("SELECT encKey FROM archFileCopy WHERE archFileId = 900 AND archCopyId = " +
                            std::to_string(copyId));
    }
    bool logged(const std::string& fragment) const { return log.contains(fragment); }
    // Media agents 8 (password "net-secret"), 10 (a password not stored as one) and 11 (none).
    void addMediaAgents() {
        ASSERT_EQ(catalog.exec("INSERT INTO APP_Client (id, name, client_password) VALUES (8, 'ma8', '" +
                               zk::test::KeyFiles::stored("net-secret") +
                               "'), (10, 'ma10', 'plain-secret'), (11, 'ma11', '')"),
                  0);
    }

    zk::test::TestChunkHandler handler;
};

TEST_F(BaseServices, MediaAgentPassword) {
    addMediaAgents();
    struct Case {
        const char* name;
        int mediaAgent;
        bool failRead;
        int want;
        const char* password;
        const char* line;
    } const cases[] = {
        {"deciphered", 8, false, 0, "net-secret", nullptr},
        {"no such client", 9, false, 18, "", "Error retrieving net_password for media agent [9]: "},
        {"unreadable row", 8, true, 18, "", "Error retrieving net_password for media agent [8]: "},
        {"not a stored password", 10, false, 18, "", "Error decrypting net_password for media agent [10]"},
        {"empty stored text", 11, false, 18, "", "Error decrypting net_password for media agent [11]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        log.clear();
        if (c.failRead) zk::db::faults::injectNext(Point::Fetch, zk::db::DB_BUSY);
        std::string password = "stale";
        EXPECT_EQ(handler.getMediaAgentPassword(c.mediaAgent, password), c.want);
        EXPECT_EQ(password, c.password);
        const auto lines = log.lines();
        ASSERT_EQ(lines.size(), c.line ? 1u : 0u);
        if (!c.line) continue;
        EXPECT_EQ(lines[0].tag, "getMediaAgentPassword");
        EXPECT_EQ(lines[0].jobId, kJob);
        EXPECT_EQ(lines[0].text.rfind(c.line, 0), 0u) << lines[0].text;
    }
    EXPECT_FALSE(logged("plain-secret"));
    EXPECT_FALSE(logged("net-secret"));
}

// A chunk's hardware key goes to the reader's source media agent only under
// that agent's own password: without one the reader gets no key at all. The
// key's transfer text has 1024 bytes, its end included: a longer one is none.
TEST_F(BaseServices, HardwareKeyForTheReadersMediaAgent) {
    addMediaAgents();
    const std::string stored = Zkc::wrapKeyToHex(Zkc::getRand(32), false);
    const std::string tooLong = Zkc::wrapKeyToHex(Zkc::getRand(451), false);
    char transfer[2048];
    ASSERT_EQ(AMEncryption::DbKeyToEncryptedKey("net-secret", tooLong.c_str(), transfer, sizeof(transfer)), 0);
    ASSERT_EQ(std::strlen(transfer), 1024u);
    struct Case {
        const char* name;
        int mediaAgent;
        const char* storedKey;
        bool key;
    } const cases[] = {
        {"the agent's password", 8, stored.c_str(), true},
        {"no key stored", 8, "", false},
        {"no such client", 9, stored.c_str(), false},
        {"not a stored password", 10, stored.c_str(), false},
        {"empty stored text", 11, stored.c_str(), false},
        {"a transfer text of 1024 characters", 8, tooLong.c_str(), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AMStreamReaderInfo reader;
        reader.streamReaderId = kReader;
        reader.srcCopy.mediaAgentId = c.mediaAgent;
        const std::string key = hardwareKeyForReader(handler, c.storedKey, reader);
        ASSERT_EQ(!key.empty(), c.key) << key;
        if (!c.key) continue;
        char back[1025];
        ASSERT_EQ(AMEncryption::EncryptedKeyToDbKey("net-secret", key.c_str(), back, sizeof(back)), 0);
        EXPECT_EQ(Zkc::unWrapKey(back), Zkc::unWrapKey(stored));
    }
}

TEST_F(BaseServices, StoresTheNewKeyOfTheDestinationCopy) {
    ASSERT_EQ(save(kCopy), 0);
    EXPECT_EQ(catalog.scalar("SELECT encRSA FROM archFileCopy WHERE archFileId = 900 AND archCopyId = 100"),
              kEncRSACopy);
    EXPECT_EQ(catalog.scalar("SELECT encKeyType FROM archFileCopy WHERE archFileId = 900 AND archCopyId = 100"),
              kKeyType);
    EXPECT_EQ(Zkc::decryptDataKey(Zkc::unWrapKey(storedKey(kCopy)), zk::test::ownerKeyPair().privateKey).getSize(),
              32u);
    EXPECT_EQ(count("archFileSIDBKeys"), 0);

    // A dedup copy: also the key of the store the reader writes to, else the copy's own store.
    // Another job's, another reader's and another copy's streams name no store of this reader,
    // and the reader's own stream names none yet (the other copy's sorts first).
    ASSERT_EQ(catalog.exec("INSERT INTO ArchJobStreamStatus (JobId, StreamReaderId, DestCopyId, destSIDBStoreId) "
                           "VALUES (71, 3, 101, 7), (70, 4, 101, 8), (70, 3, 99, 9), (70, 3, 101, 0)"),
              0);
    ASSERT_EQ(save(kDedupCopy), 0);
    ASSERT_EQ(catalog.exec("UPDATE ArchJobStreamStatus SET destSIDBStoreId = 6"
                           " WHERE JobId = 70 AND StreamReaderId = 3 AND DestCopyId = 101"),
              0);
    ASSERT_EQ(save(kDedupCopy), 0);
    EXPECT_EQ(catalog.text("SELECT group_concat(SIDBStoreId) FROM (SELECT SIDBStoreId FROM archFileSIDBKeys "
                           "WHERE archFileId = 900 AND archCopyId = 101 ORDER BY SIDBStoreId)"),
              "5,6");
    EXPECT_EQ(catalog.text("SELECT encKey FROM archFileSIDBKeys WHERE archFileId = 900 AND SIDBStoreId = 6"),
              storedKey(kDedupCopy));
    const std::string replaced = storedKey(kDedupCopy);  // a new key of the same store takes the old one's place
    // The rows hold other key columns before the new key: each is rewritten, in both rows alike.
    const std::string keyColumns = "SELECT encRSA || '|' || encKeyType || '|' || encKeyId FROM ";
    const std::string written =
        catalog.text(keyColumns + "archFileCopy WHERE archFileId = 900 AND archCopyId = 101");
    ASSERT_EQ(catalog.exec("UPDATE archFileCopy SET encRSA = 77, encKeyType = 9, encKeyId = 44 WHERE archCopyId = 101;"
                           "UPDATE archFileSIDBKeys SET encRSA = 77, encKeyType = 9, encKeyId = 44"),
              0);
    ASSERT_EQ(save(kDedupCopy), 0);
    EXPECT_NE(storedKey(kDedupCopy), replaced);
    EXPECT_EQ(catalog.text(keyColumns + "archFileCopy WHERE archFileId = 900 AND archCopyId = 101"), written);
    EXPECT_EQ(catalog.text(keyColumns + "archFileSIDBKeys WHERE archFileId = 900 AND SIDBStoreId = 6"), written);
    EXPECT_EQ(written, std::to_string(kEncRSACopy) + "|5|0");
    EXPECT_EQ(catalog.text("SELECT encKey FROM archFileSIDBKeys WHERE archFileId = 900 AND SIDBStoreId = 6"),
              storedKey(kDedupCopy));
}

TEST_F(BaseServices, PassesTheKeyAndTheReaderToTheProcedure) {
    zk::test::ProcedureStandIn standIn("archSaveEncKey", &zk::test::recordingBody);
    zk::test::g_recordedInputs.clear();
    zk::test::g_recordedTimeouts.clear();
    zk::test::g_recordedAnswer = {0LL};
    handler.m_queryTimeout = 41;
    ASSERT_EQ(save(kCopy), 0);
    ASSERT_EQ(zk::test::g_recordedInputs.size(), 1u);
    EXPECT_EQ(zk::test::g_recordedTimeouts, std::vector<int>{41});  // the handler's own query time-out
    const zk::db::DBRowValues& inputs = zk::test::g_recordedInputs[0];
    ASSERT_EQ(inputs.size(), 9u);
    const zk::db::DBRowValues numbers{inputs[0], inputs[1], inputs[2], inputs[3], inputs[4],
                                      inputs[5], inputs[6], inputs[8]};
    EXPECT_EQ(numbers, (zk::db::DBRowValues{900LL, 2LL, 100LL, 3LL, 70LL, 2LL, 5LL, 0LL}));
    EXPECT_EQ(Zkc::decryptDataKey(Zkc::unWrapKey(zk::db::asText(inputs[7])), zk::test::ownerKeyPair().privateKey)
                  .getSize(),
              32u);
    zk::test::g_recordedAnswer.clear();
}

// The real body's write of the archive file copy's key (a stand-in runs only the body's own statements).
std::string copyKeyStatement() {
    for (const std::string& sql : zk::db::procedureStatements("archSaveEncKey"))
        if (sql.rfind("INSERT INTO archFileCopy", 0) == 0) return sql;
    return "";
}

// The body writes the key, then answers with a status: nothing stays unless it was 0.
int writeThenAnswer(zk::db::ProcCall& call) {
    int rc = call.exec(copyKeyStatement(), {call.input(0), call.input(1), call.input(2), call.input(5), call.input(6),
                                            call.input(7), call.input(8)});
    if (rc != 0) return rc;
    call.yield({zk::test::g_recordedAnswer.at(0)});
    return 0;
}

TEST_F(BaseServices, KeySaveFailuresRollBackAndSayWhy) {
    struct Case {
        const char* name;
        int copyId;
        int encType;
        Point fault;
        int answer;  // the stand-in body's status; 0 runs the real body
        int want;
        const char* line;
    } const cases[] = {
        {"no cipher", kCopy, 0, Point::Register, 0, -1,
         "Marking job status to FAIL - getScrambledEncKey failed for archFileId [900] quadrelId [2] copy [100]"},
        {"a cipher without data keys", kCopy, 7, Point::Register, 0, -1,
         "Marking job status to FAIL - getScrambledEncKey failed for archFileId [900] quadrelId [2] copy [100]"},
        {"no copy", 555, 3, Point::Register, 0, 2,
         "Error in saveEncKeyToDB() when retriving copy information for archCopyId [555]"},
        {"dedup copy without a store", kStorelessCopy, 3, Point::Register, 0, 2,
         "Error in saveEncKeyToDB() when retriving SIDBStoreId for archFileId [900] quadrelId [2] archCopyId [102]"},
        {"another status", kCopy, 3, Point::Register, 7, 2,
         "Error in saveEncKeyToDB() for archFileId [900] quadrelId [2] archCopyId [100]: "},
        {"status -2 after a write", kCopy, 3, Point::Register, -2, 2,
         "Error in saveEncKeyToDB() when retriving SIDBStoreId for archFileId [900] quadrelId [2] archCopyId [100]"},
        {"no transaction", kCopy, 3, Point::Start, 0, 2, "Error starting transaction in ArMgrHX::saveEncKeyToDB() - "},
        {"procedure error", kCopy, 3, Point::Call, 0, 2,
         "Error in saveEncKeyToDB() for archFileId [900] quadrelId [2] archCopyId [100]: "},
        {"no commit", kCopy, 3, Point::Commit, 0, zk::db::DB_BUSY,
         "Error committing transaction in ArMgrHX::saveEncKeyToDB() - [1025, "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        log.clear();
        zk::test::g_recordedAnswer = {static_cast<long long>(c.answer)};
        std::unique_ptr<zk::test::ProcedureStandIn> standIn;
        if (c.answer != 0) standIn = std::make_unique<zk::test::ProcedureStandIn>("archSaveEncKey", &writeThenAnswer);
        if (c.fault != Point::Register) zk::db::faults::injectNext(c.fault, zk::db::DB_BUSY, "archSaveEncKey");
        EXPECT_EQ(save(c.copyId, c.encType), c.want);
        zk::db::faults::clearAll();
        EXPECT_EQ(count("archFileCopy"), 0);
        EXPECT_EQ(count("archFileSIDBKeys"), 0);
        bool found = false;
        for (const auto& line : log.lines())
            if (line.tag == "AMChunkHandler::saveEncKeyToDB" && line.jobId == kJob && line.text.rfind(c.line, 0) == 0)
                found = true;
        EXPECT_TRUE(found) << c.line;

        // The call left no transaction behind: the catalogue takes a write at once.
        EXPECT_EQ(catalog.exec("UPDATE archGroupCopy SET flags = flags WHERE id = 100"), 0);
    }
    zk::test::g_recordedAnswer.clear();
}

// With keys shared by client and copy, the key service saves the shared key in
// a transaction of its own: the two never wait on each other for the write lock.
TEST_F(BaseServices, SharedKeyIsSavedBeforeTheKeyTransaction) {
    ASSERT_EQ(catalog.exec("INSERT INTO MMConfigs (name, value) VALUES "
                           "('MMCONFIG_ENABLE_ENCRYPTION_SHARING_BASED_ON_CLIENT', 1)"),
              0);
    zk::test::TestChunkHandler sharing;
    ASSERT_EQ(sharing.saveEncKeyToDB(kArchFile, 2, kCopy, 3, 256, kKeyType, kJob, kReader), 0);
    const long long sharedId =
        catalog.scalar("SELECT encKeyId FROM archFileCopy WHERE archFileId = 900 AND archCopyId = 100");
    EXPECT_GT(sharedId, 0);
    const std::string first = storedKey(kCopy);
    // A second key for the same archive file and copy is the shared one.
    ASSERT_EQ(sharing.saveEncKeyToDB(kArchFile, 2, kCopy, 3, 256, kKeyType, kJob + 1, kReader), 0);
    EXPECT_EQ(catalog.scalar("SELECT encKeyId FROM archFileCopy WHERE archFileId = 900 AND archCopyId = 100"),
              sharedId);
    EXPECT_EQ(storedKey(kCopy), first);
    // On a dedup copy the store's key carries the shared key id too.
    ASSERT_EQ(sharing.saveEncKeyToDB(kArchFile, 2, kDedupCopy, 3, 256, kKeyType, kJob, kReader), 0);
    const long long dedupSharedId =
        catalog.scalar("SELECT encKeyId FROM archFileCopy WHERE archFileId = 900 AND archCopyId = 101");
    EXPECT_GT(dedupSharedId, 0);
    EXPECT_EQ(catalog.scalar("SELECT encKeyId FROM archFileSIDBKeys WHERE archFileId = 900 AND SIDBStoreId = 5"),
              dedupSharedId);
}

TEST_F(BaseServices, ReaderStatusByReaderSourceStreamOrJob) {
    log.clear();
    // Job 70: reader 1 on copies 100 and 101 from source stream 11, reader 2 from
    // stream 12; job 71: reader 1 from stream 11.
    const std::string readers =
        "DELETE FROM ArchJobStreamStatus; INSERT INTO ArchJobStreamStatus (JobId, StreamReaderId, DestCopyId, "
        "SrcRCId) VALUES (70, 1, 100, 11), (70, 1, 101, 11), (70, 2, 100, 12), (71, 1, 100, 11)";
    const std::string statuses =
        "SELECT group_concat(Status, ',') FROM (SELECT Status FROM ArchJobStreamStatus "
        "ORDER BY JobId, StreamReaderId, DestCopyId)";
    struct Case {
        const char* name;
        int jobId, reader, srcRCId;
        const char* want;
    } const cases[] = {
        {"one reader", 70, 1, 0, "5,5,0,0"},
        {"the reader before the source stream", 70, 2, 11, "0,0,5,0"},
        {"the readers of a source stream", 70, 0, 11, "5,5,0,0"},
        {"every reader of the job", 70, 0, 0, "5,5,5,0"},
        {"no reader of the job", 72, 0, 0, "0,0,0,0"},
        {"no such reader", 70, 9, 0, "0,0,0,0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(catalog.exec(readers), 0);
        EXPECT_TRUE(handler.setStreamReaderStatus(c.jobId, c.reader, c.srcRCId, 5));
        EXPECT_EQ(catalog.text(statuses), c.want);
    }
    EXPECT_TRUE(log.lines().empty());


    ASSERT_EQ(catalog.exec("CREATE TRIGGER refuseStatus BEFORE UPDATE ON ArchJobStreamStatus "
                           "BEGIN SELECT RAISE(ABORT, 'status refused'); END"),
              0);
    EXPECT_FALSE(handler.setStreamReaderStatus(70, 1, 0, 5));
    const auto lines = log.lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].tag, "AMChunkHandler::setStreamReaderStatus");
    EXPECT_EQ(lines[0].jobId, kJob);
    EXPECT_EQ(lines[0].text.rfind("Error updating stream reader status in table ArchJobStreamStatus for JobId [70] "
                                  "StreamReaderId [1] SourceRCId [0]: ",
                                  0),
              0u)
        << lines[0].text;
}

}  // namespace
