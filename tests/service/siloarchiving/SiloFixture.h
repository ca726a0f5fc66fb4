#pragma once
// A catalogue with one silo copy that archives a dedup copy.
//
// Silo copy 201 archives dedup copy 101 (dedup databases archived: bit
// 0x20000); silo copy 202 archives dedup copy 102 (bit clear). Media agent ma1
// (910) hosts the data path of copy 101 (master pool 1), ma2 (911) that of
// copy 201 (master pool 2), ma3 (912) that of copy 102; client cl (913) is no
// media agent. Mount path A (1, master pool 1, login ua/enc-a) holds volumes 1,
// 2 and 4, mount path B (2, master pool 2, login ub/enc-b) volumes 3 and 5.
// Store 1 of copy 101: volumes 1 (chunks 10, 11), 2 (chunk 12), 3 (chunk 13)
// not archived, volume 4 (chunk 14) archived. Store 2 of copy 102: volume 5
// (chunk 15) archived. Archive files 1 and 2 have data on volume 1, 3 on 2.
// Dedup stores of copy 101: 1 ready to archive (sub-stores 11 and 12 on access
// path 7), 3 not sealed (sub-store 31 on path 9), 4 marked by job 500 before
// (sub-store 41 on path 3); store 2 of copy 102 would be ready.
#include <gtest/gtest.h>

#include <string>

#include "platform/log/LogCapture.h"
#include "platform/settings/Settings.h"
#include "tests/support/TestCatalog.h"

namespace silotest {

constexpr uint64_t kSiloCopy = 201;
constexpr uint64_t kOtherSiloCopy = 202;

class SiloFixture : public zk::test::CatalogTest {
protected:
    void SetUp() override {
        zk::settings::set("Hubrix", "ARCHIVE_DIAGNOSTIC_LOGGING", "1");
        sql("INSERT INTO archGroup (id, name, defaultCopy) VALUES (10, 'SP10', 101);"
            "INSERT INTO archGroupCopy (id, archGroupId, copy, name, sourceCopyId, dedupeFlags) VALUES"
            " (101, 10, 1, 'Dedup', 0, 131072), (102, 10, 3, 'Dedup2', 0, 0), (201, 10, 2, 'Silo', 101, 0),"
            " (202, 10, 4, 'Silo2', 102, 0);"
            "INSERT INTO APP_Client (id, name, net_hostname) VALUES (910, 'ma1', 'ma1.example.com'),"
            " (911, 'ma2', 'ma2.example.com'), (912, 'ma3', 'ma3.example.com'), (913, 'cl', 'cl.example.com');"
            "INSERT INTO MMHost (ClientId) VALUES (910), (911), (912);"
            "INSERT INTO MMDrivePool (DrivePoolId, MasterPoolId) VALUES (1, 1), (2, 2), (3, 3);"
            "INSERT INTO MMDataPath (DataPathId, CopyId, DrivePoolId, HostClientId) VALUES (1, 101, 1, 910),"
            " (2, 201, 2, 911), (3, 102, 3, 912);"
            "INSERT INTO MMMountPath (MountPathId, MasterPoolId, MountPathName, UserName, Password) VALUES"
            " (1, 1, 'A', 'ua', 'enc-a'), (2, 2, 'B', 'ub', 'enc-b');"
            "INSERT INTO MMMediaLocation (MediaId, MountPathId) VALUES (1, 1), (2, 1), (3, 2), (4, 1), (5, 2);"
            "INSERT INTO MMVolume (VolumeId, VolumeName, MediaId, SIDBStoreId, SiloStatus) VALUES"
            " (1, 'V1', 1, 1, 0), (2, 'V2', 2, 1, 1), (3, 'V3', 3, 1, 0), (4, 'V4', 4, 1, 2), (5, 'V5', 5, 2, 3),"
            " (6, 'V6', 0, 3, 2);"
            "INSERT INTO archChunk (id, quadrelId, volumeId) VALUES (10, 2, 1), (11, 2, 1), (12, 2, 2), (13, 2, 3),"
            " (14, 2, 4), (15, 2, 5);"
            "INSERT INTO archFileSiloVolume (archFileId, quadrelId, siloVolumeId) VALUES (1, 2, 1), (2, 2, 1),"
            " (3, 2, 2);"
            "INSERT INTO APP_Quadrel (id, number, hxGUID) VALUES (2, 77, 'guid-77');"
            "INSERT INTO archCopySIDBStore (CopyId, SIDBStoreId, QuadrelId) VALUES (101, 1, 2), (102, 2, 2),"
            " (101, 3, 2), (101, 4, 2);"
            "INSERT INTO IdxSIDBStore (SIDBStoreId, QuadrelId, SealedTime, FirstBackupTime, TotalDataSizeBytes,"
            " SIDBSiloStatus, SIDBSiloJobId) VALUES (1, 2, 100, 100, 5000, 0, 0), (2, 2, 100, 100, 5000, 1, 0),"
            " (3, 2, 0, 100, 5000, 0, 0), (4, 2, 0, 0, 0, 2, 500);"
            "INSERT INTO IdxSIDBSubStore (SIDBStoreId, SubStoreId, quadrelId, IdxAccessPathId) VALUES"
            " (1, 11, 2, 7), (1, 12, 2, 7), (3, 31, 2, 9), (4, 41, 2, 3);"
            "INSERT INTO IdxAccessPath (IdxAccessPathId, ClientId, IdxCacheId, Path, Username, Password) VALUES"
            " (7, 910, 1, '/ddb/7', 'u7', 'enc-7'), (3, 910, 1, '/ddb/3', 'u3', 'enc-3'),"
            " (9, 910, 1, '/ddb/9', 'u9', 'enc-9')");
    }


    zk::log::Capture capture;
};

}  // namespace silotest
