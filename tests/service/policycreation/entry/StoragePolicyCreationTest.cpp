// zkaCreateStoragePolicy: the disaster-recovery work and the first library
// pass of each kind.
#include <gtest/gtest.h>

#include <ctime>
#include <functional>
#include <string>

#include "platform/db/DBFaults.h"
#include "platform/db/DBtran.h"
#include "retention/LocalTime.h"
#include "tests/service/policycreation/entry/EntryTestKit.h"
#include "tests/support/RefusedStep.h"

namespace entrytest {
namespace {

using StoragePolicyCreationTest = EntryTest;

// Calls zkaCreateStoragePolicy through the create helper, and once zkaCreateArchGroup, then reads
// the outcome back from the catalogue tables and the captured log. The tests follow the order of
// the work: the setting that allows it, the ER policy and its copies with their retention rules
// and data paths, and then the library's own policy unless drOnly is set. They start from the
// fixture's catalogue and prepare it with SQL, a setting, an injected fault or a refused step
// before the call. The failure tests check the returned status as well as the rows that must not
// have appeared.
TEST_F(StoragePolicyCreationTest, FirstLibraryCreatesHubrixDRBeforeItsOwnPolicy) {
    EXPECT_EQ(create({}), 0);
    const long long dr = policyId("HubrixDR");
    ASSERT_GT(dr, 0);
    const std::string policy = " FROM archGroup WHERE id = " + std::to_string(dr);
    EXPECT_EQ(number("SELECT type" + policy), 2);
    EXPECT_EQ(number("SELECT maxStreams" + policy), 3);
    EXPECT_EQ(catalog.text("SELECT description" + policy), "Automatically created Storage Policy for HubrixDR");
    const long long copy = copyOf(dr, "Primary");
    ASSERT_GT(copy, 0);
    EXPECT_EQ(catalog.text("SELECT description FROM archGroupCopy WHERE id = " + std::to_string(copy)),
              "Automatically created primary copy for HubrixDR");
    // 16896 is 0x4200, so the mask looks at just these two bits and both must be set; other bits
    // of the copy's flags are left open.
    EXPECT_EQ(copyColumn(copy, "flags & 16896"), 0x4200);
    EXPECT_EQ(rule(copy, "fullCycles"), 60);
    EXPECT_EQ(rule(copy, "retentionDays"), 60);
    EXPECT_EQ(rule(copy, "weekStart"), 5);
    EXPECT_EQ(rule(copy, "monthStart"), 1);
    EXPECT_EQ(rule(copy, "yearStart"), 0);
    // The mask turns a stored -1 into 4294967295, so the row reads the same whether the column
    // holds it signed or as an unsigned 32-bit number. Each entry is days, a colon and the rule.
    EXPECT_EQ(catalog.text("SELECT group_concat(r, ' ') FROM (SELECT (retentionDays & 4294967295) || ':' || "
                           "retentionRule AS r FROM archAgingRuleExtended WHERE copyId = " + std::to_string(copy) +
                           " ORDER BY retentionRule)"),
              "180:4 4294967295:8");
    EXPECT_EQ(diskDataPaths(copy), 1);
    EXPECT_EQ(defaultCopy(dr), copy);
    // policyId gives -1 for an unknown name, so this one comparison checks that the library's
    // policy exists and that it got its id after HubrixDR.
    EXPECT_GT(policyId("Lib_(7)"), dr);
    EXPECT_TRUE(log.contains("Config Parameter \"MM_CONFIG_CREATE_DR_SP_FOR_NEW_LIBRARY\" does not exist in MMConfigs "
                             "table! Assume it is set to 1."));
}

// An unreadable drive pool does not fail the call while the ER copy is being created: the copy
// keeps its retention rules, gets no data path, and the status stays 0. The same pool 99 ends the
// call with 100 when an existing ER copy is waiting for a path, as a later case shows.
TEST_F(StoragePolicyCreationTest, ERCopyGoesWithoutDataPathWhenTheDrivePoolCannotBeRead) {
    EXPECT_EQ(create({.drOnly = true, .drivePoolId = 99}), 0);
    const long long copy = copyOf(policyId("HubrixDR"), "Primary");
    ASSERT_GT(copy, 0);
    EXPECT_EQ(dataPaths(copy), 0);
    EXPECT_EQ(extendedRules(copy), "180:4 -1:8");
    EXPECT_TRUE(log.contains("ER copy [" + std::to_string(copy) + "] is left without a data path on drive pool [99]"));
}

TEST_F(StoragePolicyCreationTest, SettingAtZeroCreatesNoERCopyButStillOffersTheLibraryToERCopiesWithoutPath) {
    // Type 2 marks the ER policy. Its copies start without any data path, which is what makes them
    // candidates for the new library.
    sql("INSERT INTO archGroup (id, name, type, defaultCopy) VALUES (20, 'DR', 2, 21)");
    sql("INSERT INTO archGroupCopy (id, archGroupId, name, isActive) VALUES (21, 20, 'Primary', 1), "
        "(22, 20, 'Tape', 1), (23, 20, 'Snap', 1)");
    // The snap copy is the counterexample: it lacks a data path just like 21 and 22 but must be
    // passed over.
    sql("UPDATE archGroupCopy SET isSnapCopy = 1 WHERE id = 23");
    sql("INSERT INTO APP_Application (clientId, appTypeId, dataArchGrpID) VALUES (3, 1000, 20)");
    noERWork();
    EXPECT_EQ(create({.drOnly = true, .mediaType = kTape, .recordingFormat = kTape}), 0);
    // Both copies must get exactly this row: the pool and spare group of the call, the media
    // agent's client as host, and drive compression because the media type is tape.
    const std::string path = "DrivePoolId = 7 AND HostClientId = 3 AND SpareGroupId = 4 AND IsHardwareCompressed = 1";
    EXPECT_EQ(dataPaths(21, path), 1);
    EXPECT_EQ(dataPaths(22, path), 1);
    EXPECT_EQ(dataPaths(23), 0);
    // The three copies inserted above are still the only ones, so the setting at 0 held back a new
    // copy while the data paths were added all the same.
    EXPECT_EQ(count("archGroupCopy WHERE archGroupId = 20"), 3);
    EXPECT_EQ(policyId("HubrixDR"), -1);
    EXPECT_TRUE(log.contains("Config Parameter \"MM_CONFIG_CREATE_DR_SP_FOR_NEW_LIBRARY\" is set to 0 in MMConfigs "
                             "table.Do not create DR storage policy or copy."));
}

TEST_F(StoragePolicyCreationTest, DrOnlyGivesADiskOnlyERPolicyASecondaryCopyOnTheNewLibrary) {
    erPolicyWithDiskCopy();
    EXPECT_EQ(create({.drOnly = true, .mediaType = kTape, .recordingFormat = kTape}), 0);
    // The new copy's name carries its creation time, so the expected name is built from the test's
    // clock in local time. %e pads a one-digit day with a space, so the third of a month gives two
    // spaces after the month's name.
    std::tm parts = amhx::retention::localParts(kNow);
    char when[64] = "";
    std::strftime(when, sizeof when, "%a %b %e %H:%M:%S %Y", &parts);
    const long long copy = copyOf(20, std::string("Secondary (") + when + ")");
    ASSERT_GT(copy, 0) << when;
    EXPECT_EQ(catalog.text("SELECT description FROM archGroupCopy WHERE id = " + std::to_string(copy)),
              "Automatically created secondary copy for HubrixDR");
    EXPECT_EQ(rule(copy, "fullCycles"), 30);
    EXPECT_EQ(rule(copy, "retentionDays"), 30);
    EXPECT_EQ(extendedRules(copy), "90:8 365:64");
    EXPECT_EQ(dataPaths(copy, "DrivePoolId = 7 AND HostClientId = 3 AND IsHardwareCompressed = 1"), 1);
    // drOnly stops before the library's own policy, and with ER policy 20 already there no
    // HubrixDR is made either.
    EXPECT_EQ(policyId("Lib_(7)"), -1);
    EXPECT_EQ(policyId("HubrixDR"), -1);
}

// Policy 2 is a policy like any other (only 0 and 1 stand for none), and the
// setting at 1 lets the work go on.
TEST_F(StoragePolicyCreationTest, ERPolicy2GetsItsSecondaryCopyWithTheSettingAtOne) {
    erPolicyWithDiskCopy(2);
    setting("MM_CONFIG_CREATE_DR_SP_FOR_NEW_LIBRARY", 1);
    EXPECT_EQ(create({.drOnly = true, .mediaType = kTape, .recordingFormat = kTape}), 0);
    // The two copies are the disk copy from the setup and the new secondary copy.
    EXPECT_EQ(count("archGroupCopy WHERE archGroupId = 2"), 2);
    // The setting is only mentioned in the log when it is missing or 0; at 1 the work goes on
    // without a message.
    EXPECT_FALSE(log.contains("MM_CONFIG_CREATE_DR_SP_FOR_NEW_LIBRARY"));
}

// A drive pool of type 3 is reached through its NDMP host; tape media types
// up to 20000 compress in the drive.
TEST_F(StoragePolicyCreationTest, NdmpDrivePoolDataPathRunsThroughItsHost) {
    const struct {
        int mediaType;
        const char* baseName;
        // The two media types sit on either side of the limit: 20000 still compresses in the
        // drive, 20001 does not. Each has its own base name, so that the second call makes a
        // policy of its own instead of meeting the first one.
        int compressed;
    } cases[] = {{20000, "A", 1}, {20001, "B", 0}};
    for (const auto& c : cases) {
        EXPECT_EQ(create({.mediaType = c.mediaType, .recordingFormat = kTape, .drivePoolId = 8, .baseName = c.baseName}),
                  0);
        const long long copy = copyOf(policyId(std::string(c.baseName) + "_(8)"), "Primary");
        EXPECT_EQ(dataPaths(copy, "DrivePoolId = 8 AND HostClientId = 6 AND IsHardwareCompressed = " +
                                      std::to_string(c.compressed)),
                  1)
            << c.mediaType;
        // 16897 is 0x4201, so besides the two bits that must be set this also demands that bit 0x1
        // is clear.
        EXPECT_EQ(copyColumn(copy, "flags & 16897"), 0x4200) << c.mediaType;
    }
}

TEST_F(StoragePolicyCreationTest, DrOnlyWithNothingToDoReturnsZero) {
    erPolicyWithDiskCopy();
    EXPECT_EQ(create({.drOnly = true}), 0);  // a disk library adds no secondary copy
    EXPECT_EQ(count("archGroupCopy WHERE archGroupId = 20"), 1);
    // The count covers the fixture's own policy and ER policy 20; a library policy or a HubrixDR
    // would make it 3.
    EXPECT_EQ(count("archGroup"), 2);
}

// Each case on a fresh catalogue without an ER policy: is "HubrixDR" made?
struct ExclusionCase {
    const char* what;
    int mediaType, drivePoolId, flags, usageKind;
    bool erPolicyMade;
    uint64_t libraryId = 5;
};
class ERExclusionTest : public EntryTest, public testing::WithParamInterface<ExclusionCase> {};

TEST_P(ERExclusionTest, ExcludedLibrariesTakeNoPartInTheDisasterRecoveryWork) {
    const ExclusionCase c = GetParam();
    // There is no WHERE clause, so every library gets the usage kind, including library 5 that
    // most cases name.
    sql("UPDATE MMLibrary SET UsageKind = " + std::to_string(c.usageKind));
    const int status =
        create({.flags = c.flags, .drOnly = true, .mediaType = c.mediaType, .drivePoolId = c.drivePoolId,
                .libraryId = c.libraryId});
    EXPECT_EQ(status, 0) << c.what;
    // The status is 0 whether or not the library is excluded, so only the presence of the policy
    // row tells the cases apart.
    EXPECT_EQ(count("archGroup WHERE name = 'HubrixDR'"), c.erPolicyMade ? 1 : 0) << c.what;
}

// Usage kind 4 keeps a library out, while flag 0x1 does so for disk only. In the last case the id
// is 4294967301, whose low 32 bits are 5. Cut to 32 bits it would find library 5 with usage kind 4
// and skip the work; taken whole it matches no library, so HubrixDR is made.
INSTANTIATE_TEST_SUITE_P(
    Libraries, ERExclusionTest,
    testing::Values(ExclusionCase{"disk library", kDisk, 7, 0, 0, true},
                    ExclusionCase{"disk library asked to stay out", kDisk, 7, 0x1, 0, false},
                    ExclusionCase{"flag 0x1 does not exclude tape", kTape, 7, 0x1, 0, true},
                    ExclusionCase{"NDMP drive pool", kTape, 8, 0, 0, false},
                    ExclusionCase{"library marked out of ER work", kDisk, 7, 0, 4, false},
                    ExclusionCase{"a library id too wide for its column names no library, never library 5", kDisk, 7,
                                  0, 4, true, (uint64_t{1} << 32) | 5}));

TEST_F(StoragePolicyCreationTest, FailuresBeforeAnyCreationEndTheCallWithTheirStatus) {
    struct Case {
        const char* what;
        std::function<void()> setup;
        Call call;
        int status;
        const char* logLine;
    };
    // The cases share one catalogue and run in this order. Policy 30 from the third case is still
    // there in the fourth, where it does no harm: ER policy 20 exists by then, so nothing tries to
    // create HubrixDR. Deleting the data paths leaves copy 21 in need of one, which makes the call
    // read pool 99.
    const Case cases[] = {
        {"unknown media agent", [] {}, {.mediaAgent = "nobody"}, 100,
         "Failed to get Client info for [nobody] due to err [100]"},
        {"ER listing fails", [] { zk::db::faults::injectNext(zk::db::faults::Point::Fetch, 1); }, {}, 2, ""},
        {"the ER policy's name is taken by another policy",
         [this] { sql("INSERT INTO archGroup (id, name, type) VALUES (30, 'HubrixDR', 1)"); }, {}, 7, ""},
        {"drive pool of the ER data paths missing",
         [this] {
             erPolicyWithDiskCopy();
             sql("DELETE FROM MMDataPath");
         },
         {.drivePoolId = 99}, 100, "Failed to find drive pool info drivePoolId [99] with error [100/"},
    };
    for (const Case& c : cases) {
        c.setup();
        log.clear();
        EXPECT_EQ(create(c.call), c.status) << c.what;
        // Copy 21 is the setup's own and exists only in the last case, so the two counts are 0 and
        // 0 before it and 1 and 1 in it; any copy made by the call would make them differ.
        EXPECT_EQ(count("archGroupCopy"), count("archGroupCopy WHERE id = 21")) << c.what;
        EXPECT_EQ(count("MMDataPath"), 0) << c.what;
        EXPECT_TRUE(log.contains(c.logLine)) << c.what;
    }
}

// The ER policy's copies without a data path cannot be listed (a catalogue
// whose copies lack a column): the call fails before any copy is made.
TEST_F(StoragePolicyCreationTest, CopiesWithoutDataPathThatCannotBeListedEndTheCall) {
    erPolicyWithDiskCopy();
    const long long copies = count("archGroupCopy");
    // Renaming the column keeps the rows countable while every statement that names isSnapCopy
    // fails, so the listing breaks and the check on the copies below still works.
    sql("ALTER TABLE archGroupCopy RENAME COLUMN isSnapCopy TO wasSnapCopy");
    EXPECT_EQ(create({.drOnly = true, .mediaType = kTape, .recordingFormat = kTape}), -1);
    EXPECT_EQ(count("archGroupCopy"), copies);
    EXPECT_TRUE(log.contains("Error retrieving Copy record: no such column: isSnapCopy"));
}

// A step of the ER work or of the library's own policy that the catalogue
// refuses ends the call with its status; each case runs in a transaction of
// its own, rolled back after. The last cases have ER policy 20 of a disk copy
// meet a tape library.
TEST_F(StoragePolicyCreationTest, ARefusedStepEndsTheCallWithItsStatus) {
    struct Case {
        const char* what;
        bool erPolicy;
        const char* refusal;  // a trigger's event, or the procedure that fails
        Call call;
        int status;
        const char* logLine;
    };
    // The ER policy decides which step meets the refusal first. Without one, the call inserts the
    // aging rule of the HubrixDR copy, so the trigger fires there. With ER policy 20 a disk
    // library adds no ER copy, and the first aging rule is that of the library's own policy; a
    // tape library gets as far as the secondary copy.
    const Case cases[] = {
        {"ER copy's retention rule", false, "BEFORE INSERT ON archAgingRule", {.drOnly = true}, 2, ""},
        {"ER copy's data path", false, "BEFORE INSERT ON MMDataPath", {.drOnly = true}, 2019, ""},
        {"library policy's retention rule", true, "BEFORE INSERT ON archAgingRule", {}, 2, ""},
        {"ER secondary copy's retention rule", true, "BEFORE INSERT ON archAgingRule",
         {.drOnly = true, .mediaType = kTape, .recordingFormat = kTape}, 2, ""},
        {"ER secondary copy's jobs to copy", true, "UpdateToBeCopiedJobs",
         {.drOnly = true, .mediaType = kTape, .recordingFormat = kTape}, 2001,
         "AuxCopyPruneManager::UpdateAuxCopyPrune failed with error code [2001] for Storage Policy [DR] with copy[Secondary ("},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // This is inserted outside the transaction and so survives the rollback; the look-up keeps
        // a later case from inserting policy 20 again.
        if (c.erPolicy && policyId("DR") < 0) erPolicyWithDiskCopy();
        // The refusal is in place before the transaction starts, so it is not part of what the
        // rollback undoes. 2001 is the status of the failing procedure, which the last case
        // expects back unchanged.
        const zk::test::RefusedStep refused(catalog, c.refusal, 2001);
        log.clear();
        const long long copies = count("archGroupCopy");
        DBtran tran;
        ASSERT_EQ(tran.startTran(), 0);
        Call call = c.call;
        call.tran = &tran;
        EXPECT_EQ(create(call), c.status);
        EXPECT_TRUE(log.contains(c.logLine));
        ASSERT_EQ(tran.rollbackTran(), 0);
        // The count was taken before the transaction began, so equality shows that a copy made
        // ahead of the refused step went away with the rollback.
        EXPECT_EQ(count("archGroupCopy"), copies);
    }
}

// The call itself succeeds, so there were rows to lose. A step that ran outside the caller's
// transaction would leave its row behind and show up in one of these counts.
TEST_F(StoragePolicyCreationTest, EveryStepRunsInTheCallersTransaction) {
    DBtran tran;
    ASSERT_EQ(tran.startTran(), 0);
    EXPECT_EQ(create({.tran = &tran}), 0);
    ASSERT_EQ(tran.rollbackTran(), 0);
    EXPECT_EQ(count("archGroup WHERE name = 'HubrixDR'"), 0);
    EXPECT_EQ(count("archGroupCopy"), 0);
    EXPECT_EQ(count("MMDataPath"), 0);
    EXPECT_EQ(count("archAgingRule"), 0);
}

TEST_F(StoragePolicyCreationTest, CreateArchGroupIsTheCallWithoutDedupStore) {
    noERWork();
    EXPECT_EQ(zkaCreateArchGroup(5, "Lib", 4, nullptr, 0, 7, kDisk, kDisk, "ma1", 0, false), 0);
    EXPECT_GT(copyOf(policyId("Lib_(7)"), "Primary"), 0);
    EXPECT_FALSE(log.contains("setDedupCopy"));
    EXPECT_EQ(zkaCreateArchGroup(5, "Lib", 4, nullptr, 0, 7, kDisk, kDisk, "nobody", 0, false), 100);
    // The flags and the ER-only switch are passed on.
    EXPECT_EQ(zkaCreateArchGroup(5, "Lib2", 4, nullptr, 0, 7, kDisk, kDisk, "ma1", 0x4, false), 0);
    // The prefix comes from flag 0x4; had the flag been dropped on the way, the policy would be
    // named Lib2_(7) and this look-up would give -1.
    EXPECT_GT(policyId("NonDedup_Lib2_(7)"), 0);
    EXPECT_EQ(zkaCreateArchGroup(5, "Lib3", 4, nullptr, 0, 7, kDisk, kDisk, "ma1", 0, true), 0);
    EXPECT_EQ(policyId("Lib3_(7)"), -1);
}

}  // namespace
}  // namespace entrytest
