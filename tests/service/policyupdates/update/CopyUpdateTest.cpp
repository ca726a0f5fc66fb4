// The update of a copy on its roads: the window and the backups it disables,
// the refusals, the side effects, and the transaction the writes go into.
#include <functional>
#include <vector>

#include "platform/mm/ZKMMDBmediaGroupInfo.h"
#include "tests/service/policyupdates/update/UpdateTestKit.h"
#include "tests/support/ProcedureStandIn.h"
#include "tests/support/RecordingProcedure.h"
#include "tests/support/RefusedStep.h"

namespace {

using updatetest::UpdateTest;
using zk::db::faults::injectNext;
using zk::db::faults::Point;

class CopyUpdateTest : public UpdateTest {
protected:
    // A backup of job id that started at start, still to be copied to copy 200.
    void waitingBackup(int jobId, long long start) {
        sql("INSERT INTO JMBkpStats (jobId, quadrelId, appId, servStartDate) VALUES (" + std::to_string(jobId) +
            ", 2, 1, " + std::to_string(start) + ")");
        sql("INSERT INTO JMJobDataStats (jobId, archGrpId, archGrpCopyId, dataType, status, quadrelId) VALUES (" +
            std::to_string(jobId) + ", 10, 200, 1, 101, 2)");
    }
    long long disabled(int jobId) {
        return number("SELECT disabled FROM JMJobDataStats WHERE archGrpCopyId = 200 AND jobId = " +
                      std::to_string(jobId));
    }
};

TEST_F(CopyUpdateTest, TakesTheRequestedValuesAndWritesTheRow) {
    UpdateArchGroupCopyArgs_t a = unchanged(200);
    a.name = std::string(300, 'n');
    a.description = "now described";
    a.descriptionChanged = true;
    a.maxMultiplex = 300;
    a.flags = 0x4;  // its own stream count, 0 counted as 1
    a.maxStreamNum = 0;
    a.archCheckValidPeriod = 7;
    a.archCheckValidPeriodType = 0;
    a.waitForIfBusy = -5;
    a.delayedDays = 3;
    UpdateArchGroupCopyRet_t ret;
    ASSERT_EQ(hx.updateArchGroupCopy(&a, &ret), 0);
    EXPECT_STREQ(ret.policy.name, "Gold");
    EXPECT_STREQ(ret.oldCopy.name, "Second");
    EXPECT_EQ(std::string(ret.newCopy.name), std::string(256, 'n'));
    EXPECT_EQ(catalog.text("SELECT description FROM archGroupCopy WHERE id = 200"), "now described");
    const std::pair<const char*, long long> expected[] = {
        {"maxMultiplex", 255},
        {"maxStreamNum", 1},
        {"archCheckValidPeriod", 7},
        {"archCheckValidPeriodType", 3},
        {"waitForIfBusy", 0},
        {"delayedDays", 3},
        {"flags", 0x4},
    };
    for (const auto& [column, value] : expected) EXPECT_EQ(copyColumn(200, column), value) << column;
    // The copy got its own single stream, then a new count of its own.
    EXPECT_EQ(count("archStream WHERE archGroupCopyId = 200"), 1);
    a.maxStreamNum = 3;
    ASSERT_EQ(update(a), 0);
    EXPECT_EQ(count("archStream WHERE archGroupCopyId = 200"), 3);
    // A period and a multiplexing factor of 0 are taken, not kept as stored.
    a.archCheckValidPeriod = 0;
    a.maxMultiplex = 0;
    ASSERT_EQ(update(a), 0);
    EXPECT_EQ(copyColumn(200, "archCheckValidPeriod"), 0);
    EXPECT_EQ(copyColumn(200, "maxMultiplex"), 0);

    // A copy that gives up its own count gets the policy's two streams.
    sql("UPDATE archGroupCopy SET flags = 0x4, maxStreamNum = 5 WHERE id = 300");
    UpdateArchGroupCopyArgs_t shared = unchanged(300);
    shared.flags = 0;
    ASSERT_EQ(update(shared), 0);
    EXPECT_EQ(count("archStream WHERE archGroupCopyId = 300"), 2);

    // The primary copy never keeps its own stream count, and gets no streams here.
    UpdateArchGroupCopyArgs_t primary = unchanged(100);
    primary.flags = 0x4;
    primary.maxStreamNum = 4;
    ASSERT_EQ(update(primary), 0);
    EXPECT_EQ(copyColumn(100, "flags"), 0);
    EXPECT_EQ(count("archStream WHERE archGroupCopyId = 100"), 0);
}

TEST_F(CopyUpdateTest, WindowChangesDisableTheBackupsThatFallOut) {
    waitingBackup(1, 1500);
    waitingBackup(2, kNow - 10);
    struct Case {
        const char* name;
        int copyId;
        long long storedStart;
        long long newStart;
        bool disallows;
    };
    const Case cases[] = {
        {"primary copy keeps its window", 100, 1000, 2000, false},
        {"later start from the past", 200, 1000, 2000, true},
        {"later start from today's midnight", 200, midnight(), midnight() + 1, true},
        {"later start from the future", 200, kNow + 86400 * 2, kNow + 86400 * 3, false},
        {"earlier start", 200, 1000, 900, false},
    };
    for (const Case& c : cases) {
        sql("UPDATE archGroupCopy SET startTime = " + std::to_string(c.storedStart) +
            " WHERE id = " + std::to_string(c.copyId));
        sql("UPDATE JMJobDataStats SET disabled = 0");
        UpdateArchGroupCopyArgs_t a = unchanged(c.copyId);
        a.startTime = c.newStart;
        ASSERT_EQ(update(a), 0) << c.name;
        EXPECT_EQ(copyColumn(c.copyId, "startTime"), c.copyId == 100 ? c.storedStart : c.newStart) << c.name;
        EXPECT_EQ(disabled(1), c.disallows ? 1 : 0) << c.name;
        EXPECT_EQ(disabled(2), 0) << c.name;  // inside the new window
    }

    // An end moved back to today's midnight or before disables the backups after it.
    for (const long long end : {1600LL, midnight()}) {
        sql("UPDATE archGroupCopy SET endTime = 2147483647 WHERE id = 200; UPDATE JMJobDataStats SET disabled = 0");
        UpdateArchGroupCopyArgs_t a = unchanged(200);
        a.startTime = 0;
        a.endTime = static_cast<int32_t>(end);
        ASSERT_EQ(update(a), 0) << end;
        EXPECT_EQ(copyColumn(200, "endTime"), end) << end;
        EXPECT_EQ(disabled(1), 0) << end;
        EXPECT_EQ(disabled(2), 1) << end;
    }
}

TEST_F(CopyUpdateTest, MultiplexingOnADedupCopyNeedsSiloArchiving) {
    UpdateArchGroupCopyArgs_t a = unchanged(200);
    a.maxMultiplex = 2;
    a.dedupeFlags = 0x40000;
    EXPECT_EQ(update(a), 74);
    EXPECT_TRUE(
        log.contains("Data multiplexing cannot be enabled for storage policy [Gold] copy [Second] because "
                     "DeDuplication is enabled for this copy."));
    EXPECT_EQ(copyColumn(200, "maxMultiplex"), 0);

    a.dedupeFlags = 0x40000 | 0x200000;
    EXPECT_EQ(update(a), 0);
    EXPECT_EQ(copyColumn(200, "maxMultiplex"), 2);
}

TEST_F(CopyUpdateTest, SourceCopyCirclesAreRefused) {
    // The copy as its own source: the log names no source copy.
    UpdateArchGroupCopyArgs_t self = unchanged(200);
    self.sourceCopyId = 200;
    EXPECT_EQ(update(self), 69);
    EXPECT_TRUE(
        log.contains("Circular source copy dependence is detected for Storage Policy [Gold] Copy [Second] "
                     "Source Copy []"));

    // 300 is fed by 200: 200 fed by 300 closes the circle.
    sql("UPDATE archGroupCopy SET sourceCopyId = 200 WHERE id = 300");
    UpdateArchGroupCopyArgs_t circle = unchanged(200);
    circle.sourceCopyId = 300;
    EXPECT_EQ(update(circle), 69);
    EXPECT_TRUE(log.contains("Source Copy [Third]"));

    // A circle among other copies already in the catalogue ends the walk too.
    addCopy(400, 4, "Fourth", ", sourceCopyId", ", 500");
    addCopy(500, 5, "Fifth", ", sourceCopyId", ", 400");
    UpdateArchGroupCopyArgs_t loop = unchanged(300);
    loop.sourceCopyId = 400;
    EXPECT_EQ(update(loop), 69);
    EXPECT_EQ(copyColumn(300, "sourceCopyId"), 200);

    // A chain that reaches the primary copy is fine, and a source a copy reads disallows.
    UpdateArchGroupCopyArgs_t fine = unchanged(300);
    fine.sourceCopyId = 100;
    EXPECT_EQ(update(fine), 0);
    EXPECT_EQ(copyColumn(300, "sourceCopyId"), 100);

    // The primary copy's source is stored without a walk: 300 feeding from it is no circle.
    UpdateArchGroupCopyArgs_t primary = unchanged(100);
    primary.sourceCopyId = 300;
    EXPECT_EQ(update(primary), 0);
    EXPECT_EQ(copyColumn(100, "sourceCopyId"), 300);
}

TEST_F(CopyUpdateTest, SiloArchivingOnlyWhileTheStoreHoldsNoBackups) {
    // Of copy 200's stores only 7 is in use and holds a dedup database: 5 and
    // 9 are linked but not in use, 6 and 10 in use without a dedup database;
    // 8 is another copy's. 9, 10 and 8 have silo archiving on, to keep.
    sql("INSERT INTO IdxSIDBStore (SIDBStoreId, flags, FirstBackupTime) VALUES "
        "(5, 0x100000, 0), (6, 0, 0), (7, 0x100000, 0), (8, 0x300000, 0), (9, 0x300000, 0), (10, 0x200000, 0)");
    sql("INSERT INTO archCopySIDBStore (CopyId, SIDBStoreId, flags) VALUES (200, 5, 2), (200, 6, 6), (200, 7, 6), "
        "(999, 8, 6), (200, 9, 2), (200, 10, 6)");
    const auto stores = [&] {
        return catalog.text("SELECT group_concat(SIDBStoreId || ':' || printf('%x', flags), ' ') FROM IdxSIDBStore");
    };
    UpdateArchGroupCopyArgs_t a = unchanged(200);
    a.dedupeFlags = 0x200000;
    ASSERT_EQ(update(a), 0);
    EXPECT_EQ(stores(), "5:100000 6:0 7:300000 8:300000 9:300000 10:200000");
    a.dedupeFlags = 0;
    ASSERT_EQ(update(a), 0);
    EXPECT_EQ(stores(), "5:100000 6:0 7:100000 8:300000 9:300000 10:200000");

    // Backups in the stores that are not the copy's dedup store refuse nothing.
    sql("UPDATE IdxSIDBStore SET FirstBackupTime = 1700000000 WHERE SIDBStoreId <> 7");
    a.dedupeFlags = 0x200000;
    ASSERT_EQ(update(a), 0);
    a.dedupeFlags = 0;
    ASSERT_EQ(update(a), 0);

    sql("UPDATE IdxSIDBStore SET FirstBackupTime = 1700000000");
    a.dedupeFlags = 0x200000;
    EXPECT_EQ(update(a), 148);
    EXPECT_TRUE(
        log.contains("Unable to set the SILO enabled flag for copy[200]. Store is initialized. "
                     "FirstBackupTime[1700000000]"));
    EXPECT_EQ(copyColumn(200, "dedupeFlags"), 0);

    // A copy without a store switches freely.
    UpdateArchGroupCopyArgs_t other = unchanged(300);
    other.dedupeFlags = 0x200000;
    EXPECT_EQ(update(other), 0);
    EXPECT_EQ(stores(), "5:100000 6:0 7:100000 8:300000 9:300000 10:200000");

    // A second dedup store in use, without backups, written later: the
    // copy's first store (7) still decides.
    sql("INSERT INTO IdxSIDBStore (SIDBStoreId, flags, FirstBackupTime) VALUES (11, 0x100000, 0);"
        "INSERT INTO archCopySIDBStore (CopyId, SIDBStoreId, flags) VALUES (200, 11, 6)");
    EXPECT_EQ(update(a), 148);
    // A store that cannot be read (the update's third fetch) refuses the switch too.
    zk::db::faults::injectAfter(zk::db::faults::Point::Fetch, 2, 1025);
    EXPECT_EQ(update(a), 2);
    EXPECT_TRUE(log.contains("Error getting StoreInfo for copy [200]: "));
}

TEST_F(CopyUpdateTest, EncryptionChangesFollowTheAdministratorsLock) {
    UpdateArchGroupCopyArgs_t a = unchanged(200);
    a.encType = 3;
    a.encKeyLen = 256;
    a.flags = 0x200000;
    param("PreventChangesToEncryptionSettings", "1");
    EXPECT_EQ(update(a), 236);
    EXPECT_TRUE(log.contains("Changes to encryption settings are prevented by Administrator"));
    EXPECT_EQ(copyColumn(200, "encType"), 0);

    // An update that changes no encryption setting does not ask, nor does
    // one that keeps the stored cipher and key length by sending -1.
    UpdateArchGroupCopyArgs_t rename = unchanged(200);
    rename.name = "Renamed";
    EXPECT_EQ(update(rename), 0);
    UpdateArchGroupCopyArgs_t keep = unchanged(200);
    keep.name = "Kept";
    keep.encType = -1;
    keep.encKeyLen = -1;
    EXPECT_EQ(update(keep), 0);
    EXPECT_EQ(copyColumn(200, "encType"), 0);

    param("PreventChangesToEncryptionSettings", "0");
    a.name = "Renamed";
    ASSERT_EQ(update(a), 0);
    EXPECT_EQ(copyColumn(200, "encType"), 3);
    EXPECT_EQ(copyColumn(200, "encKeyLen"), 256);
    EXPECT_EQ(copyColumn(200, "flags"), 0x200000);

    // -1 keeps the stored cipher and key length while other settings change;
    // the encryption flag asked for is set.
    UpdateArchGroupCopyArgs_t flagOnly = unchanged(200);
    flagOnly.encType = -1;
    flagOnly.encKeyLen = -1;
    flagOnly.encryptionFlagRequest = 1;
    ASSERT_EQ(update(flagOnly), 0);
    EXPECT_EQ(copyColumn(200, "encType"), 3);
    EXPECT_EQ(copyColumn(200, "encKeyLen"), 256);
    EXPECT_EQ(copyColumn(200, "flags"), 0x220000);
    // Cipher 0 is a cipher of its own, never "keep": it takes encryption off.
    UpdateArchGroupCopyArgs_t off = unchanged(200);
    off.encType = 0;
    off.encKeyLen = -1;
    ASSERT_EQ(update(off), 0);
    EXPECT_EQ(copyColumn(200, "encType"), 0);
    EXPECT_EQ(copyColumn(200, "encKeyLen"), 256);
    sql("UPDATE archGroupCopy SET encType = 3 WHERE id = 200");

    // A copy that opted out of encryption keeps it silently.
    sql("UPDATE archGroupCopy SET extendedFlags = 2 WHERE id = 300");
    UpdateArchGroupCopyArgs_t optedOut = unchanged(300);
    optedOut.encType = 3;
    optedOut.flags = 0x220000;
    ASSERT_EQ(update(optedOut), 0);
    EXPECT_EQ(copyColumn(300, "encType"), 0);
    EXPECT_EQ(copyColumn(300, "flags"), 0);
    // Bit 0x1 beside the opt-out is no allowance.
    sql("UPDATE archGroupCopy SET extendedFlags = 3 WHERE id = 300");
    UpdateArchGroupCopyArgs_t neighbourBit = unchanged(300);
    neighbourBit.encType = 3;
    ASSERT_EQ(update(neighbourBit), 0);
    EXPECT_EQ(copyColumn(300, "encType"), 0);
    // A dedup store that refuses encryption (dedup flag 0x8000000) keeps it too.
    sql("UPDATE archGroupCopy SET extendedFlags = 0, dedupeFlags = 0x8000000 WHERE id = 300");
    UpdateArchGroupCopyArgs_t storeOptedOut = unchanged(300);
    storeOptedOut.encType = 3;
    ASSERT_EQ(update(storeOptedOut), 0);
    EXPECT_EQ(copyColumn(300, "encType"), 0);
    // The allowance (extended flag 0x10000) lets an opted-out copy take the change.
    sql("UPDATE archGroupCopy SET extendedFlags = 0x10002, dedupeFlags = 0 WHERE id = 300");
    UpdateArchGroupCopyArgs_t allowed = unchanged(300);
    allowed.encType = 3;
    ASSERT_EQ(update(allowed), 0);
    EXPECT_EQ(copyColumn(300, "encType"), 3);

    // A lock that cannot be read is no permission.
    sql("DROP TABLE NBGlobalParam");
    UpdateArchGroupCopyArgs_t unreadable = unchanged(200);
    unreadable.encType = 2;
    EXPECT_EQ(update(unreadable), 2);
    EXPECT_EQ(copyColumn(200, "encType"), 3);
}

// Bit 0x1 of the copy flags and of the extended flags is no encryption mode,
// no encryption flag and no tie to a global dedup copy: with encryption
// settings locked and a job partly copied, the update still passes.
TEST_F(CopyUpdateTest, OtherFlagBitsChangeNoEncryptionSetting) {
    sql("UPDATE archGroupCopy SET flags = 0x200000 WHERE id = 300");
    sql("INSERT INTO JMJobDataStats (jobId, archGrpId, archGrpCopyId, dataType, status, quadrelId) VALUES "
        "(5, 10, 300, 1, 102, 2)");
    param("PreventChangesToEncryptionSettings", "1");
    UpdateArchGroupCopyArgs_t a = unchanged(300);
    a.flags = 0x200001;
    a.extendedFlags = 0x1;
    a.dedupeFlags = 0x10000000;
    EXPECT_EQ(update(a), 0);
    EXPECT_EQ(copyColumn(300, "flags"), 0x200001);
}

// A dedup store that refuses encryption (dedup flag 0x8000000) keeps a copy
// from newly allowing it (extended flag 0x10000), not from keeping an
// allowance it has. A copy that depends on a global dedup copy (dedup flag
// 0x10000000) and asks for the dependent mode by either flag (0x800000, or
// extended 0x40000) takes that mode and both flags.
TEST_F(CopyUpdateTest, EncryptionFollowsTheDedupStoreAndTheGlobalDedupCopy) {
    const struct {
        const char* name;
        long long storedExtended;
        int dedupeFlags, flags;
        uint64_t extendedFlags;
        std::string expected;  // flags:extendedFlags as stored
    } cases[] = {
        {"allowance refused", 0, 0x8000000, 0, 0x10000, "0:0"},
        {"allowance kept", 0x10000, 0x8000000, 0, 0x10000, "0:65536"},
        {"dependent by its extended flag", 0, 0x10000000, 0x200001, 0x40000, "8388609:262144"},
        {"dependent by its mode", 0, 0x10000000, 0x800000, 0, "8388608:262144"},
        {"no global dedup copy", 0, 0, 0x200001, 0x40000, "2097153:262144"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        sql("UPDATE archGroupCopy SET flags = 0, dedupeFlags = 0, extendedFlags = " +
            std::to_string(c.storedExtended) + " WHERE id = 200");
        UpdateArchGroupCopyArgs_t a = unchanged(200);
        a.dedupeFlags = c.dedupeFlags;
        a.flags = c.flags;
        a.extendedFlags = c.extendedFlags;
        ASSERT_EQ(update(a), 0);
        EXPECT_EQ(catalog.text("SELECT flags || ':' || extendedFlags FROM archGroupCopy WHERE id = 200"), c.expected);
    }
}

// Dropping 0x10000 reads the copy back for the reply: it is this copy as now stored.
TEST_F(CopyUpdateTest, DroppingTheEncryptionAllowanceAnswersWithTheCopyAsStored) {
    sql("UPDATE archGroupCopy SET extendedFlags = 0x10000 WHERE id = 300");
    UpdateArchGroupCopyArgs_t a = unchanged(300);
    a.extendedFlags = 0;
    a.name = "Renamed";
    UpdateArchGroupCopyRet_t ret;
    ASSERT_EQ(hx.updateArchGroupCopy(&a, &ret), 0);
    EXPECT_EQ(ret.newCopy.id, 300);
    EXPECT_STREQ(ret.newCopy.name, "Renamed");
    EXPECT_EQ(ret.newCopy.extendedFlags, 0);
}

TEST_F(CopyUpdateTest, PartiallyCopiedJobsBlockSourceAndPassThroughChanges) {
    sql("UPDATE archGroupCopy SET flags = 0x100000 WHERE id = 200");
    sql("UPDATE archGroupCopy SET flags = 0x200000 WHERE id = 300");
    sql("INSERT INTO JMJobDataStats (jobId, archGrpId, archGrpCopyId, dataType, status, quadrelId) VALUES "
        "(5, 10, 200, 1, 102, 2), (5, 10, 300, 1, 103, 2)");
    UpdateArchGroupCopyArgs_t source = unchanged(200);
    source.sourceCopyId = 300;
    EXPECT_EQ(update(source), 104);
    EXPECT_TRUE(log.contains("Unable to change source copy of copy [200] from [0] to [300] " + std::string(14, '\t') +
                             "because partial archive files can't be copied when source data are encrypted "
                             "differently. " +
                             std::string(22, '\t') +
                             "Please first complete auxiliary copy or mark partial jobs for re-copy."));

    UpdateArchGroupCopyArgs_t passThrough = unchanged(300);
    passThrough.flags = 0x100000;
    EXPECT_EQ(update(passThrough), 183);
    EXPECT_TRUE(
        log.contains("Unable to change encryption mode to pass-through for copy [300] old source copy [0] "
                     "new source copy [0] "));
    EXPECT_EQ(copyColumn(300, "flags"), 0x200000);

    // Once copied, the changes pass, whatever another copy holds partly copied.
    sql("UPDATE JMJobDataStats SET status = 100");
    sql("INSERT INTO JMJobDataStats (jobId, archGrpId, archGrpCopyId, dataType, status, quadrelId) VALUES "
        "(6, 10, 100, 1, 102, 2)");
    EXPECT_EQ(update(source), 0);
    EXPECT_EQ(update(passThrough), 0);

    injectNext(Point::Call, 1205, "archCheckSourceCopyHasPartialJobs");
    passThrough.sourceCopyId = 100;
    EXPECT_EQ(update(passThrough), 2);
    EXPECT_TRUE(
        log.contains("Failed to check partial jobs for changing source copy of copy [300] from [0] to [100]. "
                     "ErrorCode [1205]"));
}

TEST_F(CopyUpdateTest, SealStoreTaskIsMadeOnceThenRewritten) {
    UpdateArchGroupCopyArgs_t a = unchanged(200);
    a.dedupeFlags = 0x40000;
    a.sealStoreTask.periodType = 3;  // no period: no task
    ASSERT_EQ(update(a), 0);
    EXPECT_EQ(count("archTask"), 0);

    a.sealStoreTask.numPeriod = 30;
    ASSERT_EQ(update(a), 0);
    const long long taskId = copyColumn(200, "sealStoreTaskId");
    ASSERT_GT(taskId, 0);
    EXPECT_EQ(number("SELECT numPeriod FROM archTask WHERE id = " + std::to_string(taskId)), 30);

    a.sealStoreTask.numPeriod = 60;
    ASSERT_EQ(update(a), 0);
    EXPECT_EQ(a.sealStoreTask.id, taskId);
    EXPECT_EQ(count("archTask"), 1);
    EXPECT_EQ(number("SELECT numPeriod FROM archTask WHERE id = " + std::to_string(taskId)), 60);

    // A task that cannot be written fails the update.
    sql("CREATE TRIGGER noTaskUpdates BEFORE UPDATE ON archTask BEGIN SELECT RAISE(ABORT, 'refused'); END");
    a.name = "Renamed";
    EXPECT_EQ(update(a), 2);
    EXPECT_TRUE(
        log.contains("Error updating archTask table for copy [200] sealStoreTaskId [" + std::to_string(taskId) + "]"));
    EXPECT_TRUE(
        log.contains("ArMgrHX::updateArchTask Error updating archTask for id [" + std::to_string(taskId) + "]"));
    EXPECT_EQ(catalog.text("SELECT name FROM archGroupCopy WHERE id = 200"), "Second");
}

TEST_F(CopyUpdateTest, MediaRefreshMakesTheTransitiveCopy) {
    UpdateArchGroupCopyArgs_t other = unchanged(200);
    other.flags = 0x1;  // another bit enables no media refresh
    ASSERT_EQ(update(other), 0);
    EXPECT_EQ(count("archGroupCopy WHERE type = 5 AND sourceCopyId = 200"), 0);
    UpdateArchGroupCopyArgs_t a = unchanged(200);
    a.flags = 0x2000000;
    a.mediaRefreshFlags = 1;
    a.daysAfterWritten = 30;
    ASSERT_EQ(update(a), 0);
    EXPECT_EQ(count("archGroupCopy WHERE type = 5 AND sourceCopyId = 200"), 1);
    EXPECT_TRUE(log.contains("has been created when Media Refresh is enabled for copy [200]."));

    // The procedure's answers: none made, and a refusal.
    zk::test::ProcedureStandIn standIn("archTransitiveCopyCreate", &zk::test::recordingBody);
    zk::test::g_recordedAnswer = {0LL, 0LL};
    ASSERT_EQ(update(a), 0);
    EXPECT_TRUE(log.contains("Media refresh has been re-enabled on copy [200]."));
    zk::test::g_recordedAnswer = {1LL, 0LL};
    a.name = "Renamed";
    EXPECT_EQ(update(a), 2);
    EXPECT_TRUE(log.contains("There was a DB exception [1] encounterd while enabling media refresh on copy [200]."));
    EXPECT_EQ(catalog.text("SELECT name FROM archGroupCopy WHERE id = 200"), "Second");
    zk::test::g_recordedAnswer.clear();
    zk::test::g_recordedInputs.clear();
}

TEST_F(CopyUpdateTest, SelectiveCopyRowFollowsTheCopyType) {
    // A selective copy without its row: the look-up passes, the update of the row fails.
    sql("UPDATE archGroupCopy SET type = 2 WHERE id = 300");
    UpdateArchGroupCopyArgs_t orphan = unchanged(300);
    orphan.selectionType = 1;
    EXPECT_EQ(update(orphan), -2);
    EXPECT_TRUE(log.contains("Error updating archSelectiveCopy table for AG [10] AGC [300]"));

    sql("INSERT INTO APP_CustomCalendar (id) VALUES (1)");  // the copies' calendar
    UpdateArchGroupCopyArgs_t a = unchanged(200);
    a.type = 2;
    a.selectionType = 8;  // the most recent backup: no periods
    a.numPeriod = 1;
    ASSERT_EQ(update(a), 0);
    EXPECT_EQ(copyColumn(200, "type"), 2);
    EXPECT_EQ(number("SELECT type FROM archSelectiveCopy WHERE copyId = 200"), 8);

    // A new selection rewrites the row; the result shows it as it stood.
    a.selectionType = 9;
    UpdateArchGroupCopyRet_t ret;
    ASSERT_EQ(hx.updateArchGroupCopy(&a, &ret), 0);
    EXPECT_EQ(ret.selectiveCopy.type, 8);
    EXPECT_EQ(number("SELECT type FROM archSelectiveCopy WHERE copyId = 200"), 9);

    // A request without a start leaves the selection alone.
    a.startTime = 0;
    a.selectionType = 8;
    ASSERT_EQ(update(a), 0);
    EXPECT_EQ(number("SELECT type FROM archSelectiveCopy WHERE copyId = 200"), 9);

    // The same selection keeps its periods; a new calendar alone restarts them.
    a.startTime = 1000;
    a.selectionType = 9;
    sql("INSERT INTO APP_CustomCalendar (id) VALUES (2); UPDATE archSelectiveCopy SET startPeriod = 77");
    ASSERT_EQ(update(a), 0);
    EXPECT_EQ(number("SELECT startPeriod FROM archSelectiveCopy WHERE copyId = 200"), 77);
    a.calendarId = 2;
    ASSERT_EQ(update(a), 0);
    EXPECT_EQ(number("SELECT startPeriod FROM archSelectiveCopy WHERE copyId = 200"), 0);

    a.type = 1;
    ASSERT_EQ(update(a), 0);
    EXPECT_EQ(copyColumn(200, "type"), 1);
    EXPECT_EQ(count("archSelectiveCopy WHERE copyId = 200"), 0);
}

TEST_F(CopyUpdateTest, ScratchPoolChangesGoToTheMediaManager) {
    ZKMMDBmediaGroupInfo::takeScratchPoolChanges();
    UpdateArchGroupCopyArgs_t a = unchanged(200);
    ASSERT_EQ(update(a), 0);
    EXPECT_TRUE(ZKMMDBmediaGroupInfo::takeScratchPoolChanges().empty());

    a.scratchPoolId = 4;
    a.scratchPoolOption = 1;
    ASSERT_EQ(update(a), 0);
    const auto changes = ZKMMDBmediaGroupInfo::takeScratchPoolChanges();
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_EQ(changes[0].copyId, 200);
    EXPECT_EQ(changes[0].scratchPoolId, 4);
    EXPECT_EQ(changes[0].option, 1);

    ZKMMDBmediaGroupInfo::failNextScratchPoolChange();
    a.name = "Renamed";
    EXPECT_EQ(update(a), 2);
    EXPECT_TRUE(log.contains("Error updating scratch pool for copy [200]"));
    EXPECT_EQ(catalog.text("SELECT name FROM archGroupCopy WHERE id = 200"), "Second");
}

// Verification turned on, and an earlier verification start, mark the copy's
// jobs from the start on; turned off, from the beginning.
TEST_F(CopyUpdateTest, VerificationChangesMarkTheJobs) {
    zk::test::ProcedureStandIn standIn("archSetToBeVerifiedJobsByTime", &zk::test::recordingBody);
    zk::test::g_recordedInputs.clear();
    UpdateArchGroupCopyArgs_t a = unchanged(200);
    ASSERT_EQ(update(a), 0);
    EXPECT_TRUE(zk::test::g_recordedInputs.empty());

    a.flags = 0x80;
    a.archCheckStartTime = 400;
    ASSERT_EQ(update(a), 0);
    ASSERT_EQ(zk::test::g_recordedInputs.size(), 2u);
    // Inputs: policy, copy, from, till, mode, all jobs.
    const auto inputs = [](size_t call) {
        std::vector<long long> values;
        for (const auto& value : zk::test::g_recordedInputs[call]) values.push_back(zk::db::asInt64(value));
        return values;
    };
    EXPECT_EQ(inputs(0), (std::vector<long long>{10, 200, 400, 0x7FFFFFFF, 1, 0}));
    EXPECT_EQ(inputs(1), (std::vector<long long>{10, 200, 400, 0x7FFFFFFF, 1, 0}));
    EXPECT_EQ(copyColumn(200, "archCheckStartTime"), 400);

    zk::test::g_recordedInputs.clear();
    a.flags = 0;
    ASSERT_EQ(update(a), 0);
    ASSERT_EQ(zk::test::g_recordedInputs.size(), 1u);
    EXPECT_EQ(inputs(0), (std::vector<long long>{10, 200, 0, 0x7FFFFFFF, 2, 0}));

    // A start of -1 (today) is earlier than any stored; below -1 keeps the stored one.
    zk::test::g_recordedInputs.clear();
    a.archCheckStartTime = -1;
    ASSERT_EQ(update(a), 0);
    ASSERT_EQ(zk::test::g_recordedInputs.size(), 1u);
    EXPECT_EQ(inputs(0), (std::vector<long long>{10, 200, -1, 0x7FFFFFFF, 1, 0}));
    EXPECT_EQ(copyColumn(200, "archCheckStartTime"), -1);
    zk::test::g_recordedInputs.clear();
    a.archCheckStartTime = -2;
    ASSERT_EQ(update(a), 0);
    EXPECT_TRUE(zk::test::g_recordedInputs.empty());
    EXPECT_EQ(copyColumn(200, "archCheckStartTime"), -1);

    // Bits 0x80 (verify) and 0x100 (verify too), stored against requested: the mode marked, 0 for none.
    const struct {
        int stored, requested, mode;
    } moves[] = {
        {0, 0x80, 1},  {0, 0x100, 1},    {0x100, 0x80, 1}, {0x80, 0x100, 2},
        {0x100, 0, 2}, {0x80, 0x180, 0}, {0x180, 0x80, 0}, {0x100, 0x100, 0},
        {0, 0x1, 0},  // another bit verifies nothing
    };
    for (const auto& m : moves) {
        sql("UPDATE archGroupCopy SET flags = " + std::to_string(m.stored) + " WHERE id = 200");
        UpdateArchGroupCopyArgs_t change = unchanged(200);
        change.flags = m.requested;
        zk::test::g_recordedInputs.clear();
        ASSERT_EQ(update(change), 0) << m.stored << " to " << m.requested;
        EXPECT_EQ(zk::test::g_recordedInputs.empty() ? 0 : inputs(0)[4], m.mode) << m.stored << " to " << m.requested;
    }
    zk::test::g_recordedInputs.clear();
}

TEST_F(CopyUpdateTest, ReadAndTransactionFailures) {
    UpdateArchGroupCopyArgs_t noPolicy = unchanged(200);
    noPolicy.archGroupId = 11;
    EXPECT_EQ(update(noPolicy), 2);
    EXPECT_TRUE(log.contains("Error fetching cursor for archive group table in ArMgrHX::updateArchGroupCopy()"));

    UpdateArchGroupCopyArgs_t noCopy = unchanged(200);
    noCopy.archCopyId = 999;
    EXPECT_EQ(update(noCopy), 2);
    EXPECT_TRUE(log.contains("Error retrieving copy [999] for Storage Policy [10]"));

    UpdateArchGroupCopyArgs_t a = unchanged(200);
    a.name = "Renamed";
    injectNext(Point::Start, 1025);
    EXPECT_EQ(update(a), 2);
    EXPECT_TRUE(log.contains("Error starting transaction in ArMgrHX::updateArchGroupCopy()"));
    injectNext(Point::Commit, 1205);
    EXPECT_EQ(update(a), 1205);
    EXPECT_TRUE(log.contains("Error committing transaction in ArMgrHX::updateArchGroupCopy(): [1205,"));
    EXPECT_EQ(catalog.text("SELECT name FROM archGroupCopy WHERE id = 200"), "Second");
}

// Each step whose write or read fails fails the update and leaves every copy
// as it was, the renaming included. Copy 300 is a selective copy with its
// selection row and keeps its encryption allowance (0x10000) until asked to
// drop it; copy 200's dedup store 7 holds no backups yet.
TEST_F(CopyUpdateTest, AFailingStepLeavesTheCopiesAsTheyWere) {
    sql("INSERT INTO APP_CustomCalendar (id) VALUES (1);"
        "UPDATE archGroupCopy SET type = 2, extendedFlags = 0x10000 WHERE id = 300;"
        "INSERT INTO archSelectiveCopy (copyId, type) VALUES (300, 8);"
        "INSERT INTO IdxSIDBStore (SIDBStoreId, flags, FirstBackupTime) VALUES (7, 0x100000, 0);"
        "INSERT INTO archCopySIDBStore (CopyId, SIDBStoreId, flags) VALUES (200, 7, 6)");
    waitingBackup(1, 1500);
    const struct {
        const char* name;
        int copy;
        std::function<void(UpdateArchGroupCopyArgs_t&)> change;
        const char* refusal;  // a trigger's event, or the procedure that fails
        int status;
        const char* logged;
    } cases[] = {
        {"silo flag of the store", 200, [](auto& a) { a.dedupeFlags = 0x200000; }, "BEFORE UPDATE ON IdxSIDBStore", 2,
         "Error setting silo enabled flag for copy [200]: "},
        {"seal store task", 200,
         [](auto& a) {
             a.dedupeFlags = 0x40000;
             a.sealStoreTask.numPeriod = 30;
         },
         "BEFORE INSERT ON archTask", 2, "Error creating archTask table for copy [200]"},
        {"pass-through check", 300, [](auto& a) { a.flags = 0x100000; }, "archCheckSourceCopyHasPartialJobs", 2,
         "Failed to check partial jobs for changing encryption mode to pass-through for copy [300], old source copy "
         "[0] new source copy [0]. ErrorCode [1205]"},
        {"copy row", 200, [](auto&) {}, "BEFORE UPDATE ON archGroupCopy", 2,
         "Error updating row in archGroupCopy table for AG [10] AGC [200]: "},
        {"media refresh", 200,
         [](auto& a) {
             a.flags = 0x2000000;
             a.mediaRefreshFlags = 1;
         },
         "archTransitiveCopyCreate", 1205, "Error setting Media Refresh properties for copy [200]: "},
        {"selection dropped", 300, [](auto& a) { a.type = 1; }, "BEFORE DELETE ON archSelectiveCopy", 2,
         "Error in deleteSelectiveCopy() for AG [10] AGC [300]"},
        {"selection made", 200,
         [](auto& a) {
             a.type = 2;
             a.selectionType = 8;
             a.numPeriod = 1;
         },
         "BEFORE INSERT ON archSelectiveCopy", 2,
         "Error settting selective copy properties for new copy [200] of storage policy [10]"},
        {"selection looked up", 300, [](auto& a) { a.selectionType = 9; }, "archCopySelective", 2,
         "Error in lookupSelectiveCopy() for AG [10] AGC [300]"},
        {"backups disallowed", 200, [](auto& a) { a.startTime = 2000; }, "archDisallowCopyByCopyID", 2,
         "Failed to disable to-be-copied backups that ended before new startTime [2000] for copy [200]"},
    };
    const auto copies = [&] {
        return catalog.text(
            "SELECT group_concat(id || ':' || name || ':' || type || ':' || flags || ':' || dedupeFlags || ':' ||"
            " startTime || ':' || sealStoreTaskId, ' ') FROM archGroupCopy") +
               "|" + catalog.text("SELECT group_concat(copyId || ':' || type) FROM archSelectiveCopy") + "|" +
               catalog.text("SELECT group_concat(SIDBStoreId || ':' || flags) FROM IdxSIDBStore") + "|" +
               std::to_string(count("archTask")) + "|" + std::to_string(disabled(1));
    };
    const std::string before = copies();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        log.clear();
        const zk::test::RefusedStep refused(catalog, c.refusal, 1205);
        UpdateArchGroupCopyArgs_t a = unchanged(c.copy);
        a.name = "Renamed";
        c.change(a);
        EXPECT_EQ(update(a), c.status);
        EXPECT_TRUE(log.contains(c.logged));
        EXPECT_EQ(copies(), before);
    }

    // The procedure answers neither yes nor no; the copy cannot be read back
    // after dropping its encryption allowance (the update's fourth fetch).
    {
        zk::test::ProcedureStandIn standIn("archCheckSourceCopyHasPartialJobs", &zk::test::recordingBody);
        zk::test::g_recordedAnswer = {2LL};
        UpdateArchGroupCopyArgs_t a = unchanged(300);
        a.flags = 0x100000;
        EXPECT_EQ(update(a), 2);
        EXPECT_TRUE(
            log.contains("Failed to check partial jobs for copy [300] old source copy [0] new source copy [0]. "
                         "Unrecognized error [2]"));
        zk::test::g_recordedAnswer.clear();
        zk::test::g_recordedInputs.clear();
    }
    UpdateArchGroupCopyArgs_t a = unchanged(300);
    a.extendedFlags = 0;
    zk::db::faults::injectAfter(Point::Fetch, 3, 1025);
    EXPECT_EQ(update(a), 2);
    EXPECT_TRUE(log.contains("Error retrieving copy [300] for Storage Policy [10]"));
    EXPECT_EQ(copies(), before);
}

// Ids too wide for their columns name no policy, copy or source copy: the
// answer is that of one that does not exist, never the row of the low half.
TEST_F(CopyUpdateTest, IdsTooWideForTheirColumnsNameNoRow) {
    constexpr uint64_t kTooWide = uint64_t{1} << 32;
    const struct {
        const char* name;
        int copy;
        uint64_t UpdateArchGroupCopyArgs_t::*id;
        uint64_t value;
        const char* line;
    } cases[] = {
        {"policy", 200, &UpdateArchGroupCopyArgs_t::archGroupId, kTooWide + 10,
         "Error fetching cursor for archive group table in ArMgrHX::updateArchGroupCopy()"},
        {"copy", 200, &UpdateArchGroupCopyArgs_t::archCopyId, kTooWide + 200,
         "Error retrieving copy [4294967496] for Storage Policy [10]"},
        {"source copy", 200, &UpdateArchGroupCopyArgs_t::sourceCopyId, kTooWide + 300,
         "Source copy [4294967596] of copy [200] names no copy"},
        {"source copy of the primary copy", 100, &UpdateArchGroupCopyArgs_t::sourceCopyId, kTooWide + 300,
         "Source copy [4294967596] of copy [100] names no copy"},
    };
    const auto copies = [&] {
        return catalog.text("SELECT group_concat(id || ':' || name || ':' || sourceCopyId, ' ') FROM archGroupCopy");
    };
    const std::string before = copies();
    for (const auto& c : cases) {
        log.clear();
        UpdateArchGroupCopyArgs_t a = unchanged(c.copy);
        a.name = "Renamed";
        a.*c.id = c.value;
        EXPECT_EQ(update(a), 2) << c.name;
        EXPECT_TRUE(log.contains(c.line)) << c.name;
        EXPECT_EQ(copies(), before) << c.name;
    }
}

}  // namespace
