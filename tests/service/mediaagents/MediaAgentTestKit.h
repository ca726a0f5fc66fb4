#pragma once
// A small catalogue for the media-agent look-ups:
//  - policy 10 "SP-Main": primary copy 101 (precedence 1) and secondary copy
//    102 (precedence 2), default snapshot copy 103; policy 40 is the analytics
//    policy with copy 401;
//  - copy 101 writes through data path 1 (media agent 910, drive pool 50 of
//    library 70, its default) and data path 2 (media agent 911, drive pool 51
//    of library 71); copy 102 through data path 3 (911, pool 51); copy 103
//    through data path 4 (912, no drive pool); copy 401 through data path 5
//    (911); data path 1 draws on spare group 7 "spares-a";
//  - policy 20 "SP-Log" is subclient 500's log and index policy: its copies 201
//    (precedence 1) and 202 (precedence 2) write through media agent 912 (drive
//    pool 52, which holds no media group), so
//    a look-up that takes the wrong one of the subclient's policies answers 912;
//  - media agents 910, 911 and 912 are enabled and online; clients 900
//    (subclient 500's client, Windows), 920 (release 11), 921 (release 12) and
//    922 (release 15, Unix);
//  - subclient 500 (type 33) of client 900 has data policy 10; streams 1 and 2 of
//    copy 101 on media groups 80 (pool 50) and 81 (pool 51); volume 300 on
//    media group 80, volume 301 on media group 81.
#include <gtest/gtest.h>

#include <string>

#include "frame/ArchiveManagerHX.h"
#include "platform/db/DBFaults.h"
#include "platform/log/LogCapture.h"
#include "platform/settings/Settings.h"
#include "tests/support/TestCatalog.h"

namespace matest {

inline bool hasEvent(const zk::log::Capture& capture, int messageId, long long jobId = -1) {
    for (const auto& event : capture.events())
        if (event.messageId == messageId && (jobId < 0 || event.jobId == jobId)) return true;
    return false;
}

class MediaAgentTest : public zk::test::CatalogTest {
protected:
    void SetUp() override {
        zk::settings::set("Hubrix", "ARCHIVE_DIAGNOSTIC_LOGGING", "0");
        sql("INSERT INTO archGroup (id, name, defaultCopy, defaultSnapCopy, type) VALUES"
            " (10, 'SP-Main', 101, 103, 1), (20, 'SP-Log', 201, 0, 1), (40, 'SP-Analytics', 401, 0, 4);"
            "INSERT INTO archGroupCopy (id, archGroupId, copy, name, isActive, type) VALUES"
            " (101, 10, 1, 'Primary', 1, 1), (102, 10, 2, 'Secondary', 1, 2), (103, 10, 3, 'Snap', 1, 1),"
            " (201, 20, 1, 'LogPrimary', 1, 1), (202, 20, 2, 'LogSecondary', 1, 2), (401, 40, 1, 'AnalyticsPrimary', 1, 1);"
            "INSERT INTO simOperatingSystem (id, osFamily) VALUES (31, 1), (32, 2);"
            "INSERT INTO APP_Client (id, name, net_hostname, releaseId, simOperatingSystemId, zkdPort, evmgrcPort) "
            "VALUES"
            " (900, 'client1', 'client1.net', 15, 31, 8400, 8401), (910, 'ma1', 'ma1.net', 15, 31, 8400, 8401),"
            " (911, 'ma2', 'ma2.net', 15, 31, 8400, 8401), (912, 'ma3', 'ma3.net', 15, 31, 8400, 8401),"
            " (920, 'dest11', 'dest11.net', 11, 31, 0, 0), (921, 'dest12', 'dest12.net', 12, 31, 0, 0),"
            " (922, 'dest15', 'dest15.net', 15, 32, 0, 0);"
            "INSERT INTO MMHost (ClientId, Attribute) VALUES (910, 5), (911, 6), (912, 7);"
            "INSERT INTO MMLibrary (LibraryId, AliasName, LibraryTypeId) VALUES (70, 'lib70', 3), (71, 'lib71', 3);"
            "INSERT INTO MMMasterPool (MasterPoolId, MasterPoolName, LibraryId) VALUES (60, 'mp60', 70), (61, 'mp61', "
            "71);"
            "INSERT INTO MMDrivePool (DrivePoolId, DrivePoolName, DrivePoolType, MasterPoolId, ClientId) VALUES"
            " (50, 'dp50', 10001, 60, 910), (51, 'dp51', 10001, 61, 911), (52, 'dp52', 10001, 60, 912);"
            "INSERT INTO MMSpareGroup (SpareGroupId, SpareGroupName) VALUES (7, 'spares-a');"
            "INSERT INTO MMDataPath (DataPathId, CopyId, DrivePoolId, HostClientId, Flag, SpareGroupId) VALUES"
            " (1, 101, 50, 910, 1, 7), (2, 101, 51, 911, 0, 0), (3, 102, 51, 911, 1, 0), (4, 103, 0, 912, 1, 0),"
            " (5, 401, 51, 911, 1, 0), (6, 201, 52, 912, 1, 0), (7, 202, 52, 912, 1, 0);"
            "INSERT INTO APP_Application (id, clientId, appTypeId, instance, backupSet, subclientName, dataArchGrpID,"
            " logArchGrpID) VALUES (500, 900, 33, 1, 1, 'default', 10, 20);"
            "INSERT INTO MMMediaGroup (MediaGroupId, DrivePoolId) VALUES (80, 50), (81, 51);"
            "INSERT INTO archStream (archGroupId, archGroupCopyId, stream, mediaGroupId) VALUES"
            " (10, 101, 2, 81), (10, 101, 1, 80), (10, 102, 1, 81);"
            "INSERT INTO MMMedia (MediaId, BarCode, MediaTypeId) VALUES (1, 'B1', 10001);"
            "INSERT INTO MMVolume (VolumeId, VolumeName, MediaId, MediaGroupId) VALUES (300, 'V300', 1, 80),"
            " (301, 'V301', 1, 81);");
    }


    zk::log::Capture capture;
    ArchiveManagerHX hx{nullptr};
};

}  // namespace matest
