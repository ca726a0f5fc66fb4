/*
 * Runs the lookup procedures and one multi-row lookup against a seeded catalogue and compares the
 * rows they return. The fixture loads a small storage policy before a test starts; the test then
 * adds the rows that make its case hard, such as ties, unknown ids or near misses, sets the inputs
 * on a family object and reads the answer from that same object. A status of 0 means a row was
 * read and 100 that there was none. Some procedures report a failed lookup inside a row instead,
 * so their tests expect 0 and check a code column. The ids in the seed are shared by the tests, so
 * added rows must not reuse them.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Db/Cursor/MMS2GetMediaAgentInfo.h"
#include "Db/Proc/ArchCheckCloudRecallRequired.h"
#include "Db/Proc/ArchGroupGetInfoForClientGroup.h"
#include "Db/Proc/ArchIsChangeDataPathToNASLibraryAllowed.h"
#include "Db/Proc/GetCopyForRegularOrBCDIndexMA.h"
#include "Db/Proc/MMS2GetDrivePoolInfo.h"
#include "Db/Proc/MMS2GetMediaGroupInfo.h"
#include "Db/Proc/MMS2getCopyFailOverConfig.h"
#include "Db/Proc/archNumStreamsOfBkpJob.h"
#include "Db/Proc/archPipePairRoundRobin.h"
#include "Db/Proc/archRestoreMediaAgentForSnap.h"
#include "tests/support/RecordText.h"
#include "tests/support/TestCatalog.h"

namespace {

// Policy 10 with primary copy 100 (media agent 5) and secondary copy 101, whose
// default data path runs through media agent 8, drive pool 50, master pool 40
// of library 30, with spare group 60; media group 90 serves stream 1 of 101.
constexpr const char* kStoragePolicy = R"SQL(
INSERT INTO archGroup (id, defaultCopy) VALUES (10, 100);
INSERT INTO archGroupCopy (id, archGroupId, copy, SIDBStoreId) VALUES (100, 10, 1, 0), (101, 10, 2, 77);
INSERT INTO APP_Client (id, name, net_hostname, releaseId) VALUES
  (5, 'ma5', 'ma5.net', 0), (8, 'ma8', 'ma8.net', 11), (9, 'cs9', 'cs9.net', 0);
INSERT INTO MMHost (ClientId, Attribute) VALUES (5, 0), (8, 4);
INSERT INTO MMDataPath (DataPathId, CopyId, HostClientId, DrivePoolId, Flag, Priority, SpareGroupId) VALUES
  (1, 101, 5, 51, 0, 0, 0), (3, 100, 5, 51, 1, 0, 0);
INSERT INTO MMDataPath (DataPathId, CopyId, HostClientId, DrivePoolId, Flag, Priority, SpareGroupId,
  IsHardwareCompressed, UseHardwareEncryption, ChunkSizeMB, FlushBlockSizeKB) VALUES (2, 101, 8, 50, 1, 3, 60, 1, 1, 4096, 256);
INSERT INTO MMDrivePool (DrivePoolId, DrivePoolName, DrivePoolType, MasterPoolId, ClientId) VALUES
  (50, 'dp50', 10001, 40, 8), (51, 'dp51', 10001, 41, 5);
INSERT INTO MMMasterPool (MasterPoolId, MasterPoolName, LibraryId) VALUES (40, 'mp40', 30), (41, 'mp41', 31);
INSERT INTO MMLibrary (LibraryId, AliasName, LibraryTypeId) VALUES (30, 'lib30', 3);
INSERT INTO MMSpareGroup (SpareGroupId, SpareGroupName, DesiredMediaTypeId) VALUES (60, 'sg60', 12);
INSERT INTO MMMountPath (MountPathId, MasterPoolId, MountPathTypeId, IsArchiveStorageClass) VALUES (1, 40, 7, 1), (2, 41, 7, 0);
INSERT INTO IdxCache (IdxCacheId, IdxCacheType, IdxCacheName, CatalogServerClientId) VALUES (70, 1, 'cache70', 9);
INSERT INTO IdxAccessPath (IdxAccessPathId, ClientId, IdxCacheId, flags) VALUES (1, 8, 70, 33);
INSERT INTO archStream (archGroupId, archGroupCopyId, stream, mediaGroupId) VALUES (10, 101, 1, 90);
INSERT INTO MMMediaGroup (MediaGroupId, DrivePoolId) VALUES (90, 50), (91, 51);
)SQL";

// Gives the tests the seeded policy on top of the catalogue from CatalogTest. Tests change rows
// freely, so they count on starting from the seed alone and not from what another test left.
class LookupBodies : public zk::test::CatalogTest {
protected:
    // A fatal failure in SetUp makes GoogleTest skip the test body, so a seed that no longer fits
    // the schema is reported once here and not as a string of wrong rows. The base SetUp is not
    // called, so the catalog must be usable before this runs.
    void SetUp() override { ASSERT_EQ(catalog.exec(kStoragePolicy), 0); }
};

// Shortcut for lookups of which one row is wanted. The status goes back to the caller, and the row
// stays in the family object, which the caller must keep alive while reading getDataPtr.
template <class Family, class... Inputs>
int readOne(Family& family, Inputs... inputs) {
    // The inputs are passed on in the order given, so a call must list them as the setValues of
    // that family does; two ints swapped would compile without complaint.
    family.setValues(inputs...);
    // Further rows are not looked at. A test about order or row count has to open the cursor and
    // fetch by itself.
    return getOneRow(&family, false, -1, 0);
}

}  // namespace

// Beside the seed's data paths of copy 101: 7 and 8 of equal priority through
// a client and a drive pool the catalogue does not know, and a mount path of
// a master pool no data path reaches.
TEST_F(LookupBodies, CopyFailOverConfigListsTheDefaultDataPathFirst) {
    // Data path 8 is inserted before 7, so rows returned in insertion order would fail the check
    // that equal priorities go by id.
    ASSERT_EQ(catalog.exec("INSERT INTO MMDataPath (DataPathId, CopyId, HostClientId, DrivePoolId, Flag, Priority,"
                           " SpareGroupId) VALUES (8, 101, 6, 59, 0, 9, 0), (7, 101, 6, 59, 0, 9, 0);"
                           "INSERT INTO MMMountPath (MountPathId, MasterPoolId, MountPathTypeId, IsArchiveStorageClass)"
                           " VALUES (4, 42, 2, 0)"),
              0);
    // This lookup can return several rows, so the test drives it as a cursor: inputs first, then
    // open, then fetch until 100, then close.
    MMS2getCopyFailOverConfig config(nullptr);
    // The last input picks the copy: 1 takes copy 101 itself, while 0, used in a later test, goes
    // to the default copy of its policy.
    config.setValues(0, 101, 0, 1, 1);
    ASSERT_EQ(config.openCursor(), 0);
    ASSERT_EQ(config.fetchCursor(true), 0);
    // The reference is used only up to the next fetch; later rows are reached through a new
    // getDataPtr call, as a fetch replaces the current row.
    const MMS2getCopyFailOverConfig_t& r = *config.getDataPtr();
    // Path 2 has priority 3 and path 1 has 0, so priority alone would put path 1 first. The
    // default flag outranks it.
    EXPECT_EQ(r.o_DataPathId, 2);
    EXPECT_EQ(r.o_MAId, 8);
    EXPECT_STREQ(r.o_MAName, "ma8");
    EXPECT_EQ(r.o_MAReleaseId, 11);
    EXPECT_STREQ(r.o_hostName, "ma8.net");
    // The library is reached in steps: path 2 names drive pool 50, that names master pool 40, and
    // that names library 30. The mount path type 7 hangs on the same master pool.
    EXPECT_EQ(r.o_libId, 30);
    EXPECT_STREQ(r.o_libName, "lib30");
    EXPECT_EQ(r.o_libType, 3);
    EXPECT_EQ(r.o_masterPoolId, 40);
    EXPECT_STREQ(r.o_masterPoolName, "mp40");
    EXPECT_EQ(r.o_drivePoolId, 50);
    EXPECT_EQ(r.o_drivePoolTypeId, 10001);
    EXPECT_EQ(r.o_mountPathTypeId, 7);
    EXPECT_STREQ(r.o_drivePoolName, "dp50");
    EXPECT_EQ(r.o_spareGroupId, 60);
    EXPECT_STREQ(r.o_spareGroupName, "sg60");
    // The cache comes by way of the media agent, not the data path: client 8 has access path 1,
    // which leads to cache 70.
    EXPECT_EQ(r.o_IdxCacheId, 70);
    EXPECT_STREQ(r.o_IdxCacheName, "cache70");
    EXPECT_EQ(r.o_ChunkSizeMB, 4096);
    EXPECT_EQ(r.o_FlushBlockSizeKB, 256);
    EXPECT_EQ(r.o_HWCompression, 1);
    EXPECT_EQ(r.o_HWEncryption, 1);
    EXPECT_EQ(r.o_priority, 3);
    EXPECT_EQ(r.o_NoOfClientSubSelects, 0);
    EXPECT_EQ(r.o_hasNoData, 0);
    EXPECT_EQ(r.o_DeviceTypeId, 0);
    // Path 1 leads through pool 51 and master pool 41 to library 31, which has no row in
    // MMLibrary. The data path must still be listed, and its library id reads 0, not 31.
    ASSERT_EQ(config.fetchCursor(true), 0);
    EXPECT_EQ(config.getDataPtr()->o_DataPathId, 1);
    EXPECT_STREQ(config.getDataPtr()->o_libName, "");  // a pool without library reads as empty
    EXPECT_EQ(config.getDataPtr()->o_libId, 0);
    EXPECT_EQ(config.getDataPtr()->o_libType, 0);
    EXPECT_EQ(config.getDataPtr()->o_IdxCacheId, 0);  // its media agent has no index cache
    // Client 6 and drive pool 59 have no rows, yet both paths must appear: a lookup that dropped
    // paths with missing partners would end two rows early.
    for (const int path : {7, 8}) {  // equal priorities: by id
        ASSERT_EQ(config.fetchCursor(true), 0);
        const MMS2getCopyFailOverConfig_t& unknown = *config.getDataPtr();
        EXPECT_EQ(unknown.o_DataPathId, path);
        // Collecting the numbers in a vector lets one comparison cover them and print them
        // together. The expected side takes its length from this one, so a column can be added
        // here alone.
        const std::vector<int> read{unknown.o_MAReleaseId, unknown.o_libId, unknown.o_libType,
                                    unknown.o_masterPoolId, unknown.o_drivePoolTypeId, unknown.o_mountPathTypeId,
                                    unknown.o_IdxCacheId};
        EXPECT_EQ(read, std::vector<int>(read.size(), 0)) << "what an unknown client or pool leaves";
    }
    // Four paths, four rows. The extra mount path on master pool 42 must not add a fifth.
    EXPECT_EQ(config.fetchCursor(true), 100);
    config.closeCursor();
}

// Beside the seed's: a third data path of copy 101 (id 4, priority 0, ahead
// of data path 1 now at priority 5), a second index cache path of media agent
// 8 and a second mount path type on master pool 40.
TEST_F(LookupBodies, CopyFailOverConfigOrdersByPriorityAndTakesTheFirstCacheAndLowestMountPathType) {
    // Without the priorities, id order would put path 1 before path 4. With 5 against 0 the order
    // has to be 4, then 1. The second cache and the second mount path type give a join the chance
    // to double the row of path 2.
    ASSERT_EQ(catalog.exec("INSERT INTO MMDataPath (DataPathId, CopyId, HostClientId, DrivePoolId, Flag, Priority,"
                           " SpareGroupId) VALUES (4, 101, 5, 51, 0, 0, 0);"
                           "UPDATE MMDataPath SET Priority = 5 WHERE DataPathId = 1;"
                           "INSERT INTO IdxCache (IdxCacheId, IdxCacheType, IdxCacheName, CatalogServerClientId) VALUES"
                           " (71, 1, 'cache71', 9);"
                           "INSERT INTO IdxAccessPath (IdxAccessPathId, ClientId, IdxCacheId, flags) VALUES (2, 8, 71, 0);"
                           "INSERT INTO MMMountPath (MountPathId, MasterPoolId, MountPathTypeId, IsArchiveStorageClass)"
                           " VALUES (3, 40, 9, 0)"),
              0);
    MMS2getCopyFailOverConfig config(nullptr);
    config.setValues(0, 101, 0, 1, 1);
    ASSERT_EQ(config.openCursor(), 0);
    std::vector<int> paths;
    // The loop ends on an error as well as on 100. Either way the list of ids compared at the end
    // would be too short, so an early stop does not pass unnoticed.
    while (config.fetchCursor(true) == 0) {
        const MMS2getCopyFailOverConfig_t& r = *config.getDataPtr();
        paths.push_back(r.o_DataPathId);
        // Only path 2 runs through media agent 8 and master pool 40, where there are now two
        // candidates: caches 70 and 71, and mount path types 7 and 9.
        if (r.o_DataPathId == 2) {
            EXPECT_STREQ(r.o_IdxCacheName, "cache70");
            EXPECT_EQ(r.o_mountPathTypeId, 7);
        }
    }
    config.closeCursor();
    // Compares order and row count at once: had the second cache doubled a row, the list would
    // read 2, 2, 4, 1.
    EXPECT_EQ(paths, (std::vector<int>{2, 4, 1}));
}

TEST_F(LookupBodies, CopyFailOverConfigOfThePolicysDefaultCopyAndOfAnUnknownCopy) {
    MMS2getCopyFailOverConfig primary(nullptr);
    // Copy 101 is asked for, but with a last input of 0 the lookup goes from it to policy 10,
    // whose defaultCopy is 100, and so to data path 3 on media agent 5.
    ASSERT_EQ(readOne(primary, 0, 101, 0, 1, 0), 0);
    EXPECT_EQ(primary.getDataPtr()->o_DataPathId, 3);
    EXPECT_EQ(primary.getDataPtr()->o_MAId, 5);
    // Policy 20's default copy is 201: its data path 9, whatever policy 10's copies say.
    ASSERT_EQ(catalog.exec("INSERT INTO archGroup (id, defaultCopy) VALUES (20, 201);"
                           "INSERT INTO archGroupCopy (id, archGroupId, copy) VALUES (200, 20, 1), (201, 20, 2);"
                           "INSERT INTO MMDataPath (DataPathId, CopyId, HostClientId, DrivePoolId, Flag, Priority,"
                           " SpareGroupId) VALUES (9, 201, 8, 50, 1, 0, 0)"),
              0);
    // In policy 10 the default copy also has copy number 1, so that case cannot tell the two
    // apart. Here the default is 201, with copy number 2, and a lookup going by number would take
    // 200, which has no data path.
    MMS2getCopyFailOverConfig otherPolicy(nullptr);
    ASSERT_EQ(readOne(otherPolicy, 0, 200, 0, 1, 0), 0);
    EXPECT_EQ(otherPolicy.getDataPtr()->o_DataPathId, 9);

    MMS2getCopyFailOverConfig unknown(nullptr);
    // No copy 555 means no row at all, not a row of zeros.
    EXPECT_EQ(readOne(unknown, 0, 555, 0, 1, 1), 100);
}

// Shows that the turn is kept in the catalogue and that a pair matches in either direction: the
// request is for clients 5 and 8, pair 1 runs from 8 to 5 and pair 2 from 5 to 8.
TEST_F(LookupBodies, PipePairRoundRobinTakesThePairsInTurnForJobsOnly) {
    ASSERT_EQ(catalog.exec("INSERT INTO archPipeline (id, srcClientId, srcInterface, destClientId, destInterface, isActive) "
                           "VALUES (1, 8, 'a8', 5, 'a5', 1), (2, 5, 'b5', 8, 'b8', 1), (3, 5, 'c5', 8, 'c8', 0),"
                           " (0, 9, 'z9', 8, 'z8', 1)"),
              0);
    // One call and the pair it must yield. Job id 0 stands for a look that takes no turn.
    struct Step {
        int jobId;
        int srcClientId;
        const char* srcInterface;
    };
    // A look without job takes the pair used least, as a job would: after the
    // last job pair 2 has been used once less. Pair 0 joins another client to 8.
    const Step steps[] = {{0, 8, "a8"}, {0, 8, "a8"}, {77, 8, "a8"}, {77, 5, "b5"},
                          {0, 8, "a8"}, {77, 8, "a8"}, {0, 5, "b5"}};
    // Counts of pairs 1 and 2, starting level: two looks leave them so, and the tie goes to the
    // lower id. The jobs make them 1:0, then 1:1; the look sees a tie and gives pair 1; the next
    // job makes it 2:1, so the last look gives pair 2. The object is new in each round, so nothing
    // can be remembered in it.
    for (const Step& s : steps) {
        ArchPipePairRoundRobin pair(nullptr);
        ASSERT_EQ(readOne(pair, 5, 8, s.jobId, 2, 0), 0);
        EXPECT_EQ(pair.getDataPtr()->srcClientId, s.srcClientId);
        EXPECT_STREQ(pair.getDataPtr()->srcInterface, s.srcInterface);
    }
    EXPECT_EQ(catalog.scalar("SELECT useCount_h FROM archPipeline WHERE id = 3"), 0);  // inactive: never taken

    // A use count at the largest int starts over.
    ASSERT_EQ(catalog.exec("UPDATE archPipeline SET useCount_h = 2147483647 WHERE id IN (1, 2)"), 0);
    // Both counts are at the limit, so the tie falls to pair 1 again, and its count must go to 0
    // instead of overflowing.
    ArchPipePairRoundRobin last(nullptr);
    ASSERT_EQ(readOne(last, 5, 8, 77, 2, 0), 0);
    EXPECT_EQ(catalog.scalar("SELECT useCount_h FROM archPipeline WHERE id = 1"), 0);

    ArchPipePairRoundRobin none(nullptr);
    // Pair 0 joins 9 with 8 and others join 5 with 8, but none joins 5 with 9. One matching end is
    // not enough.
    EXPECT_EQ(readOne(none, 5, 9, 77, 2, 0), 100);
}

TEST_F(LookupBodies, MediaGroupInfoByStreamOrByGroupGivesOneRowOfTheSameShape) {
    // The first two inputs name a copy and stream, the third a media group. Stream 1 of copy 101
    // leads to group 90, the same group that the second call names outright.
    MMS2GetMediaGroupInfo byStream(nullptr);
    ASSERT_EQ(readOne(byStream, 101, 1, 0), 0);
    MMS2GetMediaGroupInfo byGroup(nullptr);
    ASSERT_EQ(readOne(byGroup, 0, 0, 90), 0);
    // Both objects outlive the loop, so the two row pointers stay valid. Running the same checks
    // on both proves that the way in makes no difference to the answer.
    for (const MMS2GetMediaGroupInfo_t* r : {byStream.getDataPtr(), byGroup.getDataPtr()}) {
        EXPECT_EQ(r->mediaGroupId, 90);
        EXPECT_EQ(r->drivePoolId, 50);
        EXPECT_EQ(r->drivePoolType, 10001);
        EXPECT_EQ(r->spareGroupId, 60);
        // The spare group and its media type 12 come from data path 2, the default path of copy
        // 101 on pool 50, and not from the media group row.
        EXPECT_STREQ(r->spareGroupName, "sg60");
        EXPECT_EQ(r->hardwareCompressed, 1);
        EXPECT_EQ(r->desiredMediaTypeId, 12);
        EXPECT_EQ(r->mediaAgentId, 8);
        EXPECT_STREQ(r->mediaAgentName, "ma8");
        EXPECT_EQ(r->hostAttribute, 4);
        EXPECT_EQ(r->libraryId, 30);
        EXPECT_STREQ(r->libraryName, "lib30");
    }
    MMS2GetMediaGroupInfo unknown(nullptr);
    // Copy 101 exists but has no stream 9, and without a stream there is no group to describe.
    EXPECT_EQ(readOne(unknown, 101, 9, 0), 100);

    // Group 1 on a drive pool the catalogue does not know, of no copy.
    ASSERT_EQ(catalog.exec("INSERT INTO MMMediaGroup (MediaGroupId, DrivePoolId) VALUES (1, 59)"), 0);
    // The group row is enough for an answer: the pool id 59 is passed through as stored, while
    // what would come from the pool, its host or its library reads 0.
    MMS2GetMediaGroupInfo bare(nullptr);
    ASSERT_EQ(readOne(bare, 0, 0, 1), 0);
    const MMS2GetMediaGroupInfo_t& r = *bare.getDataPtr();
    EXPECT_EQ(r.mediaGroupId, 1);
    EXPECT_EQ(r.drivePoolId, 59);
    const std::vector<int> read{r.drivePoolType,      r.spareGroupId,      r.hardwareCompressed,
                                r.desiredMediaTypeId, r.recordingFormatId, r.mediaAgentId,
                                r.hostAttribute,      r.libraryId};
    EXPECT_EQ(read, std::vector<int>(read.size(), 0));
}

// Group 92 on drive pool 50 serves copies 102 and 103; copy 102's data paths are
// one on another pool (4, default) and two on pool 50, its default one (6) after
// the other (5); copy 103's are two on pool 50, neither default (8 before 7);
// copy 101's default path 2 is on pool 50 too.
TEST_F(LookupBodies, MediaGroupInfoTakesItsCopysDefaultDataPathOnTheGroupsPool) {
    ASSERT_EQ(catalog.exec("INSERT INTO archStream (archGroupId, archGroupCopyId, stream, mediaGroupId) VALUES "
                           "(10, 103, 1, 92), (10, 102, 1, 92);"
                           "INSERT INTO MMMediaGroup (MediaGroupId, DrivePoolId) VALUES (92, 50);"
                           "INSERT INTO MMDataPath (DataPathId, CopyId, HostClientId, DrivePoolId, Flag, Priority, "
                           "SpareGroupId) VALUES (4, 102, 5, 51, 1, 0, 64), (5, 102, 8, 50, 0, 0, 65), "
                           "(6, 102, 8, 50, 1, 0, 66), (8, 103, 8, 50, 0, 0, 68), (7, 103, 5, 50, 0, 0, 67)"),
              0);
    // The data paths added above have spare group ids equal to their own id plus 60, so the
    // expected spare group tells which path was chosen: 66 means path 6.
    struct Case {
        int copyId, stream, mediaGroupId;
        int expectedGroup, expectedSpareGroup;
    };
    // Traced for the first case: stream 1 of copy 102 gives group 92 on pool 50. Path 4 is default
    // but on pool 51, so it is passed by; of 5 and 6 on pool 50 the default one wins, giving 66.
    // In the third case group 91 has no stream, hence no copy and no path, and the spare group is
    // 0 although copy 102 was named.
    const Case cases[] = {
        {102, 1, 0, 92, 66},   // by stream
        {0, 0, 92, 92, 66},    // by group: the lowest copy that writes through it
        {102, 1, 91, 91, 0},   // a group given is taken alone
        {103, 1, 0, 92, 67},   // no default path on the pool: the lowest id
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mediaGroupId);
        MMS2GetMediaGroupInfo info(nullptr);
        ASSERT_EQ(readOne(info, c.copyId, c.stream, c.mediaGroupId), 0);
        EXPECT_EQ(info.getDataPtr()->mediaGroupId, c.expectedGroup);
        EXPECT_EQ(info.getDataPtr()->spareGroupId, c.expectedSpareGroup);
    }
}

// This procedure answers with a row even when the lookup fails, so the status from readOne stays 0
// and the outcome is in o_retCode.
TEST_F(LookupBodies, IndexMediaAgentCopyAnswersWithItsStatusCodes) {
    ASSERT_EQ(catalog.exec("INSERT INTO APP_Application (id, clientId, dataArchGrpID) VALUES (200, 3, 10), (201, 3, 1)"), 0);
    // Policy 1 is the placeholder policy, no existing one; subclient 202's policy is gone.
    // Two copies of policy 10 share precedence 3: the lower id is taken. Policy 2
    // (subclient 203's) has copies of precedence 1 and 5, which policy 10 lacks.
    ASSERT_EQ(catalog.exec("INSERT INTO archGroup (id, defaultCopy) VALUES (1, 0), (2, 204);"
                           "INSERT INTO APP_Application (id, clientId, dataArchGrpID) VALUES (202, 3, 11), (203, 3, 2);"
                           "INSERT INTO archGroupCopy (id, archGroupId, copy) VALUES (103, 10, 3), (102, 10, 3),"
                           " (204, 2, 1), (205, 2, 5)"),
              0);
    // A subclient and a precedence, followed by the expected row.
    struct Case {
        int appId, precedence, retCode, archGroupId, copyId, clientId;
    };
    // Code 0 comes with policy, copy and client. Code 56 means the policy was found but has no
    // copy of that precedence, so policy 10 and client 3 are still filled and only the copy is 0.
    // Code 3 means no usable policy, and the whole row is 0, the client included, as for subclient
    // 201, whose client is 3.
    const Case cases[] = {
        {200, 2, 0, 10, 101, 3}, {200, 1, 0, 10, 100, 3}, {200, 5, 56, 10, 0, 3}, {201, 1, 3, 0, 0, 0}, {999, 1, 3, 0, 0, 0},
        {202, 1, 3, 0, 0, 0}, {200, 3, 0, 10, 102, 3}, {203, 1, 0, 2, 204, 3},
    };
    for (const Case& c : cases) {
        GetCopyForRegularOrBCDIndexMA lookup(nullptr);
        ASSERT_EQ(readOne(lookup, c.appId, c.precedence), 0);
        const GetCopyForRegularOrBCDIndexMA_t& r = *lookup.getDataPtr();
        EXPECT_EQ(r.o_retCode, c.retCode) << c.appId << "/" << c.precedence;
        EXPECT_EQ(r.o_archGrpId, c.archGroupId);
        EXPECT_EQ(r.o_copyId, c.copyId);
        EXPECT_EQ(r.o_clientId, c.clientId);
    }
}

// Checks which media agent is chosen and, separately, the state reported for it: a switched-off or
// offline agent is still returned by id and host name, with a code beside it.
TEST_F(LookupBodies, SnapRestoreMediaAgentPrefersAMediaAgentDestinationAndReportsItsState) {
    struct Case {
        const char* what;
        const char* setUp;
        int copyId, destClientId, errorCode, maClientId;
        const char* host;
    };
    // The order of the cases matters, since their SQL adds up. The offline case first sets
    // MMHostEnabled back to 1, or the switched-off state would still hold. In the case after it
    // media agent 5 is still offline, which is why 357 is expected again: path 3 wins by its lower
    // id, and the state of the agent plays no part in the choice.
    const Case cases[] = {
        {"destination is a media agent", "", 101, 8, 0, 8, "ma8.net"},
        {"the default of the copy's two data paths", "", 101, 42, 0, 8, "ma8.net"},
        {"media agent of the copy's default data path", "", 100, 42, 0, 5, "ma5.net"},
        {"that media agent switched off", "UPDATE MMHost SET MMHostEnabled = 0 WHERE ClientId = 5", 100, 42, 383, 5,
         "ma5.net"},
        {"that media agent offline", "UPDATE MMHost SET MMHostEnabled = 1, OfflineReason = 4 WHERE ClientId = 5", 100,
         42, 357, 5, "ma5.net"},
        {"two default data paths: the lower id's media agent",
         "INSERT INTO MMDataPath (DataPathId, CopyId, HostClientId, DrivePoolId, Flag) VALUES (4, 100, 8, 50, 1)", 100,
         42, 357, 5, "ma5.net"},
        {"no media agent at all", "", 555, 42, 1, 0, ""},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(catalog.exec(c.setUp), 0);
        ArchRestoreMediaAgentForSnap choice(nullptr);
        // Client 42 has no row in MMHost, so as a destination it cannot be used and the choice
        // falls back on the data paths of the copy. Even copy 555, without any path, yields a row.
        ASSERT_EQ(readOne(choice, 1, 2, 3, 2, c.copyId, c.destClientId), 0) << c.what;
        EXPECT_EQ(choice.getDataPtr()->o_errorCode, c.errorCode) << c.what;
        EXPECT_EQ(choice.getDataPtr()->o_MAClientId, c.maClientId) << c.what;
        EXPECT_STREQ(choice.getDataPtr()->o_MAHostName, c.host) << c.what;
    }
}

TEST_F(LookupBodies, OneAnswerProceduresAndTheirMissingRows) {
    // Job 77 of deployment 1 and job 78 of deployment 3, and client group 5's
    // association with the same policy group, come first and must be passed by.
    ASSERT_EQ(catalog.exec("INSERT INTO JMBkpJobInfo (jobId, quadrelId, numStreams) VALUES (77, 1, 9), (77, 2, 4),"
                           " (78, 3, 5);"
                           "INSERT INTO archGroupClientGroupAssoc (clientGroupId, storagePolicyGroupId, archGroupId,"
                           " archGroupCopyId, attributes) VALUES (5, 3, 20, 200, 0), (6, 3, 10, 100, 7)"),
              0);
    // Job 77 exists twice, and only the pair of job id and quadrelId tells the rows apart: 9
    // streams under 1, 4 under 2.
    ArchNumStreamsOfBkpJob streams(nullptr);
    ASSERT_EQ(readOne(streams, 77, 2), 0);
    EXPECT_EQ(streams.getDataPtr()->o_numStreams, 4);
    ArchNumStreamsOfBkpJob noJob(nullptr);
    // Job 78 exists under quadrelId 3 only, so asking for it under 2 must find nothing.
    EXPECT_EQ(readOne(noJob, 78, 2), 100);

    // The two copies differ in SIDBStoreId: copy 100 has 0 and is allowed the change, copy 101 has
    // 77 and is not. An unknown copy gives no row rather than a refusal.
    ArchIsChangeDataPathToNASLibraryAllowed plain(nullptr), dedup(nullptr), unknown(nullptr);
    ASSERT_EQ(readOne(plain, 100), 0);
    EXPECT_EQ(plain.getDataPtr()->o_allowChangeDataPathToNASLibrary, 1);
    ASSERT_EQ(readOne(dedup, 101), 0);
    EXPECT_EQ(dedup.getDataPtr()->o_allowChangeDataPathToNASLibrary, 0);
    EXPECT_EQ(readOne(unknown, 555), 100);

    ArchGroupGetInfoForClientGroup mapped(nullptr), unmapped(nullptr);
    ASSERT_EQ(readOne(mapped, 6, 3, 0), 0);
    // Comparing the row as one text covers its columns by name and order, so a column added to the
    // record calls for a change here too.
    EXPECT_EQ(zk::test::recordText(zkfam::ArchGroupGetInfoForClientGroup_family, *mapped.getDataPtr()),
              "storagePolicyGroupId=3 archGroupId=10 archGroupCopyId=100 clientGroupId=6 enabled=1 attributes=7"
              " associatedCopyId=100 associatedClientGroupId=6");
    // Client group 6 has an association, but with policy group 3. Both ids must match.
    EXPECT_EQ(readOne(unmapped, 6, 4, 0), 100);
}

// Master pool 40 holds an archive-class cloud mount path beside a cloud mount
// path of no archive class; master pool 41's archive class is on a disk mount
// path only.
TEST_F(LookupBodies, CloudRecallIsNeededOnlyForAnArchiveStorageClass) {
    ASSERT_EQ(catalog.exec("INSERT INTO MMVolume (VolumeId, MediaGroupId) VALUES (300, 90), (301, 91);"
                           "INSERT INTO MMMountPath (MountPathId, MasterPoolId, MountPathTypeId, IsArchiveStorageClass)"
                           " VALUES (3, 41, 4, 1), (4, 40, 7, 0)"),
              0);
    // The outcome is a code with a message in the row, so a volume that is not known still gives a
    // status of 0 from readOne.
    struct Case {
        int volumeId, errorCode;
        const char* message;
    };
    // Volume 300 goes by group 90 and pool 50 to master pool 40, where mount path 1 is of type 7
    // and of archive class. Volume 301 ends at master pool 41, which has type 7 on one mount path
    // and the archive class on another. Both must meet in a single mount path, so it gets code 1.
    const Case cases[] = {
        {300, 0, ""},
        {301, 1, "Volume [301] is not on an archive storage class of cloud storage"},
        {302, 2, "Volume [302] is not known"},
    };
    for (const Case& c : cases) {
        ArchCheckCloudRecallRequired check(nullptr);
        ASSERT_EQ(readOne(check, 123456, 1, 2, 101, 2, c.volumeId), 0);
        EXPECT_EQ(check.getDataPtr()->o_errorCode, c.errorCode);
        EXPECT_STREQ(check.getDataPtr()->o_errorMessage, c.message);
        EXPECT_EQ(check.getDataPtr()->o_isIndexRecall, 0);
    }
}

// A drive pool's host and NDMP host are two clients, and its library is the
// one of its master pool: pool 51's master pool 41 names a library that is gone.
TEST_F(LookupBodies, DrivePoolInfoNamesItsHostItsNdmpHostAndItsMasterPoolsLibrary) {
    ASSERT_EQ(catalog.exec("UPDATE MMDrivePool SET NDMPHostId = 9, Descript = 'tape wing', DrivePoolName = 'dp50',"
                           " DrivePoolSoftState = 21, DrivePoolEnabled = 22, DrivePoolType = 23, MaxDrivesToSwitch = 24,"
                           " CostCategoryId = 25 WHERE DrivePoolId = 50;"
                           "INSERT INTO MMDrivePool (DrivePoolId, DrivePoolName, ClientId) VALUES (53, 'dp53', 6)"),
              0);
    // The expected answer for one pool; the two host ids are kept apart from the names because an
    // id can be known when its client row is not.
    struct Case {
        int drivePoolId, libraryId;
        const char* libraryName;
        int hostId;
        const char* hostName;
        const char* netName;
        int ndmpHostId;
        const char* ndmpName;
        const char* description;
        int releaseId, libraryType;
    };
    // Pool 51 shows a broken chain: its master pool names library 31, and the id is given as 0,
    // not 31. Pool 53 differs, as its host id 6 comes from the pool row itself and is kept while
    // the names are empty.
    const Case cases[] = {
        {50, 30, "lib30", 8, "ma8", "ma8.net", 9, "cs9.net", "tape wing", 11, 3},
        {51, 0, "", 5, "ma5", "ma5.net", 0, "", "", 0, 0},
        {53, 0, "", 6, "", "", 0, "", "", 0, 0},  // of a client the catalogue does not know
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.drivePoolId);
        MMS2GetDrivePoolInfo pool(nullptr);
        ASSERT_EQ(readOne(pool, c.drivePoolId), 0);
        const MMS2GetDrivePoolInfo_t& r = *pool.getDataPtr();
        EXPECT_EQ(r.o_libraryId, c.libraryId);
        EXPECT_STREQ(r.o_libraryName, c.libraryName);
        EXPECT_EQ(r.o_hostClientId, c.hostId);
        EXPECT_STREQ(r.o_hostClientName, c.hostName);
        EXPECT_STREQ(r.o_hostName, c.netName);
        // The NDMP host is named by the network name of client 9, cs9.net, not by its client name
        // cs9.
        EXPECT_EQ(r.o_ndmpHostClientId, c.ndmpHostId);
        EXPECT_STREQ(r.o_ndmpHostName, c.ndmpName);
        // Two result columns carry the same stored description, so both are checked against one
        // value.
        EXPECT_STREQ(r.o_Description, c.description);
        EXPECT_STREQ(r.o_DrivePoolDescription, c.description);
        EXPECT_EQ(r.o_hostClientReleaseId, c.releaseId);
        EXPECT_EQ(r.o_libraryType, c.libraryType);
        // Kept by no table of the catalogue: 0.
        EXPECT_EQ(r.o_totalDrives, 0);
        EXPECT_EQ(r.o_BarCodeReaderPresent, 0);
        EXPECT_EQ(r.o_UnitType, 0);
        EXPECT_EQ(r.o_UnitCost, 0);
    }
    // The drive pool's own columns, each in its place.
    MMS2GetDrivePoolInfo pool50(nullptr);
    ASSERT_EQ(readOne(pool50, 50), 0);
    const MMS2GetDrivePoolInfo_t& p = *pool50.getDataPtr();
    EXPECT_STREQ(p.o_libraryAliasName, "lib30");
    EXPECT_STREQ(p.o_drivePoolName, "dp50");
    EXPECT_STREQ(p.o_DisplayName, "dp50");
    // The values 21 to 25 differ from one another, so two columns mixed up in the result would
    // show. With defaults of 0 a swap would go unseen.
    EXPECT_EQ(std::vector<int>({p.o_softState, p.o_enabled, p.o_drivePoolType, p.o_maxDrivesToSwitch, p.o_totalDrives,
                                p.o_BarCodeReaderPresent, p.o_costCategoryId}),
              std::vector<int>({21, 22, 23, 24, 0, 0, 25}));
    MMS2GetDrivePoolInfo unknown(nullptr);
    EXPECT_EQ(readOne(unknown, 52), 100);
}

TEST_F(LookupBodies, MediaAgentInfoAddsTheDlpBitAndTheCatalogServer) {
    // The rows added here are mostly near misses: a second enableDLP row, a platform of another
    // type, a cache without a path. They check that the lookup picks by condition and not by
    // whatever row comes first.
    ASSERT_EQ(catalog.exec(
                  "UPDATE APP_Client SET hxHostName = 'hx', zkdPort = 8400, evmgrcPort = 8401 WHERE id = 8;"
                  "UPDATE MMHost SET MaxReservations = 3, RolesBitMask = 7, MMHostType = 11, MMHostSoftState = 12,"
                  " OfflineReason = 13, ScanIntervalInSec = 14 WHERE ClientId = 8;"
                  "INSERT INTO APP_ClientProp (componentNameId, attrName, attrVal, modified) VALUES"
                  " (8, 'enableDLP', '1', 0), (8, 'dlpEnableAutomaticDecryption', '1', 0), (8, 'enableDLP', '1', 1),"
                  " (5, 'EnableDLP', '1', 0), (5, 'dlpAuditOnly', '1', 0);"
                  "INSERT INTO APP_Platform (clientId, platformType, install_dir) VALUES (5, 4, '/opt/ma5'),"
                  " (8, 4, '/opt/ma'), (8, 1, '');"
                  // An index cache of type 1 that no path of media agent 8 uses, and media
                  // agent 5's path to a cache of another type.
                  "INSERT INTO IdxCache (IdxCacheId, IdxCacheType, IdxCacheName, CatalogServerClientId) VALUES"
                  " (69, 1, 'cache69', 5), (72, 2, 'cache72', 8);"
                  "INSERT INTO IdxAccessPath (IdxAccessPathId, ClientId, IdxCacheId, flags) VALUES (3, 5, 72, 4);"
                  "INSERT INTO MMLibraryController (LibraryId, ClientId) VALUES (30, 8), (31, 8);"
                  "INSERT INTO MMDriveController (DriveId, ClientId) VALUES (1, 8)"),
              0);
    MMS2GetMediaAgentInfo ma8(nullptr);
    ASSERT_EQ(readOne(ma8, 8), 0);
    const MMS2GetMediaAgentInfo_t& r = *ma8.getDataPtr();
    EXPECT_STREQ(r.o_hostName, "ma8");
    EXPECT_STREQ(r.o_hostNetworkName, "ma8.net");
    EXPECT_STREQ(r.o_hxHostName, "hx");
    EXPECT_EQ(r.o_zkdPort, 8400);
    EXPECT_EQ(r.o_evmgrcPort, 8401);
    EXPECT_EQ(r.o_hostType, 11);
    EXPECT_EQ(r.o_softState, 12);
    EXPECT_EQ(r.o_MAOfflineReason, 13);
    EXPECT_EQ(r.o_scanIntervalInSec, 14);
    // Attribute 4 from the seed plus the bit 16384 makes 16388. The bit needs both enableDLP and
    // dlpEnableAutomaticDecryption, and the repeated enableDLP row does not add it twice.
    EXPECT_EQ(r.o_MAAttributes, 4 | 16384);
    // Counted from the controller rows of client 8: libraries 30 and 31, and drive 1.
    EXPECT_EQ(r.o_numLibraries, 2);
    EXPECT_EQ(r.o_numDrives, 1);
    EXPECT_EQ(r.o_isHubrix, 5);
    // Client 8 has two platform rows and client 5 has one of the same type 4, so the right
    // directory needs both the client and the platform type.
    EXPECT_STREQ(r.o_MAInstallDir, "/opt/ma");
    EXPECT_EQ(r.o_MAMaxReservations, 3);
    // Access path 1 leads to cache 70, whose catalog server is client 9. Cache 69 has a lower id
    // and the right type, but no path of this agent leads there. The flags 33 belong to the access
    // path.
    EXPECT_EQ(r.o_catalogServerClientId, 9);
    EXPECT_STREQ(r.o_catalogServerName, "cs9");
    EXPECT_EQ(r.o_flags, 33);
    EXPECT_EQ(r.o_description, nullptr);
    EXPECT_EQ(r.o_rolesBitMask, 7);

    // One property of the two: attributes unchanged. No path to an index cache of type 1: no catalog server.
    MMS2GetMediaAgentInfo ma5(nullptr);
    ASSERT_EQ(readOne(ma5, 5), 0);
    EXPECT_EQ(ma5.getDataPtr()->o_MAAttributes, 0);
    EXPECT_EQ(ma5.getDataPtr()->o_catalogServerClientId, 0);
    EXPECT_STREQ(ma5.getDataPtr()->o_catalogServerName, "");
    // Access path 3 has flags 4, but it leads to a cache of type 2, so neither its server nor its
    // flags may appear.
    EXPECT_EQ(ma5.getDataPtr()->o_flags, 0);

    MMS2GetMediaAgentInfo notAnAgent(nullptr);
    // Client 9 exists and even serves as a catalog server, but without a row in MMHost it is no
    // media agent and gives no row.
    EXPECT_EQ(readOne(notAnAgent, 9), 100);
}
