#pragma once
// Two storage pools and a client group of four clients, three of them media
// agents. Pool 5 (copy 50) has mount paths 31 and 33 on device 20 and 32 on
// device 10; pool 6 (copy 60) has mount path 41 on device 40. Client 100
// controls every device and client 102 device 10, so that the media agents
// still missing are 101 on every device and 102 on devices 20 and 40.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "frame/ArchiveManagerHX.h"
#include "platform/log/LogCapture.h"
#include "platform/mm/MMStoragePoolClientGroupAssociationDB.h"
#include "platform/mm/ZKMMDeviceInfo.h"
#include "tests/support/TestCatalog.h"

namespace pools::test {

using MediaAgentsByDevice = std::map<int, std::vector<std::pair<int, std::string>>>;

constexpr int kGroup = 4;

// Pool 5's missing media agents with every mount path and media agent.
inline const MediaAgentsByDevice kPoolFive = {
    {10, {{101, "/mp32"}}},
    {20, {{101, "/mp31"}, {102, "/mp31"}, {101, "/mp33"}, {102, "/mp33"}}},
};

// The outputs of one sharing, preset so that untouched ones show.
struct Sharing {
    bool ok = false;
    int errorCode = -1;
    std::string errorText = "untouched";
    std::string poolName = "untouched";
    MediaAgentsByDevice byDevice = {{-1, {}}};
};

class PoolFixture : public zk::test::CatalogTest {
protected:
    void SetUp() override {
        ZKMMDeviceInfo::resetControllerListCalls();
        sql("INSERT INTO archGroup (id, defaultCopy, name) VALUES (5, 50, 'pool five'), (6, 60, 'pool six')");
        sql("INSERT INTO MMDataPath (DataPathId, CopyId, DrivePoolId, HostClientId) VALUES (1, 50, 7, 100),"
            " (2, 60, 8, 100)");
        sql("INSERT INTO MMDrivePool (DrivePoolId, MasterPoolId) VALUES (7, 3), (8, 4)");
        sql("INSERT INTO MMMountPath (MountPathId, MasterPoolId, MountPathName) VALUES (31, 3, '/mp31'),"
            " (32, 3, '/mp32'), (33, 3, '/mp33'), (41, 4, '/mp41')");
        sql("INSERT INTO MMMountPathToStorageDevice (MountPathId, DeviceAccessType, DeviceId) VALUES (31, 2, 20),"
            " (32, 1, 10), (33, 2, 20), (41, 3, 40)");
        sql("INSERT INTO MMDeviceController (DeviceId, ClientId, Folder, UserName, Password, NumWriters,"
            " CredentialId) VALUES (10, 100, '/f10', 'u10', 'enc10', 4, 0), (20, 100, '/f20', 'u20', 'enc20', 8, 9),"
            " (10, 102, '/g10', 'v10', 'x', 1, 0), (40, 100, '/f40', 'u40', 'enc40', 2, 0)");
        sql("INSERT INTO APP_ClientGroup (id, name) VALUES (4, 'group four')");
        sql("INSERT INTO APP_ClientGroupAssoc (clientGroupId, clientId) VALUES (4, 100), (4, 101), (4, 102),"
            " (4, 103)");
        sql("INSERT INTO MMHost (ClientId) VALUES (100), (101), (102)");
        sql("INSERT INTO APP_Client (id, name) VALUES (101, 'ma101'), (102, 'o''ma')");
        sql("INSERT INTO NBGlobalParam (name, value) VALUES ('EnableStoragePool', '1')");
    }
    void TearDown() override {
        ZKMMDeviceInfo::resetControllerListCalls();
        MMStoragePoolClientGroupAssociationDB::failNextSetValue(0, "");
    }


    Sharing share(int pool, int group, bool setAssociation, DBtran* tran = nullptr, int procInput3 = 0,
                  const std::string& procInput4 = "") {
        Sharing s;
        s.ok = hx.ShareMediaAgentsInStoragePool(pool, group, procInput3, "group four", 0, 0, setAssociation,
                                                s.errorCode, s.errorText, s.poolName, s.byDevice, tran, procInput4, 0);
        return s;
    }

    static std::vector<int> calledDevices() {
        std::vector<int> devices;
        for (const auto& call : ZKMMDeviceInfo::controllerListCalls()) devices.push_back(call.deviceId);
        return devices;
    }

    // The associations as "pool:group", joined by spaces ("" for none).
    std::string associations() const {
        return catalog.text("SELECT group_concat(storagePoolId || ':' || clientGroupId, ' ') FROM"
                            " (SELECT * FROM MMStoragePoolClientGroupAssociation ORDER BY 1, 2)");
    }

    zk::log::Capture log;
    ArchiveManagerHX hx{nullptr};
};

}  // namespace pools::test
