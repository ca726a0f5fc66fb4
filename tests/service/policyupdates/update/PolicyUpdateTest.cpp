// Updating a storage policy's own settings: the pairing refusals, the running
// jobs check, the log policy carried into the subclients, the streams of the
// copies that follow the policy, the whole-row write and the transactions.
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "Db/Tbl/archGroup.h"
#include "platform/crypto/ZKPassword.h"
#include "platform/db/DBProcRegistry.h"
#include "platform/settings/Settings.h"
#include "service/policyupdates/PolicyUpdateRecords.h"
#include "tests/service/policyupdates/update/UpdateTestKit.h"

namespace {

using updatetest::UpdateTest;
using zk::db::faults::injectAfter;
using zk::db::faults::injectNext;
using zk::db::faults::Point;

// The stream requests that reach the stream procedure, as
// "policy:copy:default:streams:flags:shared", answered with failStatus for failCopy.
std::vector<std::string> g_streamCalls;
long long g_failCopy = 0;
long long g_failStatus = 0;

int recordStreams(zk::db::ProcCall& call) {
    std::string text;
    for (size_t input : {0, 1, 2, 3, 9, 10}) text += (text.empty() ? "" : ":") + std::to_string(call.intInput(input));
    g_streamCalls.push_back(text);
    call.yield({call.intInput(1) == g_failCopy ? g_failStatus : 0LL});
    return 0;
}

// Policy 10 "Gold" of the kit with its copies 100, 200 and 300, its
// subclients 1 and 2 (subclient 3 is another policy's), and policies to pair
// it with: 20 and 30 free, 40 paired with 50 (incremental) and 30 (log).
class PolicyUpdateTest : public UpdateTest {
protected:
    void SetUp() override {
        UpdateTest::SetUp();
        zk::settings::set("Security", "PASSWORD_KEY_FILE", catalog.folder() + "/password.key");
        sql("INSERT INTO archGroup (id, name, maxStreams, type, defaultCopy, incrSP, logSP) VALUES"
            " (20, 'Free', 1, 1, 0, 0, 0), (30, 'Logs', 1, 1, 0, 0, 0), (40, 'Paired', 1, 1, 0, 50, 30),"
            " (50, 'PairedIncr', 1, 1, 0, 0, 0);"
            "INSERT INTO APP_Application (id, clientId, appTypeId, dataArchGrpID, logArchGrpID) VALUES"
            " (1, 5, 33, 10, 0), (2, 5, 33, 10, 30), (3, 5, 33, 20, 30)");
        g_streamCalls.clear();
        g_failCopy = 0;
    }

    // A request that asks for policy id as it is stored (its media password
    // is asked for as "" and stored empty).
    static UpdateArchGroupArgs_t unchanged(int id) {
        ArchGroup table(nullptr);
        table.setWhere("id = %d", id);
        EXPECT_EQ(getOneRow(table, false, -1, 0), 0) << id;
        const ArchGroup_t& p = *table.getDataPtr();
        UpdateArchGroupArgs_t a;
        a.archGroupId = static_cast<uint64_t>(id);
        a.maxStreams = static_cast<uint64_t>(p.maxStreams);
        a.incrSP = static_cast<uint64_t>(p.incrSP);
        a.logSP = static_cast<uint64_t>(p.logSP);
        a.SIBlockSizeKB = p.SIBlockSizeKB;
        a.AuxCopyAlertGB = p.AuxCopyAlertGB;
        a.AuxCopyAlertDays = p.AuxCopyAlertDays;
        a.flags = p.flags;
        a.TimeZoneType = p.TimeZoneType;
        a.TimeZone = p.TimeZone;
        return a;
    }
    int update(UpdateArchGroupArgs_t a, UpdateArchGroupRet_t* ret = nullptr) { return hx.updateArchGroup(&a, ret); }

