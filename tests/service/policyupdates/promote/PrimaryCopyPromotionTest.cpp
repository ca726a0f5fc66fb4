// Promotion of a copy to primary copy: its refusals before anything is
// written, the swap of the two copies, promotions that leave jobs behind, and
// the transaction the swap runs in.
#include "retention/LocalTime.h"
#include "tests/service/policyupdates/promote/PromoteTestKit.h"

namespace {

using promotetest::PromoteTest;
using zk::db::faults::injectAfter;
using zk::db::faults::injectNext;
using zk::db::faults::Point;

constexpr int kEventNoPermission = 0xD0000D9;
constexpr int kEventJobCheckFailed = 0xD00005F;
constexpr int kEventJobsRunning = 0xD0000D4;
constexpr int kEventPrimaryCopyChanged = 0xD00008C;

TEST_F(PromoteTest, APolicyWithoutPrimaryCopyOnlyNamesIt) {
    // Nothing is checked: not the user, the running jobs, the copy's kind,
    // nor a setting that keeps a migrated policy's primary copy.
    sql("INSERT INTO JMBkpJobInfo (jobId, quadrelId, dataPolicy) VALUES (7, 2, 10);"
        "INSERT INTO JMJobInfo (jobId, quadrelId) VALUES (7, 2);"
        "UPDATE archGroup SET flags = 262144;"
        "INSERT INTO MMConfigs (name, value) VALUES"
        " ('MMCONFIG_ALLOW_SECONDARY_COPY_PROMOTION_TO_PRIMARY_FOR_MIGRATED_POLICY', 0)");
    const std::string before = state();
    DBtran tran;
    ASSERT_EQ(tran.startTran(), 0);
    SetPrimaryCopyArgs_t a = args(0, 13);
    a.tran = &tran;
    a.userId = 99;
    EXPECT_EQ(hx.setPrimaryCopy(&a, nullptr), 0);
    EXPECT_EQ(state(), before);  // written in the caller's transaction, not committed
    ASSERT_EQ(tran.commitTran(), 0);
    EXPECT_EQ(state(), "10:13" + before.substr(before.find('|')));
}

struct Refusal {
    const char* name;
    const char* setup;
    unsigned long long newCopy;
    long long userId;
    bool allowUncopied;
    int status;
    int event;  // 0: none checked
    const char* eventArgs;
};

const Refusal kRefusals[] = {
    {"DemotionNotAllowed", "", 12, 6, false, 230, kEventNoPermission, "bob/Create Storage Policy Copy/Gold"},
    {"PromotionNotAllowed", "DELETE FROM UMEntityPermission WHERE permissionId = 30", 12, 5, false, 231,
     kEventNoPermission, "ann/Create Storage Policy/Gold"},
    {"UnknownUser", "", 12, 77, false, 230, kEventNoPermission, "/Create Storage Policy Copy/"},
    {"BackupRunning",
     "INSERT INTO JMBkpJobInfo (jobId, quadrelId, logPolicy) VALUES (7, 2, 10);"
     "INSERT INTO JMJobInfo (jobId, quadrelId) VALUES (7, 2)",
     12, 5, false, 26, kEventJobsRunning, "7"},
    // Job 9 on the old copy is of another kind; of the auxiliary copies, 20 is of another policy, 21's job row
    // is of another deployment, 22 copies to copy 13.
    {"AuxCopyOnTheNewCopy",
     "INSERT INTO JMAdminJobInfoTable (jobId, quadrelId, opType, archGrpID, archGrpCopyID) VALUES"
     " (8, 2, 104, 10, 12), (9, 2, 5, 10, 11), (6, 2, 104, 10, 12), (20, 2, 104, 30, 12), (21, 2, 104, 10, 12),"
     " (22, 2, 104, 10, 13);"
     "INSERT INTO JMJobInfo (jobId, quadrelId) VALUES (8, 2), (9, 2), (6, 2), (20, 2), (21, 3), (22, 2)",
     12, 0, false, 26, kEventJobsRunning, "6, 8"},
    {"AuxCopyOnTheOldCopy",
     "INSERT INTO JMAdminJobInfoTable (jobId, quadrelId, opType, archGrpID, archGrpCopyID) VALUES (8, 2, 13, 10, 11);"
     "INSERT INTO JMJobInfo (jobId, quadrelId) VALUES (8, 2)",
     12, 0, false, 26, kEventJobsRunning, "8"},
    {"MediaRefreshOnTheNewCopy",
     "INSERT INTO JMAdminJobInfoTable (jobId, quadrelId, opType, archGrpID, archGrpCopyID) VALUES (8, 2, 74, 10, 12);"
     "INSERT INTO JMJobInfo (jobId, quadrelId) VALUES (8, 2)",
     12, 0, false, 26, kEventJobsRunning, "8"},
    // The copies' jobs cannot be read: no promotion on an unknown state.
    {"CopyJobsUnreadable", "ALTER TABLE JMAdminJobInfoTable RENAME COLUMN archGrpCopyID TO archGroupCopyNo", 12, 0,
     false, -1, kEventJobCheckFailed, ""},
    {"SelectiveAndInactive", "", 13, 0, false, 11, 0, ""},
    {"Snapshot", "", 14, 0, false, 11, 0, ""},
    {"Inactive", "", 15, 0, false, 12, 0, ""},
    {"UncopiedJobs",
     "INSERT INTO JMJobDataStats (jobId, quadrelId, archGrpCopyId, dataType, status) VALUES"
     " (101, 2, 11, 1, 100), (101, 2, 12, 1, 101)",
     12, 0, false, 11, 0, ""},
    {"UncopiedSkyletDriveJobs",
     "INSERT INTO JMJobDataStats (jobId, quadrelId, archGrpCopyId, dataType, status) VALUES"
     " (101, 2, 11, 1, 100), (101, 2, 12, 1, 101);"
     "INSERT INTO archFile (id, quadrelId, jobId, flags) VALUES (1, 2, 101, 32768)",
     12, 0, true, 151, 0, ""},
    {"SpoolSourceWithoutOtherDestination",
     "UPDATE archGroupCopy SET sourceCopyId = 15 WHERE id = 12;"
     "INSERT INTO archAgingRule (copyId, retentionDays, fullCycles) VALUES (15, 0, 0)",
     12, 0, false, 137, 0, ""},
    {"SpoolSourceWithoutAgingRule", "UPDATE archGroupCopy SET sourceCopyId = 14 WHERE id = 12", 12, 0, false, 2, 0, ""},
    {"MigratedPolicy",
     "UPDATE archGroup SET flags = 262144;"
     "INSERT INTO MMConfigs (name, value) VALUES"
     " ('MMCONFIG_ALLOW_SECONDARY_COPY_PROMOTION_TO_PRIMARY_FOR_MIGRATED_POLICY', 0)",
     12, 0, false, 141, 0, ""},
};

class Refusals : public PromoteTest, public ::testing::WithParamInterface<Refusal> {};

TEST_P(Refusals, LeaveTheCatalogueUntouched) {
    const Refusal& c = GetParam();
    if (*c.setup) sql(c.setup);
    const std::string before = state();
    SetPrimaryCopyArgs_t a = args(11, c.newCopy);
    a.userId = c.userId;
    a.allowUncopiedJobs = c.allowUncopied;
    EXPECT_EQ(promote(a), c.status);
    EXPECT_EQ(state(), before);
    if (c.event != 0) {
        EXPECT_EQ(eventArgs(c.event), c.eventArgs);
    }
}

INSTANTIATE_TEST_SUITE_P(PrimaryCopy, Refusals, ::testing::ValuesIn(kRefusals),
                         [](const ::testing::TestParamInfo<Refusal>& info) { return std::string(info.param.name); });

// Ids too wide for their columns name no policy, copy or user: the promotion
// is refused before anything is written, never made on the rows of the low halves.
TEST_F(PromoteTest, IdsTooWideForTheirColumnsNameNoRow) {
    constexpr unsigned long long kTooWide = 1ull << 32;
    const struct {
        const char* name;
        unsigned long long policy, oldCopy, newCopy;
        long long userId;
    } cases[] = {
        {"policy", kTooWide + 10, 11, 12, 0},
        {"old copy", 10, kTooWide + 11, 12, 0},
        {"new copy", 10, 11, kTooWide + 12, 0},
        {"user", 10, 11, 12, static_cast<long long>(kTooWide) + 5},
    };
    const std::string before = state();
    for (const auto& c : cases) {
        SetPrimaryCopyArgs_t a = args(c.oldCopy, c.newCopy);
        a.archGroupId = c.policy;
        a.userId = c.userId;
        EXPECT_EQ(promote(a), 2) << c.name;
        EXPECT_EQ(state(), before) << c.name;
    }
}

// A check that cannot read what it decides on refuses the promotion before
// anything is written. Copy 12 takes from spool copy 15 for the last rows.
TEST_F(PromoteTest, ACheckThatCannotReadRefusesThePromotion) {
    const struct {
        const char* name;
        unsigned long long newCopy;
        const char* change;
        Point point;
        int passes;  // -1: no fault
        const char* object;
        int status;
        const char* logged;
    } cases[] = {
        {"new copy missing", 99, "", Point::Fetch, -1, "", 2, "Error retrieving copy [99] for Storage Policy [10]"},
        {"new copy unreadable", 12, "", Point::Fetch, 0, "", 2, "Error retrieving copy [12] for Storage Policy [10]"},
        {"uncopied jobs", 12, "", Point::Fetch, 1, "", 2, "Error checking uncopied jobs: "},
        {"spool copy's other destinations", 12,
         "UPDATE archGroupCopy SET sourceCopyId = 15 WHERE id = 12;"
         "INSERT INTO archAgingRule (copyId, retentionDays, fullCycles) VALUES (15, 0, 0)",
         Point::Fetch, 3, "", 2, "Error retrieving copy information for copy [11] for Storage Policy [10]: "},
        {"copy jobs", 12, "DROP TABLE JMAdminJobInfoTable", Point::Fetch, -1, "", -1,
         "ZKManageDBForJM::areAuxCopyJobsRunningForArchGroup failed for AG [10] AGC[11]. Unable to set primary copy."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (*c.change) sql(c.change);
        const std::string before = state();
        capture.clear();
        if (c.passes >= 0) injectAfter(c.point, c.passes, 1025, c.object);
        EXPECT_EQ(promote(args(11, c.newCopy)), c.status);
        EXPECT_TRUE(capture.contains(c.logged));
        EXPECT_EQ(eventArgs(kEventJobCheckFailed), c.status == -1 ? "" : "none");
        EXPECT_EQ(state(), before);
        zk::db::faults::clearAll();
    }
}

// A source copy that retains by days or by cycles is no spool copy: it needs
// no other destination.
TEST_F(PromoteTest, ASourceThatRetainsByDaysOrByCyclesNeedsNoOtherDestination) {
    sql("UPDATE archGroupCopy SET sourceCopyId = 15 WHERE id = 12");
    for (const char* rule : {"(15, 7, 0)", "(15, 0, 2)"}) {
        sql(std::string("DELETE FROM archAgingRule WHERE copyId = 15;"
                        "INSERT INTO archAgingRule (copyId, retentionDays, fullCycles) VALUES ") +
            rule);
        DBtran tran;
        ASSERT_EQ(tran.startTran(), 0);
        SetPrimaryCopyArgs_t a = args(11, 12);
        a.tran = &tran;
        EXPECT_EQ(promote(a), 0) << rule;
        ASSERT_EQ(tran.rollbackTran(), 0);
    }
}

TEST_F(PromoteTest, RunningJobsStayInTheResultAndAFailedCheckIsMinusOne) {
    sql("INSERT INTO JMBkpJobInfo (jobId, quadrelId, dataPolicy) VALUES (7, 2, 10), (3, 2, 10);"
        "INSERT INTO JMJobInfo (jobId, quadrelId) VALUES (7, 2), (3, 2)");
    EXPECT_EQ(promote(args(11, 12)), 26);
    EXPECT_EQ(ret.runningJobs, "3, 7");
    EXPECT_EQ(eventArgs(kEventJobsRunning), "3, 7");
    sql("DROP TABLE JMBkpJobInfo");
    EXPECT_EQ(promote(args(11, 12)), -1);
    EXPECT_EQ(ret.runningJobs, "");
    EXPECT_EQ(eventArgs(kEventJobCheckFailed), "");
}

TEST_F(PromoteTest, TheCopiesSwapRolesInOneTransaction) {
    // Policy 9 comes first and copy 15 is another dedup copy without
    // client-side dedup: the promotion on policy 10 leaves both alone. Job 102
    // waits on copy 12 but is invalid on the old primary, so nobody is left
    // behind and it stays as it is. Copy 12 copies from copy 15, which retains
    // by days.
    sql("INSERT INTO archGroup (id, name, maxStreams, defaultCopy) VALUES (9, 'Silver', 3, 21);"
        "UPDATE archGroupCopy SET dedupeFlags = 0x40000 WHERE id = 15;"
        "UPDATE archGroupCopy SET flags = 0x2000007, sourceCopyId = 15 WHERE id = 12;"
        "INSERT INTO archAgingRule (copyId, retentionDays, fullCycles) VALUES (15, 7, 0);"
        "UPDATE archGroupCopy SET flags = 0x4001 WHERE id = 11;"
        // Another policy flag is no migration, though migrated policies keep their primary copy here.
        "UPDATE archGroup SET flags = 1 WHERE id = 10;"
        "INSERT INTO MMConfigs (name, value) VALUES"
        " ('MMCONFIG_ALLOW_SECONDARY_COPY_PROMOTION_TO_PRIMARY_FOR_MIGRATED_POLICY', 0);"
        "INSERT INTO JMJobDataStats (jobId, quadrelId, archGrpId, archGrpCopyId, dataType, status, appId) VALUES"
        " (102, 2, 10, 11, 1, 101, 500), (102, 2, 10, 12, 1, 101, 500);"
        "INSERT INTO JMBkpStats (jobId, quadrelId, appId, servStartDate) VALUES (102, 2, 500, 5000)");
    SetPrimaryCopyArgs_t a = args(11, 12);
    a.userId = 5;
    ASSERT_EQ(promote(a), 0);
    EXPECT_EQ(text("SELECT group_concat(id || ':' || defaultCopy, ' ') FROM archGroup"), "9:21 10:12");
    EXPECT_EQ(copyColumn(15, "dedupeFlags"), 0x40000);
    // Precedence exchanged; the new primary adds data paths itself, combines no
    // streams, takes client-side dedup and gets the policy's five streams.
    EXPECT_EQ(copyColumn(12, "copy"), 1);
    EXPECT_EQ(copyColumn(11, "copy"), 2);
    EXPECT_EQ(copyColumn(12, "sourceCopyId"), 0) << "the primary copies from no other copy";
    EXPECT_EQ(copyColumn(12, "flags"), 0x4001);  // bit 0x1 untouched
    EXPECT_EQ(copyColumn(12, "maxStreamNum"), 0);
    EXPECT_EQ(copyColumn(12, "dedupeFlags"), 0x40000 | 0x80000);
    EXPECT_EQ(number("SELECT COUNT(*) FROM archStream WHERE archGroupCopyId = 12"), 5);
    // The old primary, without multiplexing, combines no streams either, and
    // adds no data paths any more (bit 0x1 untouched).
    EXPECT_EQ(copyColumn(11, "flags"), 0x1);
    EXPECT_EQ(copyColumn(11, "maxStreamNum"), 0);
    // Subclient 500 leaves its own data paths (old row closed), 501 kept its 0.
    EXPECT_EQ(
        text("SELECT group_concat(componentNameId || ':' || attrVal || ':' || attrType || ':' || created || ':' ||"
             " modified || ':' || qdpId, ' ') FROM APP_SubClientProp"),
        "500:1:0:0:1800000000:0 501:0:0:0:0:0 500:0:2:1800000000:0:0");
    EXPECT_EQ(eventArgs(kEventPrimaryCopyChanged), "Gold/Second/Gold/Second/Gold/Primary");
    // Nothing was left behind, so nothing is disallowed or forced to a full.
    EXPECT_EQ(number("SELECT SUM(disabled) FROM JMJobDataStats"), 0);
    EXPECT_TRUE(ApplicationId::backupTimeResets().empty());
}

TEST_F(PromoteTest, AnOldPrimaryAfterTheNewOneKeepsThePrecedencesAndMultiplexes) {
    sql("UPDATE archGroupCopy SET copy = 3, maxMultiplex = 4, startTime = 77 WHERE id = 11;"
        "UPDATE archGroupCopy SET maxStreamNum = 5, sourceCopyId = 14, dedupeFlags = 0 WHERE id = 12;"
        "INSERT INTO archAgingRule (copyId, retentionDays, fullCycles) VALUES (14, 0, 0);"
        "UPDATE archGroupCopy SET sourceCopyId = 14 WHERE id = 15");  // the spool keeps a destination
    sql("UPDATE archGroup SET flags = 262144");  // migrated, but no setting forbids the promotion
    ASSERT_EQ(promote(args(11, 12)), 0);
    EXPECT_EQ(number("SELECT defaultCopy FROM archGroup"), 12);
    EXPECT_EQ(copyColumn(11, "copy"), 3);
    EXPECT_EQ(copyColumn(12, "copy"), 2);
    EXPECT_EQ(copyColumn(12, "sourceCopyId"), 0);
    EXPECT_EQ(copyColumn(12, "dedupeFlags"), 0);              // not a dedup copy: no client-side dedup
    EXPECT_EQ(number("SELECT COUNT(*) FROM archStream"), 0);  // already the policy's stream count
    EXPECT_EQ(copyColumn(11, "startTime"), 77);
    EXPECT_EQ(copyColumn(11, "maxStreamNum"), 5);
    EXPECT_EQ(copyColumn(11, "flags"), 0x6);
}

// The old primary combines streams exactly when it multiplexes, at most the
// policy's five.
struct OldPrimaryStreams {
    int maxMultiplex, maxStreamNum;
    long long flags, streams;
};

class OldPrimaryCombining : public PromoteTest, public ::testing::WithParamInterface<OldPrimaryStreams> {};

TEST_P(OldPrimaryCombining, FollowsItsMultiplexingFactor) {
    const OldPrimaryStreams& c = GetParam();
    sql("UPDATE archGroupCopy SET maxMultiplex = " + std::to_string(c.maxMultiplex) +
        ", maxStreamNum = " + std::to_string(c.maxStreamNum) + " WHERE id = 11");
    ASSERT_EQ(promote(args(11, 12)), 0);
    EXPECT_EQ(copyColumn(11, "flags"), c.flags);
    EXPECT_EQ(copyColumn(11, "maxStreamNum"), c.streams);
}

INSTANTIATE_TEST_SUITE_P(PrimaryCopy, OldPrimaryCombining,
                         ::testing::Values(OldPrimaryStreams{1, 9, 0x6, 5}, OldPrimaryStreams{2, 3, 0x6, 3},
                                           OldPrimaryStreams{0, 3, 0, 0}));

// An old primary without client-side dedup gives none to the new dedup copy.
TEST_F(PromoteTest, ClientSideDedupComesOnlyFromAnOldPrimaryThatHasIt) {
    sql("UPDATE archGroupCopy SET dedupeFlags = 0x40000 WHERE id = 11");
    ASSERT_EQ(promote(args(11, 12)), 0);
    EXPECT_EQ(copyColumn(12, "dedupeFlags"), 0x40000);
}

class LeftBehind : public PromoteTest {
protected:
    void SetUp() override {
        PromoteTest::SetUp();
        // Job 101 of subclient 500, in its latest cycle 3, waits on copy 12.
        sql(R"(
            INSERT INTO JMJobDataStats (jobId, quadrelId, archGrpId, archGrpCopyId, dataType, status, appId) VALUES
                (101, 2, 10, 11, 1, 100, 500), (101, 2, 10, 12, 1, 101, 500);
            INSERT INTO JMBkpStats (jobId, quadrelId, appId, dataArchGrpId, status, fullCycleNum, servStartDate)
                VALUES (101, 2, 500, 10, 1, 3, 5000);
            INSERT INTO APP_SubClientProp (componentNameId, attrName, attrVal, modified) VALUES
                (500, 'sys:full cycle num', '3', 0);
        )");
    }
    SetPrimaryCopyArgs_t allowing() {
        SetPrimaryCopyArgs_t a = args(11, 12);
        a.allowUncopiedJobs = true;
        a.userId = 5;
        return a;
    }
};

TEST_F(LeftBehind, TheNewPrimaryStopsWaitingAndTheSubclientGetsAFull) {
    ASSERT_EQ(promote(allowing()), 0);
    EXPECT_EQ(number("SELECT disabled FROM JMJobDataStats WHERE jobId = 101 AND archGrpCopyId = 12"), 1);
    EXPECT_EQ(copyColumn(11, "startTime"), amhx::retention::localMidnight(kNow));
    EXPECT_EQ(copyColumn(11, "endTime"), 0x7FFFFFFF);
    const auto resets = ApplicationId::backupTimeResets();
    ASSERT_EQ(resets.size(), 1u);
    EXPECT_EQ(resets[0].appId, 500u);
    EXPECT_EQ(resets[0].timeKind, 1);
    EXPECT_EQ(resets[0].clearReason, 7);
    EXPECT_EQ(number("SELECT clearReason FROM APP_BackupTime WHERE appId = 500 AND timeKind = 1"), 7);
}

TEST_F(LeftBehind, AnOldPrimaryAfterTheNewOneStillCopiesFromToday) {
    sql("UPDATE archGroupCopy SET copy = 3 WHERE id = 11");
    ASSERT_EQ(promote(allowing()), 0);
    EXPECT_EQ(copyColumn(11, "copy"), 3);
    EXPECT_EQ(copyColumn(11, "startTime"), amhx::retention::localMidnight(kNow));
    EXPECT_EQ(copyColumn(11, "endTime"), 0x7FFFFFFF);
}

TEST_F(LeftBehind, TheSettingOrAFailedLookUpForcesNoFull) {
    ApplicationId::failNextLookup(100);
    ASSERT_EQ(promote(allowing()), 0);  // the look-up failure is skipped
    EXPECT_TRUE(ApplicationId::backupTimeResets().empty());
    EXPECT_TRUE(capture.contains("Failed to lookup appId [500] and failed to reset reference time"));

    sql("UPDATE JMJobDataStats SET disabled = 0; UPDATE archGroup SET defaultCopy = 11;"
        "INSERT INTO MMConfigs (name, value) VALUES ('MMCONFIG_CONFIG_PREVENT_CONVERT_TO_FULL_ON_COPY_PROMOTION', 1)");
    ASSERT_EQ(promote(allowing()), 0);
    EXPECT_TRUE(ApplicationId::backupTimeResets().empty());
}

TEST_F(LeftBehind, AnApplicationManagerFailureUndoesTheOwnTransaction) {
    const std::string before = state();
    ApplicationId::failNextBackupTimeReset(0, true);
    EXPECT_EQ(promote(allowing()), 2);
    EXPECT_TRUE(capture.contains("Failed to reset reference time for appId [500]:  Caught an AppMgr exception."));
    EXPECT_EQ(state(), before);
    // So does a list of the subclients to make full that cannot be read (the
    // promotion's ninth fetch).
    injectAfter(Point::Fetch, 8, 1025);
    EXPECT_EQ(promote(allowing()), 2);
    EXPECT_TRUE(capture.contains("Failed to reset reference time. injected fault at fetch"));
    EXPECT_EQ(state(), before);
}

// Each read or write of the swap that fails undoes the whole promotion and
// names the row it could not read or write. The old primary 11 comes first and
// has client-side dedup; copy 12 is a dedup copy without it. The last rows let
// job 101, which waits on copy 12, be left behind.
TEST_F(PromoteTest, EachStepOfTheSwapThatFailsUndoesThePromotion) {
    const struct {
        const char* name;
        const char* refusal;  // the trigger's condition, empty for a failed read
        int passes;           // fetches that go by before the read fails
        bool allowUncopiedJobs;
        int status;
        const char* logged;
    } cases[] = {
        {"policy unreadable", "", 2, false, 2, "Error retrieving agroup [10]"},
        {"policy refused", "BEFORE UPDATE ON archGroup", 0, false, 2, "Error updating agroup [10] with primary copy [12]"},
        {"old primary unreadable", "", 3, false, 2, "Error retrieving copy [11] for Storage Policy [10]"},
        {"old primary's precedence refused", "BEFORE UPDATE ON archGroupCopy WHEN OLD.id = 11 AND NEW.copy <> OLD.copy",
         0, false, 2, "Error updating copy [11]"},
        {"client-side dedup refused",
         "BEFORE UPDATE ON archGroupCopy WHEN OLD.id = 12 AND NEW.dedupeFlags <> OLD.dedupeFlags", 0, false, 2,
         "Error updating client side dedup for copy [12] for Storage Policy [10]"},
        {"new primary's precedence refused",
         "BEFORE UPDATE ON archGroupCopy WHEN OLD.id = 12 AND NEW.copy <> OLD.copy", 0, false, 2,
         "Error updating copy [12]"},
        {"old primary unreadable afterwards", "", 7, false, 2,
         "Failed to fetch new promoted secondary copy [11] details."},
        {"new primary's data paths refused",
         "BEFORE UPDATE ON archGroupCopy WHEN OLD.id = 12 AND NEW.flags <> OLD.flags", 0, false, 2019,
         "Failed to set ZKA_AUTO_ADD_DATAPATHS on newly promoted primary copy [Second] details."},
        {"old primary's window refused",
         "BEFORE UPDATE ON archGroupCopy WHEN OLD.id = 11 AND NEW.startTime <> OLD.startTime", 0, true, 2,
         "Error updating copy [11]"},
        {"waiting backups refused", "BEFORE UPDATE ON JMJobDataStats", 0, true, 2,
         "Error disable to-be-copied backups of archGroupId [10]"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.allowUncopiedJobs)
            sql("INSERT OR IGNORE INTO JMJobDataStats (jobId, quadrelId, archGrpId, archGrpCopyId, dataType, status,"
                " appId) VALUES (101, 2, 10, 11, 1, 100, 500), (101, 2, 10, 12, 1, 101, 500);"
                "INSERT OR IGNORE INTO JMBkpStats (jobId, quadrelId, appId, dataArchGrpId, status, fullCycleNum,"
                " servStartDate) VALUES (101, 2, 500, 10, 1, 3, 5000)");
        const std::string before = state();
        capture.clear();
        if (*c.refusal)
            sql(std::string("CREATE TRIGGER refuse ") + c.refusal + " BEGIN SELECT RAISE(ABORT, 'refused'); END");
        else
            injectAfter(Point::Fetch, c.passes, 1025);
        SetPrimaryCopyArgs_t a = args(11, 12);
        a.allowUncopiedJobs = c.allowUncopiedJobs;
        EXPECT_EQ(promote(a), c.status);
        EXPECT_TRUE(capture.contains(c.logged));
        EXPECT_EQ(state(), before);
        zk::db::faults::clearAll();
        sql("DROP TRIGGER IF EXISTS refuse");
    }
}

TEST_F(PromoteTest, AFailedWriteUndoesTheOwnTransactionAndLeavesTheCallersAlone) {
    const std::string before = state();
    injectNext(Point::Call, 2001, "archResetSCDataPathFlagForAllApps");
    EXPECT_EQ(promote(args(11, 12)), 2);
    EXPECT_EQ(state(), before);

    injectNext(Point::Commit, 1025);
    EXPECT_EQ(promote(args(11, 12)), 1025);
    EXPECT_EQ(state(), before);

    // The old primary's new flags are refused, or the permission check cannot be read.
    sql("CREATE TRIGGER refuse BEFORE UPDATE ON archGroupCopy WHEN OLD.id = 11 AND NEW.flags <> OLD.flags"
        " BEGIN SELECT RAISE(ABORT, 'refused'); END");
    EXPECT_NE(promote(args(11, 12)), 0);
    EXPECT_EQ(state(), before);
    sql("DROP TRIGGER refuse");
    injectNext(Point::Call, 2001, "PrimaryCopyPromotionSecurityCheck");
    SetPrimaryCopyArgs_t checked = args(11, 12);
    checked.userId = 5;
    EXPECT_EQ(promote(checked), 2);
    EXPECT_EQ(state(), before);
    // The new primary copy cannot be read back (the promotion's seventh fetch).
    injectAfter(Point::Fetch, 6, 1025);
    EXPECT_EQ(promote(args(11, 12)), 2);
    EXPECT_TRUE(capture.contains("Failed to fetch newly promoted primary copy [12] details."));
    EXPECT_EQ(state(), before);

    DBtran tran;
    ASSERT_EQ(tran.startTran(), 0);
    SetPrimaryCopyArgs_t a = args(11, 12);
    a.tran = &tran;
    injectNext(Point::Call, 2001, "archResetSCDataPathFlagForAllApps");
    EXPECT_EQ(promote(a), 2);
    // The caller decides: its transaction still holds the writes made so far.
    ASSERT_EQ(tran.commitTran(), 0);
    EXPECT_EQ(number("SELECT defaultCopy FROM archGroup WHERE id = 10"), 12);
}

}  // namespace
