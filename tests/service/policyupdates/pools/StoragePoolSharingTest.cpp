// Sharing a storage pool with a client group: the association, the media
// agents that lack a device controller, the controller lists handed to the
// media manager per device, and the failures of each step.
#include <cstring>
#include <string>

#include "platform/db/DBFaults.h"
#include "platform/db/DBResult.h"
#include "platform/db/DBtran.h"
#include "tests/support/OwnSql.h"
#include "tests/service/policyupdates/pools/PoolFixture.h"

namespace {

using pools::test::kGroup;
using pools::test::kPoolFive;
using pools::test::MediaAgentsByDevice;
using zk::db::faults::Point;

// The tests drive ShareMediaAgentsInStoragePool through the fixture's share and look at its
// outputs, the controller lists given to the media manager, the association rows and the log. The
// association is written before any device is configured, and the commit comes after the devices.
// Catalogue writes roll back with the transaction, but controller lists already handed over do
// not. Injected faults wait for the next matching operation, so they are armed right before the
// call they are meant for.
class StoragePoolSharing : public pools::test::PoolFixture {};

TEST_F(StoragePoolSharing, AddsTheMissingControllersOneListPerDeviceInDeviceOrder) {
    // The 1100 zero bytes become 2200 hex digits, all turned into 'f' and cut to 1100, which is
    // longer than the folder field. Client 100's controller on device 10 is the one whose folder
    // the new controller takes over.
    sql("UPDATE MMDeviceController SET Folder = substr(replace(hex(zeroblob(1100)), '0', 'f'), 1, 1100)"
        " WHERE DeviceId = 10 AND ClientId = 100");
    const auto s = share(5, kGroup, true);
    ASSERT_TRUE(s.ok);
    EXPECT_EQ(s.errorCode, 0);
    EXPECT_EQ(s.errorText, "");
    EXPECT_EQ(s.poolName, "pool five");
    EXPECT_EQ(s.byDevice, kPoolFive);
    EXPECT_EQ(associations(), "5:4") << "committed in the method's own transaction";

    const auto calls = ZKMMDeviceInfo::controllerListCalls();
    ASSERT_EQ(calls.size(), 2u);
    // Device 10 comes first although mount path 31, the lowest, lies on device 20.
    EXPECT_EQ(calls[0].deviceId, 10);
    EXPECT_EQ(calls[0].mode, 1);  // the device interface's configuration mode
    EXPECT_EQ(std::strlen(calls[0].controllers.at(0).params.folder), 1023u) << "cut to its field less one byte";
    ASSERT_EQ(calls[1].deviceId, 20);
    ASSERT_EQ(calls[1].controllers.size(), 4u);
    // Mount paths 31 and 33 share device 20 and both agents lack it, so each agent appears once
    // per mount path: 2 x 2 = 4 entries, with no merging of duplicates.
    const int agentsInRowOrder[] = {101, 102, 101, 102};
    for (size_t i = 0; i < 4; ++i) EXPECT_EQ(calls[1].controllers[i].params.mediaAgentId, agentsInRowOrder[i]);

    // User, password, folder, writers and credential are copied from client 100's controller on
    // device 20. The access type 2 comes from the mount path's device row instead.
    const MMConfigDeviceControllerInfo& c = calls[1].controllers[0];
    const MMDeviceControllerParams& p = c.params;
    EXPECT_EQ(p.deviceId, 20);
    EXPECT_STREQ(p.userName, "u20");
    EXPECT_STREQ(p.password, "enc20");
    EXPECT_STREQ(p.folder, "/f20");
    EXPECT_EQ(p.deviceAccessType, 2);
    EXPECT_EQ(p.numWriters, 8);
    EXPECT_EQ(p.credentialId, 9);
    EXPECT_EQ(p.field11, 1);
    EXPECT_EQ(c.field1, 1);
    // The OR is 0 only if all five fields are 0.
    EXPECT_EQ(p.field1 | p.field4 | p.field8 | c.field2 | c.field3, 0);
    EXPECT_EQ(c.field4, 0);
}

TEST_F(StoragePoolSharing, AMediaAgentOfAnotherGroupIsNotAdded) {
    // Client 104 is a media agent with no controller on any device, so its group alone keeps it
    // out.
    sql("INSERT INTO APP_ClientGroup (id, name) VALUES (9, 'group nine');"
        "INSERT INTO APP_ClientGroupAssoc (clientGroupId, clientId) VALUES (9, 104);"
        "INSERT INTO MMHost (ClientId) VALUES (104)");
    const auto s = share(5, kGroup, false);
    ASSERT_TRUE(s.ok);
    EXPECT_EQ(s.byDevice, kPoolFive);
}

// Each device is reached as its own first controller does, whatever the
// controllers of a device of another pool.
TEST_F(StoragePoolSharing, ADeviceOfAnotherPoolLeavesThePoolsControllersAsTheyAre) {
    // Client 99 is lower than 100, so a first controller picked over all devices at once would be
    // this one on device 40, not those of devices 10 and 20.
    sql("INSERT INTO MMDeviceController (DeviceId, ClientId, Folder) VALUES (40, 99, '/e40')");
    const auto s = share(5, kGroup, false);
    ASSERT_TRUE(s.ok);
    EXPECT_EQ(s.byDevice, kPoolFive);
}

TEST_F(StoragePoolSharing, TheLookupInputsNarrowTheMountPathsAndMediaAgents) {
    struct Case {
        int mountPath;
        std::string mediaAgentName;
        MediaAgentsByDevice expected;
        std::string poolName;
    };
    // Mount path 32 is on device 10, where 102 already has a controller, so only 101 remains. The
    // name o'ma is client 102, which lacks device 20 and is found on both its mount paths, as
    // mount path 0 does not narrow. Spliced into the SQL, the last name would match every agent;
    // as a value it matches none, which still counts as success.
    const Case cases[] = {
        {32, "", {{10, {{101, "/mp32"}}}}, "pool five"},
        // The name goes to the catalogue as a value: its quote matches itself.
        {0, "o'ma", {{20, {{102, "/mp31"}, {102, "/mp33"}}}}, "pool five"},
        {0, "x' OR '1'='1", {}, ""},
    };
    for (const Case& c : cases) {
        ZKMMDeviceInfo::resetControllerListCalls();
        const auto s = share(5, kGroup, false, nullptr, c.mountPath, c.mediaAgentName);
        EXPECT_TRUE(s.ok) << c.mediaAgentName;
        EXPECT_EQ(s.byDevice, c.expected) << c.mountPath << " " << c.mediaAgentName;
        EXPECT_EQ(s.poolName, c.poolName);
        // One controller list goes out per device in the map, so an empty map means no call at
        // all.
        EXPECT_EQ(ZKMMDeviceInfo::controllerListCalls().size(), c.expected.size());
    }
}

TEST_F(StoragePoolSharing, NoMissingMediaAgentConfiguresNothingAndStillRecordsTheAssociation) {
    // These three rows fill every gap the fixture leaves in pool 5: 101 on device 10, and 101 and
    // 102 on device 20.
    sql("INSERT INTO MMDeviceController (DeviceId, ClientId, Folder) VALUES (10, 101, '/h'), (20, 101, '/h'),"
        " (20, 102, '/h')");
    const auto s = share(5, kGroup, true);
    EXPECT_TRUE(s.ok);
    EXPECT_TRUE(s.byDevice.empty());
    EXPECT_EQ(s.poolName, "");
    EXPECT_TRUE(calledDevices().empty());
    EXPECT_EQ(associations(), "5:4");
}

TEST_F(StoragePoolSharing, SwitchedOffItTouchesNothingAndStartsNoTransaction) {
    // A missing setting counts as off, just like '0'. The delete runs first, so the second round
    // finds a single row.
    for (const char* setting : {"DELETE FROM NBGlobalParam", "INSERT INTO NBGlobalParam (name, value) VALUES"
                                                              " ('EnableStoragePool', '0')"}) {
        sql(setting);
        // If sharing opened a transaction it would use up this fault and fail. The probe below
        // then meets it instead, which also clears it for the next round.
        zk::db::faults::injectNext(Point::Start, 1025);
        const auto s = share(5, kGroup, true);
        EXPECT_TRUE(s.ok) << setting;
        EXPECT_EQ(s.errorCode, -1);
        EXPECT_EQ(s.errorText, "untouched");
        EXPECT_EQ(s.poolName, "untouched");
        // The preset key -1 is still there, so the map was not even emptied.
        EXPECT_EQ(s.byDevice.count(-1), 1u);
        DBtran probe;
        EXPECT_EQ(probe.startTran(), 1025) << "the injected start failure was still pending";
    }
    EXPECT_TRUE(calledDevices().empty());
    EXPECT_EQ(associations(), "");
}

TEST_F(StoragePoolSharing, TheAssociationIsWrittenOnlyWhenAskedForAGroup) {
    // The armed failure would turn either call false if it tried to write. The first asks for the
    // association but names group 0, the second names a group but does not ask.
    MMStoragePoolClientGroupAssociationDB::failNextSetValue(77, "must not be called");
    EXPECT_TRUE(share(5, 0, true).ok);
    EXPECT_TRUE(share(5, kGroup, false).ok);
    EXPECT_EQ(associations(), "");
}

TEST_F(StoragePoolSharing, OnTheCallersTransactionItNeitherCommitsNorRollsBack) {
    DBtran tran;
    ASSERT_EQ(tran.startTran(), 0);
    ASSERT_TRUE(share(5, kGroup, true, &tran).ok);
    EXPECT_TRUE(tran.isActive());
    tran.rollbackTran();
    EXPECT_EQ(associations(), "");
    // The rollback above took back the association only; both device calls had already been made.
    EXPECT_EQ(calledDevices(), (std::vector<int>{10, 20})) << "the media manager's change is its own";
}

TEST_F(StoragePoolSharing, EachFailureReturnsFalseAndUndoesTheAssociation) {
    struct Case {
        const char* what;
        // A plain function pointer, so the lambdas below cannot capture anything, the fixture
        // included.
        void (*inject)();
        int errorCode;
        const char* errorText;  // null: the database's text, whatever it says
        std::vector<int> devices;
        const char* line;
    };
    // A failed start or commit returns false with error code 0, so the code alone does not show
    // success. The other failures pass on their own code and text. The device lists show how far
    // each run got: none before the lookup is done, and both devices by the time of the commit.
    const Case cases[] = {
        {"start", [] { zk::db::faults::injectNext(Point::Start, 1025); }, 0, "", {},
         "Error starting transaction: "},
        {"association", [] { MMStoragePoolClientGroupAssociationDB::failNextSetValue(77, "no room"); }, 77,
         "no room", {},
         "Error occurred while setting the association for storagepool[5] clientGroup[4] error[77, no room]"},
        {"fetch", [] { zk::db::faults::injectNext(Point::Call, 1025, "archGetMissingMAFromStoragePool"); }, 1025,
         "injected fault in archGetMissingMAFromStoragePool", {},
         "Error fetching missing MediaAgent list for storage pool [5] for the given client group [4]. Error ["},
        {"device", [] { ZKMMDeviceInfo::failNextControllerList(20, 55); }, 55, "Media management error [55]",
         {10, 20}, "Failed to add device Controllers to the storage pool. [55 : Media management error [55]]"},
        {"commit", [] { zk::db::faults::injectNext(Point::Commit, 1025); }, 0, "", {10, 20},
         "Error committing transaction: [1025, "},
        // Last: the catalogue refuses the association from here on.
        {"association refused by the catalogue",
         [] {
             // The free function is used because a lambda without captures cannot reach the
             // fixture's catalog. Unlike failNextSetValue, the trigger makes the database itself
             // refuse the insert, so its own message has to come through as the error text.
             zk::test::execStatement(nullptr,
                                     "CREATE TRIGGER closedPool BEFORE INSERT ON MMStoragePoolClientGroupAssociation"
                                     " BEGIN SELECT RAISE(ABORT, 'the pool is closed'); END",
                                     {});
         },
         zk::db::DB_SQLITE_BASE + 19, "the pool is closed", {},
         "Error occurred while setting the association for storagepool[5] clientGroup[4] error[2019, the pool is "
         "closed]"},
    };
    for (const Case& c : cases) {
        // Calls and log lines add up across cases, so both are emptied before the next fault is
        // armed.
        ZKMMDeviceInfo::resetControllerListCalls();
        log.clear();
        c.inject();
        const auto s = share(5, kGroup, true);
        EXPECT_FALSE(s.ok) << c.what;
        EXPECT_EQ(s.errorCode, c.errorCode) << c.what;
        if (c.errorText) {
            EXPECT_EQ(s.errorText, c.errorText) << c.what;
        }
        // In the device case 10 succeeds and 20 fails, and the failing call is recorded as well.
        EXPECT_EQ(calledDevices(), c.devices) << c.what << ": devices before the failure keep their controllers";
        EXPECT_TRUE(log.contains(c.line)) << c.what;
        EXPECT_EQ(associations(), "") << c.what;
    }
}

}  // namespace
