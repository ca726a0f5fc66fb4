#include <vector>

#include "service/policy/PolicyLookupRecords.h"
#include "tests/service/policy/PolicyTestKit.h"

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
    GetArchGroupListByMediaAgentArgs_t args;
    args.mediaAgentId = 900;
    GetArchGroupListByMediaAgentRet_t ret;
    ASSERT_EQ(hx.getArchGroupListByMediaAgent(&args, &ret), 0);
    ASSERT_EQ(ret.list.size(), 3u);  // policies 10, 20 and 30 once each
    EXPECT_EQ(ret.list[0].archGroupId, 10);
    EXPECT_EQ(hx.getArchGroupListByMediaAgent(&args, &ret), 0);
    EXPECT_EQ(ret.list.size(), 6u);  // appended, not cleared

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

}  // namespace
