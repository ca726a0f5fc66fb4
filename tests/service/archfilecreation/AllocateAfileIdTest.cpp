// The oldest creation request through the dispatcher: no copy check, the
// allocation's own no-key types and valid-flag rule, and a refused key
// answered before the operator and the job are told.
#include <gtest/gtest.h>

#include <iterator>
#include <ostream>
#include <string>
#include <vector>

#include "keys/wraps/KeyCaches.h"
#include "platform/jobs/ZKJobClient.h"
#include "platform/seams/Seams.h"
#include "tests/service/archfilecreation/CreationTestKit.h"
#include "tests/support/OwnSql.h"

namespace {

using namespace creationtest;
using zk::db::faults::injectNext;
using zk::db::faults::Point;

constexpr uint64_t kAllocate = 0x0D000001;
// The wall clock is pinned to this second in the first test, so the reply's cTime, the file's
// cTime and the copy's modifiedTime can all be compared exactly.
constexpr long long kNow = 1'700'000'123;
constexpr long long kAes256 = 5;  // key-type code

// Everything an allocation leaves: the reply, its archive file row, the row
// of its copy and whether the stream's key was kept for it.
struct Allocated {
    // The order of these members matters: the expected value is built by position, so a member
    // moved or inserted here shifts the values after it in that initialiser.
    uint64_t quadrelId, archGroupId, archFileId, cTime;
    int64_t status;
    std::string name;
    long long archGroupIdOfFile, appId, fileType, fileCTime, jobId, backupLevel, isValid, fileFlags;
    long long archCopyId, copyFlags, copyIsValid, encRSA, encKeyType, encKeyId, modifiedTime;
    bool storedKey, keptKey;
    // Compares all members, so a new one joins the check by itself; it still has to be added to
    // PrintTo by hand to show up in a failure message.
    bool operator==(const Allocated&) const = default;
};
void PrintTo(const Allocated& a, std::ostream* out) {
    *out << "{reply " << a.quadrelId << "/" << a.archGroupId << "/" << a.archFileId << " cTime " << a.cTime
         << " status " << a.status << "; file '" << a.name << "' group " << a.archGroupIdOfFile << " app " << a.appId
         << " type " << a.fileType << " cTime " << a.fileCTime << " job " << a.jobId << " level " << a.backupLevel
         << " valid " << a.isValid << " flags " << a.fileFlags << "; copy " << a.archCopyId << " flags "
         << a.copyFlags << " valid " << a.copyIsValid << " encRSA " << a.encRSA << " keyType " << a.encKeyType
         << " keyId " << a.encKeyId << " modified " << a.modifiedTime << " stored " << a.storedKey << " kept "
         << a.keptKey << "}";
}

class AllocationTest : public CreationTest {
protected:
    ZKA_AllocAfileIdReq_t allocation(int appId, uint64_t fileType) {
        ZKA_AllocAfileIdReq_t r;
        r.head.quadrelId = 2;
        r.head.archGroupId = kPolicy;
        r.appId = static_cast<uint64_t>(appId);
        r.archCopyId = kCopy;
        r.jobId = kJob;
        r.name = name;
        // Only kEncryptingApp goes out with client 5. Any other subclient is sent with client 6,
        // even subclient 70, which the last test puts under client 7.
        r.clientId = appId == kEncryptingApp ? 5 : 6;
        r.fileType = fileType;
        r.backupLevel = 0x8000;
        return r;
    }
    // Plain EXPECTs are used because GoogleTest's ASSERT macros need a function that returns void.
    // A wrong code or size is recorded and the reply is still read.
    ZKA_AllocAfileIdResp_t allocate(ZKA_AllocAfileIdReq_t& r) {
        const SentReply sent = post(kAllocate, r);
        EXPECT_EQ(sent.code, 0x0D000002u);
        EXPECT_EQ(sent.bytes.size(), 40u);
        return sent.as<ZKA_AllocAfileIdResp_t>();
    }
    // The reply with the rows it names on copy.
    static Allocated allocated(const ZKA_AllocAfileIdResp_t& reply, uint64_t copy) {
        // Starts all zero, so when the query finds no row the catalogue members stay 0 and the
        // failure message still shows the reply that was received.
        Allocated a{};
        a.quadrelId = reply.head.quadrelId;
        a.archGroupId = reply.head.archGroupId;
        a.archFileId = reply.head.archFileId;
        a.cTime = reply.cTime;
        a.status = reply.status;
        zk::db::DBRowValues row;
        // The copy is joined on file id and quadrelId together and then picked by its copy id.
        // Copy 0 is looked up like any other id.
        EXPECT_EQ(zk::test::queryOneRow(
                      nullptr,
                      "SELECT F.name, F.archGroupId, F.appId, F.fileType, F.cTime, F.jobId, "
                      "F.backupLevel, F.isValid, F.flags, C.archCopyId, C.flags, C.isValid, C.encRSA, "
                      "C.encKeyType, C.encKeyId, C.modifiedTime, C.encKey <> '' FROM archFile F "
                      "JOIN archFileCopy C ON C.archFileId = F.id AND C.quadrelId = F.quadrelId "
                      "WHERE F.id = ? AND F.quadrelId = ? AND C.archCopyId = ?",
                      {static_cast<long long>(reply.head.archFileId), 2LL, static_cast<long long>(copy)}, row),
                  0);
        // One name, fifteen numbers and the key flag make 17 columns. Without this check a missing
        // row would be indexed past its end below.
        if (row.size() != 17) return a;
        a.name = zk::db::asText(row[0]);
        // Targets in the order of the selected columns after the name: i = 0 takes row[1], the
        // file's archGroupId, and i = 14 takes row[15], the copy's modifiedTime. A change to the
        // SELECT list must be made here too.
        long long* numbers[] = {&a.archGroupIdOfFile, &a.appId,    &a.fileType,    &a.fileCTime, &a.jobId,
                                &a.backupLevel,       &a.isValid,  &a.fileFlags,   &a.archCopyId, &a.copyFlags,
                                &a.copyIsValid,       &a.encRSA,   &a.encKeyType,  &a.encKeyId,  &a.modifiedTime};
        for (size_t i = 0; i < std::size(numbers); ++i) *numbers[i] = zk::db::asInt64(row[i + 1]);
        a.storedKey = zk::db::asInt64(row[16]) != 0;
        ZkCriticalSectionLock hold(&amhx::keys::mapCsec);
        a.keptKey = amhx::keys::backupKeyMap.count({static_cast<int32_t>(reply.head.archFileId),
                                                  static_cast<int32_t>(copy), 2}) == 1;
        return a;
    }
};

TEST_F(AllocationTest, AllocatesWithTheKeysOfItsOwnFileTypes) {
    // Subclient 61 exists for the application type 2 case: it is sent with client 6 like
    // kPlainApp, yet its file stays invalid.
    ASSERT_EQ(catalog.exec("INSERT INTO APP_Application (id, clientId, appTypeId) VALUES (61, 6, 2)"), 0);
    zk::seams::setWallClock([] { return kNow; });
    struct Case {
        const char* what;
        int appId;
        uint64_t fileType, copy, flags, isValid;
        // level is the stored backup level: the 0x8000 sent in every case is expected back as 1,
        // or as 2 for file type 33.
        long long level, isValidAfter, fileFlags, copyFlags;
        bool keyed;  // an AES-256 key under the copy's pair
    };
    // Request bits 0x1 and 0x2 go to different rows, and both are stored as 0x1. The first case
    // sends 0x2 | 0x1 and expects 0x1 on the file and on the copy; the two single-bit cases show
    // which bit feeds which row.
    const Case cases[] = {
        {"type 7 carries a key here; type 3 keeps the requested flag", kEncryptingApp, 7, kCopy, 0x2 | 0x1, 0, 1, 0,
         0x1, 0x1, true},
        {"type 6 too, whatever bit 0x8 says", kEncryptingApp, 6, kCopy, 0x8, 1, 1, 1, 0, 0, true},
        {"request bit 0x1 flags the copy only", kPlainApp, 1, kCopy, 0x1, 0, 1, 1, 0, 0x1, false},
        {"request bit 0x2 flags the archive file only", kPlainApp, 1, kCopy, 0x2, 0, 1, 1, 0x1, 0, false},
        {"type 36 stays 36", kPlainApp, 36, kCopy, 0, 0, 1, 1, 0, 0, false},
        {"no copy is not refused", kPlainApp, 1, 0, 0, 0, 1, 1, 0, 0, false},
        {"application type 2 keeps an invalid file", 61, 1, kCopy, 0x100, 0, 1, 0, 0, 0, false},
        {"bit 0x100 does not invalidate", kPlainApp, 1, kCopy, 0x100 | 0x10 | 0x200, 0, 1, 1, 0, 0, false},
        {"a type without keys keeps its flag", kPlainApp, 33, kCopy, 0, 0, 2, 0, 0, 0, false},
        {"type 35 takes no key, even of an encrypting subclient", kEncryptingApp, 35, kCopy, 0, 0, 1, 0, 0, 0, false},
    };
    uint64_t id = 0;  // ids follow the largest, from 1 on a fresh catalogue
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto r = allocation(c.appId, c.fileType);
        r.archCopyId = c.copy;
        r.flags = c.flags;
        r.isValid = c.isValid;
        // Values stand in the order of the members. ++id counts one file for each case, since
        // every case is expected to succeed and nothing is removed in between, so the tenth
        // expects file 10. The last two values go together: a key written to the catalogue is also
        // kept in memory, and without one neither holds anything.
        const Allocated expected{2, kPolicy, ++id, kNow, 0,
                                 name, kPolicy, c.appId, static_cast<long long>(c.fileType), kNow, kJob, c.level,
                                 c.isValidAfter, c.fileFlags,
                                 static_cast<long long>(c.copy), c.copyFlags, 1, c.keyed ? kEncRSACopy : 0,
                                 c.keyed ? kAes256 : 0, 0, kNow, c.keyed, c.keyed};
        EXPECT_EQ(allocated(allocate(r), c.copy), expected);
    }
}