    std::string policies() {
        return catalog.text("SELECT group_concat(id || ':' || name || ':' || maxStreams || ':' || incrSP || ':' || "
                            "logSP || ':' || mediaPassword, ' ') FROM archGroup");
    }
    std::string subclientLogPolicies() {
        return catalog.text("SELECT group_concat(id || ':' || logArchGrpID, ' ') FROM APP_Application");
    }
    std::string policyText(const std::string& column, int id = 10) {
        return catalog.text("SELECT " + column + " FROM archGroup WHERE id = " + std::to_string(id));
    }
    long long streams(int copyId) { return count("archStream WHERE archGroupCopyId = " + std::to_string(copyId)); }
    void failRowWrites() {
        sql("CREATE TRIGGER refuseWrite BEFORE UPDATE ON archGroup BEGIN SELECT RAISE(ABORT, 'refused'); END");
    }
};

// An id too wide for its column names no policy, never the policy of its low half.
constexpr uint64_t kTooWide = uint64_t{1} << 32;

TEST_F(PolicyUpdateTest, PairingsAreCheckedBeforeAnythingIsWritten) {
    struct Case {
        uint64_t policy;
        uint64_t incrSP;
        uint64_t logSP;
        int status;
        const char* line;
    };
    const Case cases[] = {
        {10, 40, 0, 4, "Can't use the full SP [40] as an incremental SP for SP [10]"},
        {50, 20, 0, 5, "Can't change the incr SP [50] into a full SP "},
        {10, 99, 0, 2, "Database error: "},
        {10, 0, 40, 228, "Can't use the SP [40] as an log SP for SP [10]"},
        {30, 0, 20, 5, "Can't change the log SP [30] into a full SP "},
        {10, 0, 10, 228, "Can't use the same SP [10] as an log SP."},
        {10, 0, 99, 2, "Database error: "},
        // A good incremental pairing does not excuse a bad log pairing.
        {10, 20, 40, 228, "Can't use the SP [40] as an log SP for SP [10]"},
        {99, 0, 0, 2, "Error opening archive group table cursor for AG [99]: "},
        {kTooWide + 10, 0, 0, 2, "Error opening archive group table cursor for AG [4294967306]: "},
        {10, kTooWide + 20, 0, 2, "Database error: "},
        {10, 0, kTooWide + 30, 2, "Database error: "},
    };
    const std::string before = policies(), subclients = subclientLogPolicies();
    for (const Case& c : cases) {
        log.clear();
        UpdateArchGroupArgs_t a = unchanged(c.policy == 99 || c.policy > kTooWide ? 10 : static_cast<int>(c.policy));
        a.archGroupId = c.policy;
        a.incrSP = c.incrSP;
        a.logSP = c.logSP;
        a.name = "Renamed";
        a.maxStreams = 5;
        EXPECT_EQ(update(a), c.status) << c.line;
        EXPECT_TRUE(log.contains(c.line)) << c.line;
    }
    EXPECT_EQ(policies(), before);
    EXPECT_EQ(subclientLogPolicies(), subclients);
    EXPECT_EQ(count("archStream"), 0);

    // The policy as its own incremental policy passes the pairing rules.
    UpdateArchGroupArgs_t self = unchanged(10);
    self.incrSP = 10;
    EXPECT_EQ(update(self), 0);
    EXPECT_EQ(policyText("incrSP"), "10");
}

TEST_F(PolicyUpdateTest, AChangedIncrementalPolicyWaitsForTheBackupJobs) {
    enum Jobs { kNone, kRunning, kUnreadable };
    struct Case {
        int storedIncr;
        int requestedIncr;
        Jobs jobs;
        int status;
    };
    // The unreadable job table comes last: it stays gone.
    const Case cases[] = {
        {0, 20, kRunning, -1}, {20, 0, kRunning, -1}, {20, 20, kRunning, 0},
        {0, 20, kNone, 0},     {0, 20, kUnreadable, -1}, {20, 20, kUnreadable, 0},
    };
    for (const Case& c : cases) {
        const std::string id = std::to_string(c.storedIncr) + "->" + std::to_string(c.requestedIncr);
        sql("UPDATE archGroup SET incrSP = " + std::to_string(c.storedIncr) + " WHERE id = 10");
        if (c.jobs == kRunning)
            sql("INSERT OR IGNORE INTO JMBkpJobInfo (jobId, quadrelId, dataPolicy) VALUES (7, 2, 10);"
                "INSERT OR IGNORE INTO JMJobInfo (jobId, quadrelId) VALUES (7, 2)");
        // Only the same job id of another deployment runs.
        if (c.jobs == kNone) sql("DELETE FROM JMJobInfo; INSERT INTO JMJobInfo (jobId, quadrelId) VALUES (7, 3)");
        if (c.jobs == kUnreadable) sql("DROP TABLE IF EXISTS JMBkpJobInfo");
        log.clear();
        UpdateArchGroupArgs_t a = unchanged(10);
        a.incrSP = static_cast<uint64_t>(c.requestedIncr);
        EXPECT_EQ(update(a), c.status) << id;
        EXPECT_EQ(policyText("incrSP"), std::to_string(c.status == 0 ? c.requestedIncr : c.storedIncr)) << id;
        const char* refusal = c.jobs == kRunning
                                  ? "Jobs are running for storage policy [10]. Change incremental is not allowed."
                                  : "Failed to check if jobs are running for storage policy [10].";
        if (c.status != 0) {
            EXPECT_TRUE(log.contains(refusal)) << id;
        }
    }
}

TEST_F(PolicyUpdateTest, AChangedLogPolicyReachesEverySubclientOfThePolicy) {
    // Unchanged: subclient 2 keeps the log policy it names.
    ASSERT_EQ(update(unchanged(10)), 0);
    EXPECT_EQ(subclientLogPolicies(), "1:0 2:30 3:30");

    UpdateArchGroupArgs_t a = unchanged(10);
    a.logSP = 20;
    ASSERT_EQ(update(a), 0);
    EXPECT_EQ(policyText("logSP"), "20");
    EXPECT_EQ(subclientLogPolicies(), "1:20 2:20 3:30");

    // A change to none runs the procedure too.
    a.logSP = 0;
    ASSERT_EQ(update(a), 0);
    EXPECT_EQ(policyText("logSP"), "0");
    EXPECT_EQ(subclientLogPolicies(), "1:0 2:0 3:30");
}

int answersErrorCode(zk::db::ProcCall& call) {
    call.yield({7LL});
    return 0;
}
int answersNothing(zk::db::ProcCall&) { return 0; }

TEST_F(PolicyUpdateTest, TheLogPolicyProcedureDecidesTheUpdate) {
    const std::string before = policies();
    UpdateArchGroupArgs_t a = unchanged(10);
    a.logSP = 20;
    injectNext(Point::Call, 2001, "ReplicateLogArchGroup");
    EXPECT_EQ(update(a), 2);
    EXPECT_TRUE(log.contains("Error to update log storage policy[20] in APP_Application table for data storage "
                             "policy [10]: "));
    zk::db::ProcBody original = zk::db::replaceProcedure("ReplicateLogArchGroup", &answersErrorCode);
    log.clear();
    EXPECT_EQ(update(a), 2);
    EXPECT_TRUE(log.contains(" : 0 : 7"));
    EXPECT_EQ(policies(), before);
    // No row at all is success.
    zk::db::replaceProcedure("ReplicateLogArchGroup", &answersNothing);
    EXPECT_EQ(update(a), 0);
    zk::db::replaceProcedure("ReplicateLogArchGroup", original);
    EXPECT_EQ(policyText("logSP"), "20");
}

TEST_F(PolicyUpdateTest, StreamsFollowANewNumberUnlessTheCopyKeepsItsOwn) {
    sql("UPDATE archGroupCopy SET flags = 4, maxStreamNum = 1 WHERE id = 200");
    sql("INSERT INTO archGroupCopy (id, archGroupId, copy, name) VALUES (900, 20, 1, 'FreePrimary')");
    sql("UPDATE archGroup SET flags = 1 WHERE id = 10");  // a policy flag that shares no copy
    UpdateArchGroupArgs_t a = unchanged(10);
    a.maxStreams = 3;
    ASSERT_EQ(update(a), 0);
    EXPECT_EQ(policyText("maxStreams"), "3");
    EXPECT_EQ(streams(100), 3);
    EXPECT_EQ(streams(200), 1);
    EXPECT_EQ(streams(300), 3);
    EXPECT_EQ(streams(900), 0);  // another policy's copy

    // The same number, or none, re-creates nothing.
    sql("DELETE FROM archStream");
    ASSERT_EQ(update(a), 0);
    a.maxStreams = 0;
    ASSERT_EQ(update(a), 0);
    EXPECT_EQ(count("archStream"), 0);
    EXPECT_EQ(policyText("maxStreams"), "3");
}

// Policy 60 shares its default copy 600 with copies 700 and 800 of policies
// 70 and 80; its own copy 610 does not write to it.
class SharedCopyStreams : public PolicyUpdateTest {
protected:
    void SetUp() override {
        PolicyUpdateTest::SetUp();
        sql("INSERT INTO archGroup (id, name, maxStreams, type, defaultCopy, flags) VALUES"
            " (60, 'Shared', 2, 1, 600, 16384), (70, 'Tenant', 2, 1, 700, 0), (80, 'Other', 2, 1, 800, 0);"
            "INSERT INTO archGroupCopy (id, archGroupId, copy, name, destMediaCopyId) VALUES"
            " (600, 60, 1, 'SharedPrimary', 0), (610, 60, 2, 'Aux', 0), (700, 70, 1, 'TenantPrimary', 600),"
            " (800, 80, 1, 'OtherPrimary', 600)");
    }
};

TEST_F(SharedCopyStreams, TheSharedCopyFirstThenEveryCopyWritingToIt) {
    zk::db::ProcBody original = zk::db::replaceProcedure("archStreamCreate", &recordStreams);
    UpdateArchGroupArgs_t a = unchanged(60);
    a.maxStreams = 4;
    EXPECT_EQ(update(a), 0);
    zk::db::replaceProcedure("archStreamCreate", original);
    EXPECT_EQ(g_streamCalls, (std::vector<std::string>{"60:600:1:4:0:600", "70:700:0:4:2:600", "80:800:0:4:2:600"}));

    // The stream procedure itself takes them in that order.
    a.maxStreams = 3;
    ASSERT_EQ(update(a), 0);
    EXPECT_EQ(streams(600), 3);
    EXPECT_EQ(streams(700), 3);
    EXPECT_EQ(streams(800), 3);
    EXPECT_EQ(streams(610), 0);
}

TEST_F(SharedCopyStreams, ARefusedCopyUndoesTheUpdate) {
    zk::db::ProcBody original = zk::db::replaceProcedure("archStreamCreate", &recordStreams);
    g_failCopy = 700;
    g_failStatus = 109;
    UpdateArchGroupArgs_t a = unchanged(60);
    a.maxStreams = 4;
    a.name = "Renamed";
    UpdateArchGroupRet_t ret;
    EXPECT_EQ(update(a, &ret), 109);
    zk::db::replaceProcedure("archStreamCreate", original);
    EXPECT_EQ(g_streamCalls.size(), 2u);
    EXPECT_EQ(policyText("name || ':' || maxStreams", 60), "Shared:2");
    // The name is handed back before the streams; the default copy only with the row.
    EXPECT_EQ(ret.name, "Shared");
    EXPECT_EQ(ret.defaultCopy, 0);
}

TEST_F(PolicyUpdateTest, TheWholeRowIsWrittenWithTheMediaPasswordEnciphered) {
    sql("UPDATE archGroup SET description = 'old', SubclientExtensionTimeStamp = 500 WHERE id = 10");
    UpdateArchGroupArgs_t a = unchanged(10);
    a.name = std::string(600, 'n');
    a.description = "ignored";
    a.mediaPassword = "m3dia-s3cret";
    a.SIBlockSizeKB = 0x100000200LL;
    a.AuxCopyAlertGB = 7;
    a.AuxCopyAlertDays = 8;
    a.flags = 0x100000005LL;
    a.TimeZoneType = 2;
    a.TimeZone = std::string(300, 'z');
    a.subclientExtensionTimeStamp = 400;  // not later than the stored one
    UpdateArchGroupRet_t ret;
    ASSERT_EQ(update(a, &ret), 0);
    EXPECT_EQ(ret.name, "Gold");
    EXPECT_EQ(ret.defaultCopy, 100);
    EXPECT_EQ(policyText("name"), std::string(576, 'n'));
    EXPECT_EQ(policyText("description"), "old");
    EXPECT_EQ(policyText("SIBlockSizeKB || ':' || AuxCopyAlertGB || ':' || AuxCopyAlertDays || ':' || flags || ':' || "
                         "TimeZoneType"),
              "512:7:8:5:2");
    EXPECT_EQ(policyText("TimeZone"), std::string(255, 'z'));
    EXPECT_EQ(policyText("SubclientExtensionTimeStamp || ':' || SubclientExtensionTimeStampEncrypted"), "500:");
    const std::string stored = policyText("mediaPassword");
    EXPECT_EQ(stored.find("m3dia-s3cret"), std::string::npos);
    std::string clear;
    ASSERT_EQ(ZKPassword::decrypt(stored, clear), ZKPassword::kOk);
    EXPECT_EQ(clear, "m3dia-s3cret");
    for (const auto& line : log.lines()) EXPECT_EQ(line.text.find("m3dia-s3cret"), std::string::npos) << line.text;

    // An empty name keeps the stored one; an empty password clears it; a later
    // time stamp is stored with its protected copy.
    a.name.clear();
    a.setDescription = true;
    a.description = "new";
    a.mediaPassword.clear();
    a.subclientExtensionTimeStamp = 900;
    ASSERT_EQ(update(a, &ret), 0);
    EXPECT_EQ(ret.name, std::string(576, 'n'));
    EXPECT_EQ(policyText("name"), std::string(576, 'n'));
    EXPECT_EQ(policyText("description || ':' || mediaPassword || ':' || SubclientExtensionTimeStamp"), "new::900");
    ASSERT_EQ(ZKPassword::decrypt(policyText("SubclientExtensionTimeStampEncrypted"), clear), ZKPassword::kOk);
    EXPECT_EQ(clear, "10:900");
}

TEST_F(PolicyUpdateTest, AFailureLeavesTheCatalogueAsItWas) {
    const std::string before = policies(), subclients = subclientLogPolicies();
    UpdateArchGroupArgs_t a = unchanged(10);
    a.logSP = 20;
    a.maxStreams = 3;

    injectNext(Point::Start, 1025);
    EXPECT_EQ(update(a), 1025);
    EXPECT_TRUE(log.contains("Error starting transaction in ArMgrHX::updateArchGroup(): "));
    // The copy scan fails after the policy read.
    UpdateArchGroupArgs_t streamsOnly = unchanged(10);
    streamsOnly.maxStreams = 3;
    injectAfter(Point::Fetch, 1, 2001);
    EXPECT_EQ(update(streamsOnly), 2001);
    injectNext(Point::Commit, 1025);
    EXPECT_EQ(update(a), 1025);
    EXPECT_TRUE(log.contains("Error committing transaction in ArMgrHX::updateArchGroup(): [1025, "));
    // A password whose enciphered form would not fit whole is not cut.
    UpdateArchGroupArgs_t longPassword = a;
    longPassword.mediaPassword = std::string(1000, 'p');
    EXPECT_EQ(update(longPassword), 2);
    EXPECT_TRUE(log.contains("Failed to store the enciphered media password of storage policy [10]"));
    // A time stamp that cannot be enciphered, the key file being no key, is not stored bare.
    {
        const std::string keyFile = catalog.folder() + "/password.key";
        const std::string saved = keyFile + ".saved";
        const bool hadKey = std::rename(keyFile.c_str(), saved.c_str()) == 0;
        std::ofstream(keyFile) << "short";
        UpdateArchGroupArgs_t stamped = unchanged(10);
        stamped.subclientExtensionTimeStamp = 900;
        EXPECT_EQ(update(stamped), 2);
        EXPECT_TRUE(log.contains("Failed to protect the subclient extension time stamp of storage policy [10]"));
        std::remove(keyFile.c_str());
        if (hadKey) std::rename(saved.c_str(), keyFile.c_str());
    }
    failRowWrites();
    EXPECT_EQ(update(a), 2);
    EXPECT_TRUE(log.contains("Error updating row in archGroup table for AG [10]: "));

    EXPECT_EQ(policies(), before);
    EXPECT_EQ(subclientLogPolicies(), subclients);
    EXPECT_EQ(count("archStream"), 0);
}

TEST_F(PolicyUpdateTest, TheCallersTransactionIsLeftToTheCaller) {
    UpdateArchGroupArgs_t a = unchanged(10);
    a.logSP = 20;
    a.maxStreams = 3;
    failRowWrites();
    DBtran tran;
    ASSERT_EQ(tran.startTran(), 0);
    a.tran = &tran;
    EXPECT_EQ(update(a), 2);
    ASSERT_TRUE(tran.isActive());
    // What the update wrote before the failure is in the caller's hands.
    ASSERT_EQ(tran.commitTran(), 0);
    EXPECT_EQ(subclientLogPolicies(), "1:20 2:20 3:30");
    EXPECT_EQ(streams(100), 3);
    EXPECT_EQ(policyText("logSP || ':' || maxStreams"), "0:2");

    sql("DROP TRIGGER refuseWrite");
    ASSERT_EQ(tran.startTran(), 0);
    EXPECT_EQ(update(a), 0);
    ASSERT_TRUE(tran.isActive());
    tran.rollbackTran();
    EXPECT_EQ(policyText("logSP || ':' || maxStreams"), "0:2");
}

}  // namespace
