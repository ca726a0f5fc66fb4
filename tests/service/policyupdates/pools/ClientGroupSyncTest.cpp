// Sharing every storage pool of a client group: each pool in turn, the
// outputs describing the last, stopping at the first failure.
#include <string>

#include "platform/db/DBFaults.h"
#include "platform/settings/Settings.h"
#include "tests/service/policyupdates/pools/PoolFixture.h"

namespace {

using pools::test::kGroup;
using pools::test::MediaAgentsByDevice;

// The rows of the association table decide which pools SyncUpClientGroupInStoragePools visits, and
// each test writes its own before calling sync. The controller-list calls recorded by
// ZKMMDeviceInfo show which devices were reached and in what order, while poolName and byDevice
// hold what the run reported. The debug level is kept outside the fixture, so TearDown removes it
// before the next test.
class ClientGroupSync : public pools::test::PoolFixture {
protected:
    void TearDown() override {
        zk::settings::erase("EventManager", "ARCHIVE_DEBUG_LEVEL");
        zk::settings::resetOnceValues();
        PoolFixture::TearDown();
    }

    bool sync() { return hx.SyncUpClientGroupInStoragePools(kGroup, "group four", 0, 0, poolName, byDevice); }

    std::string poolName;
    MediaAgentsByDevice byDevice;
};

TEST_F(ClientGroupSync, SharesEachPoolOfTheGroupAndDescribesTheLast) {
    sql("INSERT INTO MMStoragePoolClientGroupAssociation (storagePoolId, clientGroupId) VALUES (5, 4), (6, 4), (5, 9)");
    // It follows the associations there are and records none: a refused one is never met.
    MMStoragePoolClientGroupAssociationDB::failNextSetValue(77, "no room");
    EXPECT_TRUE(sync());
    // Devices 10 and 20 come from pool 5 and 40 from pool 6. The row that ties pool 5 to group 9
    // does not make it run twice.
    EXPECT_EQ(calledDevices(), (std::vector<int>{10, 20, 40}));
    EXPECT_EQ(poolName, "pool six");
    // Pool 5's devices are gone from the map, so its entries do not pile up from pool to pool.
    EXPECT_EQ(byDevice, (MediaAgentsByDevice{{40, {{101, "/mp41"}, {102, "/mp41"}}}}));
    EXPECT_TRUE(log.contains("Checking if client group [4: group four] is part of any storage pools."));
}

TEST_F(ClientGroupSync, TheFirstFailingPoolEndsTheRun) {
    sql("INSERT INTO MMStoragePoolClientGroupAssociation (storagePoolId, clientGroupId) VALUES (5, 4), (6, 4)");
    ZKMMDeviceInfo::failNextControllerList(20, 55);
    EXPECT_FALSE(sync());
    // Device 20 is listed because the failing call is recorded too.
    EXPECT_EQ(calledDevices(), (std::vector<int>{10, 20})) << "pool 6 is not shared";
}

TEST_F(ClientGroupSync, AFailedReadOfTheAssociationsFails) {
    sql("INSERT INTO MMStoragePoolClientGroupAssociation (storagePoolId, clientGroupId) VALUES (5, 4)");
    // The fault is armed after the insert, so it is left for the read inside sync. As pool 5 is
    // associated, an empty device list can only come from that read failing.
    zk::db::faults::injectNext(zk::db::faults::Point::Fetch, 1025);
    EXPECT_FALSE(sync());
    EXPECT_TRUE(log.contains(
        " Error in getting StoragePool-ClientGroup information from MMStoragePoolClientGroupAssociation Table [1025]"));
    EXPECT_TRUE(calledDevices().empty());
}

TEST_F(ClientGroupSync, AGroupWithoutPoolsSucceedsWithALevelSixLine) {
    const std::string line = "No storagepools found associated with the client group [4: group four].";
    for (const auto& [level, shown] : {std::pair{"5", false}, std::pair{"6", true}}) {
        zk::settings::set("EventManager", "ARCHIVE_DEBUG_LEVEL", level);
        zk::settings::resetOnceValues();
        // Without this, a line logged in an earlier round could satisfy the check.
        log.clear();
        EXPECT_TRUE(sync());
        EXPECT_EQ(log.contains(line), shown) << "at debug level " << level;
    }
    EXPECT_TRUE(calledDevices().empty());
}

}  // namespace