TEST_F(AllocationTest, RefusalsAndFailures) {
    auto noPolicy = allocation(kPlainApp, 1);
    noPolicy.head.archGroupId = 1;
    EXPECT_EQ(allocate(noPolicy).status, 3);
    noPolicy.head.archGroupId = (uint64_t{1} << 32) | 10;  // too wide for its column: no policy, never policy 10
    EXPECT_EQ(allocate(noPolicy).status, 3);
    auto wideCopy = allocation(kEncryptingApp, 1);
    wideCopy.archCopyId = (uint64_t{1} << 32) | kCopy;  // names no copy: no file, no key on copy kCopy
    EXPECT_EQ(allocate(wideCopy).status, 39);
    auto wideClient = allocation(kPlainApp, 1);
    wideClient.clientId = (uint64_t{1} << 32) | 6;  // the procedure's client input: refused, never client 6
    EXPECT_EQ(allocate(wideClient).status, 39);
    EXPECT_EQ(count("archFile"), 0);
    EXPECT_EQ(count("archFileCopy"), 0);

    auto keyFails = allocation(kEncryptingApp, 1);
    injectNext(Point::Call, 2005, "archBackupEncryptionInfo");
    EXPECT_EQ(allocate(keyFails).status, 39);
    EXPECT_TRUE(log.contains("createBackupEncKey failed with return code [-1]."));
    addCopy(kLongKeyCopy);
    encryptCopy(kLongKeyCopy, 3, kLongKeyBits);
    auto longKey = allocation(kEncryptingApp, 1);
    longKey.archCopyId = kLongKeyCopy;
    EXPECT_EQ(allocate(longKey).status, 39);
    EXPECT_TRUE(log.contains("Error: The key text of [1024] characters does not fit its column of [1023]."));
    EXPECT_EQ(count("archFile"), 0);

    auto busy = allocation(kPlainApp, 1);
    // One failure for the first attempt and one for each of three retries. All four are used up,
    // so none is left to hit the later archFileCreate calls.
    for (int i = 0; i < 4; ++i) injectNext(Point::Call, 1025, "archFileCreate");
    EXPECT_EQ(allocate(busy).status, 39);
    EXPECT_EQ(sleeps.size(), 3u);
    EXPECT_EQ(count("archFile"), 0);

    auto noTransaction = allocation(kPlainApp, 1);
    injectNext(Point::Start, 2005);
    EXPECT_EQ(allocate(noTransaction).status, 39);
    EXPECT_TRUE(log.contains("Error starting transaction: "));
    auto procedureFails = allocation(kPlainApp, 1);
    injectNext(Point::Call, 2005, "archFileCreate");
    const auto refused = allocate(procedureFails);
    EXPECT_EQ(refused.status, 39);
    EXPECT_EQ(refused.head.archFileId, 0u);
    EXPECT_EQ(sleeps.size(), 3u) << "a failure that is no time-out is not retried";
    EXPECT_TRUE(log.contains("Error creating a new archive file with name["));
    EXPECT_TRUE(log.contains("]: injected fault in archFileCreate"));
    EXPECT_EQ(count("archFile"), 0);

    auto commitFails = allocation(kPlainApp, 1);
    // The procedure has already run and picked id 1 when the commit fails, so the reply names an
    // id whose row does not stay in the catalogue.
    injectNext(Point::Commit, 2005);
    const auto failed = allocate(commitFails);
    EXPECT_EQ(failed.status, 39);
    EXPECT_EQ(failed.head.archFileId, 1u);  // the procedure's answer comes back with the failure
    EXPECT_EQ(count("archFile"), 0);
    EXPECT_TRUE(log.contains("Error committing transaction: [2005, "));
}

