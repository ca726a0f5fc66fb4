#pragma once
// Where a data mover finds a volume, as the media manager describes it: the
// volume lies on a medium of a library, in a folder of a mount path (media kind
// 7) whose storage device carries a device value, and a drive serves the
// medium. The ids do not meet those of the other fixtures.
#include <string>

#include "tests/support/TestCatalog.h"

namespace zk::test {

struct DataMoverMedia {
    int volumeId = 600;
    int mediaId = 161;
    int libraryId = 170;
    int masterPoolId = 160;
    int mountPathId = 165;
    int mediaKind = 7;
    int deviceId = 166;
    int deviceValue = 9;
    int driveId = 167;
};

// Puts the rows in; an existing volume row is moved onto the medium.
inline int seedDataMoverMedia(const TestCatalog& catalog, const DataMoverMedia& m = {}) {
    const auto n = [](int v) { return std::to_string(v); };
    return catalog.exec(
        "INSERT OR IGNORE INTO MMLibrary (LibraryId, AliasName) VALUES (" + n(m.libraryId) + ", 'lib" +
        n(m.libraryId) + "');"
        "INSERT OR IGNORE INTO MMMasterPool (MasterPoolId, LibraryId) VALUES (" + n(m.masterPoolId) + ", " +
        n(m.libraryId) + ");"
        "INSERT OR IGNORE INTO MMMountPath (MountPathId, MasterPoolId, MountPathName) VALUES (" + n(m.mountPathId) +
        ", " + n(m.masterPoolId) + ", '/mnt/mp" + n(m.mountPathId) + "');"
        "INSERT OR IGNORE INTO MMMedia (MediaId, BarCode, MediaTypeId) VALUES (" + n(m.mediaId) + ", 'M" +
        n(m.mediaId) + "', 10001);"
        "INSERT INTO MMVolume (VolumeId, VolumeName, MediaId) VALUES (" + n(m.volumeId) + ", 'V" + n(m.volumeId) +
        "', " + n(m.mediaId) + ") ON CONFLICT (VolumeId) DO UPDATE SET MediaId = excluded.MediaId;"
        "INSERT INTO MMMediaLocation (MediaId, LibraryId, MountPathId, MediaKind) VALUES (" + n(m.mediaId) + ", " +
        n(m.libraryId) + ", " + n(m.mountPathId) + ", " + n(m.mediaKind) + ");"
        "INSERT OR IGNORE INTO MMDevice (DeviceId, DeviceName, DeviceValue) VALUES (" + n(m.deviceId) + ", 'dev" +
        n(m.deviceId) + "', " + n(m.deviceValue) + ");"
        "INSERT OR IGNORE INTO MMMountPathToStorageDevice (MountPathId, DeviceAccessType, DeviceId) VALUES (" +
        n(m.mountPathId) + ", 1, " + n(m.deviceId) + ");"
        "INSERT INTO MMDrive (DriveId, DriveName, MediaId) VALUES (" + n(m.driveId) + ", 'drive" + n(m.driveId) +
        "', " + n(m.mediaId) + ");");
}

}  // namespace zk::test
