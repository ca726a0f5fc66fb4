// zkaCreateStoragePolicy: the library's own policies, without ER work. Each
// pass leaves a policy whose primary copy has its retention rule and the
// library's data path; a global dedup pass is followed by a dependent policy
// tied to it.
#include <gtest/gtest.h>

#include <string>

#include "platform/db/DBFaults.h"
#include "tests/service/policycreation/entry/EntryTestKit.h"

namespace entrytest {
namespace {

class LibraryPassesTest : public EntryTest {
protected:
    void SetUp() override {
        EntryTest::SetUp();
        noERWork();
    }
    // The policy's primary copy, after checking that the promotion named it
    // and that it writes through the library's drive pool.
    long long primaryCopy(long long archGroupId) {
        const long long copy = copyOf(archGroupId, "Primary");
        EXPECT_GT(copy, 0) << archGroupId;
        EXPECT_EQ(defaultCopy(archGroupId), copy) << archGroupId;
        EXPECT_EQ(diskDataPaths(copy), 1) << archGroupId;
        return copy;
    }
};

// One pass of each kind. The copy creation keeps the dedup bits it is given
// except the request bit 0x40000, which it takes for itself. A dependent
// policy without an earlier global dedup pass is tied to policy 0, which the
// catalogue refuses with 1.
struct PassCase {
    int flags;
    std::string baseName, name;
    long long policyFlags, copyFlags, dedupeBits, cycles, days;
    int status;
};
class LibraryPassTest : public LibraryPassesTest, public testing::WithParamInterface<PassCase> {};

TEST_P(LibraryPassTest, PolicyAndCopyFollowThePassFlags) {
    const PassCase c = GetParam();
    EXPECT_EQ(create({.flags = c.flags, .baseName = c.baseName.c_str()}), c.status);
    const long long policy = policyId(c.name);
    ASSERT_GT(policy, 0) << c.name;
    const std::string row = " FROM archGroup WHERE id = " + std::to_string(policy);
    EXPECT_EQ(number("SELECT flags" + row), c.policyFlags);
    EXPECT_EQ(number("SELECT type" + row), 1);
    EXPECT_EQ(number("SELECT maxStreams" + row), 100);
    EXPECT_EQ(catalog.text("SELECT description" + row), "Automatically created Storage Policy");
    const long long copy = primaryCopy(policy);
    EXPECT_EQ(copyColumn(copy, "flags & 16905"), c.copyFlags);
    EXPECT_EQ(copyColumn(copy, "dedupeFlags & " + std::to_string(0x1E880001)), c.dedupeBits);
    EXPECT_EQ(rule(copy, "fullCycles"), c.cycles);
    EXPECT_EQ(rule(copy, "retentionDays"), c.days);
    EXPECT_EQ(count("archGroup"), 2);  // "Gold" and the new one
    EXPECT_EQ(log.contains("Failed to set GDSP Policy [0] for new copy [" + std::to_string(copy) + "] Err[0, 1]"),
              c.status == 1);
}

INSTANTIATE_TEST_SUITE_P(
    Flags, LibraryPassTest,
    testing::Values(PassCase{0, "Lib", "Lib_(7)", 0, 0x4200, 0, -1, -1, 0},
                    PassCase{0x4 | 0x10, "Lib", "NonDedup_Lib_(7)", 0x20024, 0x4200, 0x08880000, 2, 30, 1},
                    PassCase{0x10, "Lib", "SP_GDSP_Lib_(7)", 0x20024, 0x4200, 0x08880000, 2, 30, 1},
                    PassCase{0x20 | 0x40, "Pool A", "Pool A", 0x2020120, 0x4208, 0x16000000, -1, -1, 0},
                    PassCase{0x20, std::string(300, 'p'), std::string(254, 'p'), 0x2020120, 0x4208, 0x16000000, -1,
                             -1, 0}));

// A global dedup pass and the dependent pass after it. The dependent copy
// carries the dedup bits of both passes, and a storage pool's dependent copy
// keeps the pool's copy flag 0x8. -1: the storage-pool setting is missing.
struct TwoPassCase {
    const char* what;
    int flags, poolSetting;
    std::string firstName;
    long long firstPolicyFlags;
    bool dependentMade;
    long long dependentCopyFlags;
};
class GlobalDedupPassTest : public LibraryPassesTest, public testing::WithParamInterface<TwoPassCase> {};

TEST_P(GlobalDedupPassTest, DependentPolicyIsTiedToTheGlobalDedupPolicy) {
    const TwoPassCase c = GetParam();
    if (c.poolSetting >= 0) setting("MMS2_CONFIG_DONOT_CREATE_DEPENDENT_SP_FOR_STORAGE_POOL", c.poolSetting);
    EXPECT_EQ(create({.flags = c.flags}), 0) << c.what;
    const long long global = policyId(c.firstName);
    ASSERT_GT(global, 0) << c.what;
    EXPECT_EQ(number("SELECT flags FROM archGroup WHERE id = " + std::to_string(global)), c.firstPolicyFlags);
    const long long globalCopy = primaryCopy(global);
    EXPECT_EQ(rule(globalCopy, "fullCycles"), -1) << c.what;
    EXPECT_EQ(rule(globalCopy, "retentionDays"), -1) << c.what;
    EXPECT_EQ(count("archGroup"), c.dependentMade ? 3 : 2) << c.what;
    if (!c.dependentMade) return;
    const long long dependent = policyId("SP_GDSP_Lib_(7)");
    ASSERT_GT(dependent, global) << c.what;
    EXPECT_EQ(number("SELECT flags FROM archGroup WHERE id = " + std::to_string(dependent)), 0x20024) << c.what;
    const long long copy = primaryCopy(dependent);
    EXPECT_EQ(copyColumn(copy, "destMediaCopyId"), globalCopy) << c.what;
    EXPECT_EQ(rule(copy, "fullCycles"), 2) << c.what;
    EXPECT_EQ(rule(copy, "retentionDays"), 30) << c.what;
    EXPECT_EQ(copyColumn(copy, "flags & 16904"), c.dependentCopyFlags) << c.what;
    EXPECT_EQ(copyColumn(copy, "dedupeFlags & " + std::to_string(0x1E880000)), 0x1E880000) << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Flags, GlobalDedupPassTest,
    testing::Values(TwoPassCase{"global dedup", 0x8, -1, "GDSP_Lib_(7)", 0x20120, true, 0x4200},
                    TwoPassCase{"pool, setting 0", 0x20, 0, "Lib", 0x2020120, true, 0x4208},
                    TwoPassCase{"pool, setting 1", 0x20, 1, "Lib", 0x2020120, false, 0},
                    TwoPassCase{"pool, setting missing", 0x20, -1, "Lib", 0x2020120, false, 0}));

// configureDedup asks for the copy's dedup store only on a disk recording
// format: one store with one sub-store on the drive pool's media agent (3)
// under the call's store path; a global dedup call goes on to its dependent
// policy then.
struct DedupCase {
    const char* what;
    int flags, format;
    std::string name;
    long long policies, stores;
};
class DedupStoreTest : public LibraryPassesTest, public testing::WithParamInterface<DedupCase> {};

TEST_P(DedupStoreTest, DedupStoreIsAskedForOnlyForADiskRecordingFormat) {
    const DedupCase c = GetParam();
    EXPECT_EQ(create({.flags = c.flags, .mediaType = c.format, .recordingFormat = c.format, .configureDedup = true}),
              0)
        << c.what;
    const long long copy = copyOf(policyId(c.name), "Primary");
    ASSERT_GT(copy, 0) << c.what;
    EXPECT_EQ(count("archGroup"), c.policies) << c.what;
    EXPECT_EQ(count("IdxSIDBStore WHERE ClientId = 3 AND SubStoreCount = 1 AND SIDBStoreId = " +
                    std::to_string(copyColumn(copy, "SIDBStoreId"))),
              c.stores)
        << c.what;
    EXPECT_EQ(count("IdxSIDBSubStore S JOIN IdxAccessPath P ON P.IdxAccessPathId = S.IdxAccessPathId"
                    " WHERE S.ClientId = 3 AND P.Path = '/ddb'"),
              c.stores)
        << c.what;
    EXPECT_FALSE(log.contains("Failed to set dedup copy for new copy")) << c.what;
}

INSTANTIATE_TEST_SUITE_P(Formats, DedupStoreTest,
                         testing::Values(DedupCase{"disk", 0, kDisk, "Lib_(7)", 2, 1},
                                         DedupCase{"global dedup", 0x8, kDisk, "GDSP_Lib_(7)", 3, 1},
                                         DedupCase{"tape", 0, kTape, "Lib_(7)", 2, 0}));

TEST_F(LibraryPassesTest, MediaAgentSubclientTakesTheLastPolicyCreated) {
    EXPECT_EQ(create({.flags = 0x2 | 0x8}), 0);  // no default subclient of type 106: nothing to do
    sql("INSERT INTO APP_Application (id, clientId, appTypeId, subclientName, dataArchGrpID, logArchGrpID) "
        "VALUES (101, 3, 106, 'default', 0, 0)");
    EXPECT_EQ(create({.flags = 0x8, .baseName = "Lib2"}), 0);
    EXPECT_EQ(count("APP_Application WHERE dataArchGrpID = 0 AND logArchGrpID = 0"), 1);  // flag 0x2 unset
    EXPECT_EQ(create({.flags = 0x2 | 0x8, .baseName = "Lib3"}), 0);
    const long long dependent = policyId("SP_GDSP_Lib3_(7)");
    ASSERT_GT(dependent, 0);
    EXPECT_EQ(count("APP_Application WHERE id = 101 AND dataArchGrpID = " + std::to_string(dependent) +
                    " AND logArchGrpID = " + std::to_string(dependent)),
              1);
}

// The pass's own read of the drive pool fails after the ER copy's read went
// through: the call ends with the read's status before any dedup store could
// be configured on the media agent of another read, and a global dedup call
// makes no dependent policy.
using DrivePoolReadTest = EntryTest;

TEST_F(DrivePoolReadTest, FailedReadOfThePassEndsTheCallWithItsStatus) {
    zk::db::faults::injectAfter(zk::db::faults::Point::Call, 1, 100, "MMS2GetDrivePoolInfo");
    EXPECT_EQ(create({.configureDedup = true}), 100);
    EXPECT_EQ(diskDataPaths(copyOf(policyId("HubrixDR"), "Primary")), 1);
    const long long policy = policyId("Lib_(7)");
    const long long copy = copyOf(policy, "Primary");
    EXPECT_EQ(defaultCopy(policy), copy);
    EXPECT_EQ(dataPaths(copy), 0);
    EXPECT_TRUE(log.contains("Failed to find drive pool info drivePoolId [7] with error [100/"));
    EXPECT_FALSE(log.contains("Submitting DDB configuration request"));

    log.clear();
    EXPECT_EQ(create({.flags = 0x8, .drivePoolId = 99}), 100);  // no such pool
    EXPECT_EQ(dataPaths(copyOf(policyId("GDSP_Lib_(99)"), "Primary")), 0);
    EXPECT_EQ(policyId("SP_GDSP_Lib_(99)"), -1);
    EXPECT_TRUE(log.contains("Failed to find drive pool info drivePoolId [99] with error [100/"));
}

}  // namespace
}  // namespace entrytest