// A dedup copy and a client whose keys need the user's pass-phrase.
TEST_F(AllocationTest, RefusedKeyIsAnsweredBeforeTheOperatorAndTheJobAreTold) {
    addClientWithKeys(7, 1, 0, "user phrase");
    ASSERT_EQ(catalog.exec("INSERT INTO APP_Application (id, clientId, appTypeId) VALUES (70, 7, 33)"), 0);
    setSubclientProperty(70, "Encryption", "1");
    // The pending cause is read back from this job's row at the end, so the row has to exist
    // before the request.
    addJob(kJob, 4, 0);
    // 99 cannot be mistaken for a good result: if the sink is never called, the comparison with 0
    // fails.
    size_t eventsAtReply = 99;
    // Runs when the reply is sent and notes how many events were logged by then. It holds this
    // test's local by reference, so it must not be called once the test body has ended.
    net.setSink([&](uint64_t, uint64_t, const void*, size_t) { eventsAtReply = log.events().size(); });
    auto r = allocation(70, 1);
    r.archCopyId = kDedupCopy;
    ZKJobClient::reset();
    EXPECT_EQ(allocate(r).status, 55);
    // The job is told as one of the central server's platform (1).
    const std::vector<ZKJobClient::Told> told = ZKJobClient::told();
    ASSERT_FALSE(told.empty());
    EXPECT_EQ(told.front().operation, "init");
    EXPECT_EQ(told.front().values, (std::vector<long long>{1, kJob}));
    // 0 events at the reply and 1 afterwards show the order: the answer leaves first, then the
    // event is raised.
    EXPECT_EQ(eventsAtReply, 0u);
    ASSERT_EQ(log.events().size(), 1u);
    EXPECT_EQ(log.events()[0].messageId, 0x50000047);
    EXPECT_TRUE(log.contains("For a single instanced copy, encryption which requires passphrase for restore is "
                             "not supported."));
    // 70 is the job here, not the subclient of the same number. Its pending cause is the same id
    // as the event's message.
    EXPECT_EQ(catalog.scalar("SELECT pendingCause FROM JMJobInfo WHERE jobId = 70"), 0x50000047);
    EXPECT_EQ(count("archFile"), 0);
}

}  // namespace
