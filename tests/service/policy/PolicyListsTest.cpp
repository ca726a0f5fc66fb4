#include <cstdint>
#include <iterator>
#include <string>
#include <vector>

#include "platform/db/DBtran.h"
#include "service/policy/PolicyLookupRecords.h"
#include "tests/service/policy/PolicyTestKit.h"
#include "tests/support/OwnSql.h"

namespace {

using policytest::PolicyTest;

class PolicyListsTest : public PolicyTest {};

const ArchGroupListEl_t* find(const GetAgroupListByQuadrelRetHX_t& ret, int64_t id) {
    for (const auto& entry : ret.list)
        if (entry.archGroupId == id) return &entry;
    return nullptr;
}

TEST_F(PolicyListsTest, OneEntryPerPolicyWithItsFullPolicies) {
    // Policies 11, 12 and 13 use policy 20 as their incremental policy.
    sql("INSERT INTO archGroup (id, name, incrSP) VALUES (11, 'F1', 20), (12, 'F2', 20), (13, 'F3', 20)");
    GetAgroupListByQuadrelRetHX_t ret;
    ASSERT_EQ(hx.getArchGroupList(nullptr, &ret), 0);
    EXPECT_EQ(ret.count, 6);
    EXPECT_EQ(ret.list.size(), 6u);

    const ArchGroupListEl_t* global = find(ret, 20);
    ASSERT_NE(global, nullptr);
    EXPECT_EQ(global->incrSPFor, (std::vector<uint64_t>{11, 12, 13}));
    const ArchGroupListEl_t* full = find(ret, 11);
    ASSERT_NE(full, nullptr);
    EXPECT_TRUE(full->incrSPFor.empty());
    EXPECT_EQ(full->incrSPName, "SP-Global");

    const ArchGroupListEl_t* main = find(ret, 10);
    ASSERT_NE(main, nullptr);
    EXPECT_EQ(main->archGroupName, "SP-Main");
    EXPECT_EQ(main->copyName, "Primary");
    EXPECT_EQ(main->copyNum, 3);
    EXPECT_EQ(main->numDeDupCopies, 1);
    EXPECT_EQ(main->defaultSnapCopy, 103);
    EXPECT_EQ(main->drivePoolId, 50);
    EXPECT_EQ(main->drivePoolType, 10001);
    EXPECT_EQ(main->osId, 31);
    EXPECT_EQ(main->isNRSInstalled, 1);
    EXPECT_EQ(main->numApplications, 1);
    EXPECT_EQ(main->isMultiplexingEnabled, 1);
    EXPECT_EQ(main->isSnapToMediaEnabled, 1);
    EXPECT_EQ(main->description, "main policy");
    EXPECT_EQ(main->spareCount, 0);
}

// Each count and mark of a policy's summary keeps to its own rows: a
// subclient that backs up only its logs to the policy counts, as does its
// client; the media agent is that of the default copy's first default data
// path; an older media agent's property counts only while it is not marked
// modified; auxiliary-copy encryption needs an active secondary copy that
// is not a snapshot copy and encrypts.
TEST_F(PolicyListsTest, SummaryCountsAndMarksKeepToTheirRows) {
    sql("INSERT INTO APP_Application (id, clientId, appTypeId, instance, backupSet, subclientName, dataArchGrpID,"
        " logArchGrpID) VALUES (501, 901, 33, 1, 1, 'logs', 20, 10);"
        "INSERT INTO MMDataPath (DataPathId, CopyId, DrivePoolId, HostClientId, Flag) VALUES"
        " (0, 101, 51, 901, 0), (7, 101, 51, 901, 1);"
        "INSERT INTO archGroup (id, name, defaultCopy) VALUES (40, 'SP-Old', 401);"
        "INSERT INTO archGroupCopy (id, archGroupId, copy, name, isActive, isSnapCopy, encType) VALUES"
        " (401, 40, 1, 'OldPrimary', 1, 0, 1), (402, 40, 2, 'Resting', 0, 0, 1), (403, 40, 3, 'SnapEnc', 1, 1, 1),"
        " (405, 40, 5, 'Plain', 1, 0, 0);"
        "INSERT INTO MMDataPath (DataPathId, CopyId, DrivePoolId, HostClientId, Flag) VALUES (8, 401, 51, 901, 1);"
        "INSERT INTO APP_ClientProp (componentNameId, attrName, attrVal, modified) VALUES"
        " (901, 'NDMPRemoteServerInstalled', '1', 1), (901, 'OtherProperty', '1', 0);");
    GetAgroupListByQuadrelRetHX_t ret;
    ASSERT_EQ(hx.getArchGroupList(nullptr, &ret), 0);
    const ArchGroupListEl_t* main = find(ret, 10);
    ASSERT_NE(main, nullptr);
    EXPECT_EQ(main->numApplications, 2);
    EXPECT_EQ(main->ClientsCount, 2);
    EXPECT_EQ(main->drivePoolId, 50);
    const ArchGroupListEl_t* old = find(ret, 40);
    ASSERT_NE(old, nullptr);
    EXPECT_EQ(old->drivePoolId, 51);
    EXPECT_EQ(old->isNRSInstalled, 0);
    EXPECT_EQ(old->isAuxcopyEncEnabled, 0);

    sql("UPDATE APP_ClientProp SET modified = 0 WHERE attrName = 'NDMPRemoteServerInstalled';"
        "INSERT INTO archGroupCopy (id, archGroupId, copy, name, isActive, isSnapCopy, encType) VALUES"
        " (404, 40, 4, 'Encrypting', 1, 0, 1)");
    GetAgroupListByQuadrelRetHX_t again;
    ASSERT_EQ(hx.getArchGroupList(nullptr, &again), 0);
    old = find(again, 40);
    ASSERT_NE(old, nullptr);
    EXPECT_EQ(old->isNRSInstalled, 1);
    EXPECT_EQ(old->isAuxcopyEncEnabled, 1);
}

// The summary fields that a policy's own rows decide, in one line.
std::string summary(const ArchGroupListEl_t& e) {
    std::string text = "streams " + std::to_string(e.maxStreams) + " type " + std::to_string(e.type) + " flags " +
                       std::to_string(e.flags) + " block " + std::to_string(e.SIBlockSizeKB) + " alert " +
                       std::to_string(e.AuxCopyAlertGB) + "GB/" + std::to_string(e.AuxCopyAlertDays) + "d copies " +
                       std::to_string(e.copyNum) + "/" + std::to_string(e.numDeDupCopies) + "/" +
                       std::to_string(e.numSiloedCopies) + "/" + std::to_string(e.numNonGDSPDedupeCopies) + " pool " +
                       std::to_string(e.drivePoolId) + "/" + std::to_string(e.drivePoolType) + " os " +
                       std::to_string(e.osId) + " marks ";
    for (int64_t mark : {e.isNRSInstalled, e.isMultiplexingEnabled, e.isSnapToMediaEnabled, e.isAuxcopyEncEnabled,
                         e.isCenteraPartOfDefCopy, e.isCIEnabled, e.isIBMiVTL})
        text += std::to_string(mark);
    text += " incr " + std::to_string(e.incrSP) + " '" + e.incrSPName + "' for";
    for (uint64_t id : e.incrSPFor) text += " " + std::to_string(id);
    return text + " log " + std::to_string(e.logSP) + " '" + e.logSPName + "' for " +
           std::to_string(e.fullSPCountIsLogSPFor);
}

// Every policy's summary in policy id order, each count and mark from its own
// rows. Policy 1 is its own incremental policy and policy 2's; policy 1 logs
// to policy 30, policy 2 to policy 1, and policy 2 has no default copy. Copy
// 104 has only dedup flag bit 1; copy 202 is a siloed dedup copy with bit 1
// too. Policy 1's media agent 901 is of release 14, its property says no NDMP
// remote server (media agent 900's says one), and its drive pool 51 is of
// type 2; its copy 112 encrypts and its primary copy multiplexes. Policy 1's
// own settings differ from each other.
TEST_F(PolicyListsTest, EveryPolicysSummaryComesFromItsOwnRows) {
    sql("INSERT INTO archGroup (id, name, defaultCopy, incrSP, logSP, maxStreams, type, flags, SIBlockSizeKB,"
        " AuxCopyAlertGB, AuxCopyAlertDays, TimeZoneType) VALUES (1, 'F1', 111, 1, 30, 3, 4, 5, 6, 7, 8, 9),"
        " (2, 'F2', 0, 1, 1, 0, 0, 0, 0, 0, 0, 0);"
        "INSERT INTO archGroupCopy (id, archGroupId, copy, name, dedupeFlags, maxMultiplex, isActive, isSnapCopy,"
        " encType) VALUES (104, 10, 4, 'BitOne', 1, 1, 1, 0, 0), (202, 20, 2, 'Siloed', 2359297, 1, 1, 0, 0),"
        " (111, 1, 1, 'F1Primary', 0, 2, 1, 0, 0), (112, 1, 2, 'F1Enc', 0, 1, 1, 0, 1);"
        "INSERT INTO MMDataPath (DataPathId, CopyId, DrivePoolId, HostClientId, Flag) VALUES (9, 111, 51, 901, 1);"
        "UPDATE APP_Client SET releaseId = 14 WHERE id = 901;"
        "UPDATE MMDrivePool SET DrivePoolType = 2 WHERE DrivePoolId = 51;"
        "INSERT INTO APP_ClientProp (componentNameId, attrName, attrVal, modified) VALUES"
        " (900, 'NDMPRemoteServerInstalled', '1', 0), (901, 'NDMPRemoteServerInstalled', '0', 0)");
    const struct {
        int64_t id;
        const char* summary;
    } expected[] = {
        {1, "streams 3 type 4 flags 5 block 6 alert 7GB/8d copies 2/0/0/0 pool 51/2 os 32 marks 0101000"
            " incr 1 'F1' for 2 log 30 'SP-Dependent' for 1"},
        {2, "streams 0 type 0 flags 0 block 0 alert 0GB/0d copies 0/0/0/0 pool 0/0 os 0 marks 0000000"
            " incr 1 'F1' for log 1 'F1' for 0"},
        {10, "streams 4 type 1 flags 4 block 128 alert 5GB/6d copies 4/1/0/1 pool 50/10001 os 31 marks 1110000"
             " incr 0 '' for log 0 '' for 0"},
        {20, "streams 1 type 1 flags 256 block 0 alert 0GB/0d copies 2/2/1/2 pool 50/10001 os 31 marks 1000000"
             " incr 0 '' for log 0 '' for 0"},
        {30, "streams 1 type 1 flags 0 block 0 alert 0GB/0d copies 1/1/0/0 pool 50/10001 os 31 marks 1000000"
             " incr 0 '' for log 0 '' for 1"},
    };
    GetAgroupListByQuadrelRetHX_t ret;
    ASSERT_EQ(hx.getArchGroupList(nullptr, &ret), 0);
    ASSERT_EQ(ret.list.size(), std::size(expected));
    auto entry = ret.list.begin();
    for (const auto& e : expected) {
        EXPECT_EQ(entry->archGroupId, e.id);
        EXPECT_EQ(summary(*entry), e.summary) << e.id;
        ++entry;
    }
}

TEST_F(PolicyListsTest, EmptyListAndFailure) {
    sql("DELETE FROM archGroup");
    GetAgroupListByQuadrelArgsHX_t args;
    GetAgroupListByQuadrelRetHX_t ret;
    ret.count = 4;
    EXPECT_EQ(hx.getArchGroupListForUserId(&args, &ret, 7), 0);
    EXPECT_EQ(ret.count, 0);
    EXPECT_TRUE(ret.list.empty());

    zk::db::faults::injectNext(zk::db::faults::Point::Call, 2011, "archGroupList");
    EXPECT_EQ(hx.getArchGroupList(&args, &ret), 2);
    EXPECT_FALSE(ret.errorText.empty());
    EXPECT_TRUE(policytest::hasEvent(capture, 0x0D00000B));
}

TEST_F(PolicyListsTest, PoliciesByMediaAgent) {
    // Each policy's incremental policy is its id + 1; policy 40 has a data path of media agent 901 only; drive
    // pool 52 is a tape pool that no data path of media agent 900 uses.
    sql("UPDATE archGroup SET incrSP = id + 1;"
        "INSERT INTO archGroup (id, name, incrSP) VALUES (40, 'SP-Other', 41);"
        "INSERT INTO archGroupCopy (id, archGroupId, copy, name) VALUES (401, 40, 1, 'OtherPrimary');"
        "INSERT INTO MMDrivePool (DrivePoolId, DrivePoolName, DrivePoolType, MasterPoolId) VALUES (52, 'tape', 1, 60);"
        "INSERT INTO MMDataPath (DataPathId, CopyId, DrivePoolId, HostClientId) VALUES (6, 401, 51, 901)");
    const auto listed = [](const GetArchGroupListByMediaAgentRet_t& ret) {
        std::string text;
        for (const auto& e : ret.list)
            text += std::to_string(e.archGroupId) + ":" + std::to_string(e.incrArchGroupId) + " ";
        return text;
    };
    GetArchGroupListByMediaAgentArgs_t args;
    args.mediaAgentId = 900;
    GetArchGroupListByMediaAgentRet_t ret;
    ASSERT_EQ(hx.getArchGroupListByMediaAgent(&args, &ret), 0);
    EXPECT_EQ(listed(ret), "10:11 20:21 30:31 ");  // once each
    EXPECT_EQ(hx.getArchGroupListByMediaAgent(&args, &ret), 0);
    EXPECT_EQ(ret.list.size(), 6u);  // appended, not cleared

    GetArchGroupListByMediaAgentRet_t disk;
    args.drivePoolType = 10001;
    ASSERT_EQ(hx.getArchGroupListByMediaAgent(&args, &disk), 0);
    EXPECT_EQ(listed(disk), "10:11 20:21 30:31 ");

    GetArchGroupListByMediaAgentRet_t tape;
    args.drivePoolType = 1;
    ASSERT_EQ(hx.getArchGroupListByMediaAgent(&args, &tape), 0);
    EXPECT_TRUE(tape.list.empty());

    // Without drive-pool rows the type 0 still lists every policy.
    sql("DELETE FROM MMDrivePool");
    args.drivePoolType = 0;
    GetArchGroupListByMediaAgentRet_t any;
    ASSERT_EQ(hx.getArchGroupListByMediaAgent(&args, &any), 0);
    EXPECT_EQ(any.list.size(), 3u);

    injectFetchFault();
    EXPECT_EQ(hx.getArchGroupListByMediaAgent(&args, &any), 2);
    EXPECT_TRUE(policytest::hasEvent(capture, 0x0D00000B));
}

// The caller's transaction sees its own changes before they are committed.
TEST_F(PolicyListsTest, PoliciesByMediaAgentInTheCallersTransaction) {
    DBtran tran;
    ASSERT_EQ(tran.startTran(), 0);
    ASSERT_EQ(zk::test::execStatement(&tran, "UPDATE archGroup SET incrSP = 7 WHERE id = 10", {}), 0);
    GetArchGroupListByMediaAgentArgs_t args;
    args.mediaAgentId = 900;
    args.tran = &tran;
    GetArchGroupListByMediaAgentRet_t ret;
    ASSERT_EQ(hx.getArchGroupListByMediaAgent(&args, &ret), 0);
    ASSERT_FALSE(ret.list.empty());
    EXPECT_EQ(ret.list.front().archGroupId, 10);
    EXPECT_EQ(ret.list.front().incrArchGroupId, 7);
    EXPECT_TRUE(tran.isActive());
    tran.rollbackTran();
}

}  // namespace
