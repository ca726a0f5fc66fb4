/*
 * Answers questions about media, libraries, drives, devices and mount paths from the media
 * manager's tables. A single-row look-up hands an SQL text and one id to readOne, which clears the
 * old error, runs the query, and records and logs a failure; the look-up then copies the columns
 * by position into the caller's record. The select lists and the row indexes must therefore change
 * together. Records are written only after a successful read. The mount path list and the
 * threshold update run their own statements but keep the error state in the same way.
 */
#include "platform/mm/MMDataMoverLookups.h"

#include <cstdio>
#include <string>
#include <vector>

#include "platform/db/DBCatalog.h"
#include "platform/db/DBQuery.h"
#include "platform/mm/MMDebug.h"

namespace {

using zk::db::asInt64;
using zk::db::asText;
using zk::db::DBRowValues;

// Narrows the database's 64-bit number to the width of the record fields, so it suits only ids,
// kinds and similar values that fit an int.
int asInt(const zk::db::DBValue& value) { return static_cast<int>(asInt64(value)); }

// N is deduced from the target array, so the text is cut to N - 1 characters and stays
// zero-terminated: a field of 128 bytes takes at most 127 characters.
template <size_t N>
void copyText(char (&target)[N], const zk::db::DBValue& value) {
    std::snprintf(target, N, "%s", asText(value).c_str());
}

// Where an exported medium is kept, by the media manager's export locations.
const zk::db::PlatformTables kTables(R"(
CREATE TABLE IF NOT EXISTS MMMediaExportLocation (
    MediaId INTEGER PRIMARY KEY,
    ExportLocationId INTEGER NOT NULL DEFAULT 0,
    LocationName VARCHAR(63) NOT NULL DEFAULT ''
);
)");

// The left join keeps a medium without an export row and gives it location 0 and an empty name;
// only a missing MMMedia row makes the look-up fail with 100.
constexpr const char* kMediaInfoSql =
    "SELECT M.BarCode, COALESCE(E.ExportLocationId, 0), COALESCE(E.LocationName, '') FROM MMMedia M"
    " LEFT JOIN MMMediaExportLocation E ON E.MediaId = M.MediaId WHERE M.MediaId = ?1";
// Library 0 is filtered out so that a medium placed in no library counts as not found. A library
// id that has no MMLibrary row is still returned, with an empty alias.
constexpr const char* kLibraryOfMediaSql =
    "SELECT L.LibraryId, COALESCE(B.AliasName, '') FROM MMMediaLocation L"
    " LEFT JOIN MMLibrary B ON B.LibraryId = L.LibraryId WHERE L.MediaId = ?1 AND L.LibraryId <> 0";

// A disk or cloud medium without a location row is held by the library of its
// media group's drive pool.
constexpr const char* kMediaSql =
    "SELECT V.MediaId, COALESCE(M.BarCode, ''), COALESCE(NULLIF(L.LibraryId, 0), MP.LibraryId, 0),"
    " COALESCE(L.MountPathId, 0), COALESCE(L.MediaKind, 0) FROM MMVolume V"
    " LEFT JOIN MMMedia M ON M.MediaId = V.MediaId LEFT JOIN MMMediaLocation L ON L.MediaId = V.MediaId"
    " LEFT JOIN MMMediaGroup G ON G.MediaGroupId = V.MediaGroupId LEFT JOIN MMDrivePool D ON D.DrivePoolId = G.DrivePoolId"
    " LEFT JOIN MMMasterPool MP ON MP.MasterPoolId = D.MasterPoolId WHERE V.VolumeId = ?1";
constexpr const char* kLibrarySql = "SELECT LibraryId, AliasName FROM MMLibrary WHERE LibraryId = ?1";
constexpr const char* kDriveSql = "SELECT DriveId, DriveName FROM MMDrive WHERE DriveId = ?1";
constexpr const char* kDriveOfMediaSql =
    "SELECT DriveId, DriveName FROM MMDrive WHERE MediaId = ?1 ORDER BY DriveId LIMIT 1";
constexpr const char* kDeviceSql = "SELECT DeviceId, DeviceName, DeviceValue FROM MMDevice WHERE DeviceId = ?1";
constexpr const char* kStorageDeviceSql =
    "SELECT MountPathId, DeviceAccessType, DeviceId FROM MMMountPathToStorageDevice WHERE MountPathId = ?1";
// A mount path names its master pool, not its library, so the join through MMMasterPool finds the
// library's paths.
constexpr const char* kMountPathsSql =
    "SELECT P.MountPathId, P.MountPathTypeId FROM MMMountPath P JOIN MMMasterPool MP"
    " ON MP.MasterPoolId = P.MasterPoolId WHERE MP.LibraryId = ?1 ORDER BY P.MountPathId";
// Drive pool and mount path are matched by the master pool they share.
constexpr const char* kMountPathOfDrivePoolSql =
    "SELECT P.MountPathId, P.MountPathTypeId FROM MMMountPath P JOIN MMDrivePool D"
    " ON D.MasterPoolId = P.MasterPoolId WHERE D.DrivePoolId = ?1 ORDER BY P.MountPathId LIMIT 1";
// Makes the library's row here or changes its threshold; no library, no row.
constexpr const char* kThresholdSql =
    "INSERT INTO MMLibraryProperties (LibraryId, ThresholdPercentage) SELECT LibraryId, ?2 FROM MMLibrary"
    " WHERE LibraryId = ?1 ON CONFLICT (LibraryId) DO UPDATE SET ThresholdPercentage = excluded.ThresholdPercentage";

}  // namespace

int MMDataMoverReader::readOne(const char* what, const char* sql, int id, DBRowValues& row, DBtran* tran) {
    clearError();
    std::string error;
    const int rc = zk::db::queryOneRow(tran, sql, {id}, row, &error);
    if (rc == 0) return 0;
    // When the query gives no text of its own, one is made from the arguments: "drive" and id 7
    // give "No drive [7]".
    if (error.empty()) error = std::string("No ") + what + " [" + std::to_string(id) + "]";
    setError(rc, error, rc);
    m_debug.Debug("MMDataMoverReader", "The %s [%d] was not read: [%d] [%s]", what, id, rc, error.c_str());
    return rc;
}

int ZKMMDBMediaInfo::getMediaInfoForDM(int volumeId, const char*, REL100MMMediaInfoForDM& rec,
                                       MMOtherRetArgsForMediaInfo&, int) {
    DBRowValues row;
    // The query prefers the library of the medium's location. If that is 0 and the master pool
    // belongs to library 5, NULLIF turns the 0 into null and COALESCE moves on to 5. With neither,
    // the library is 0 and the read still succeeds.
    if (const int rc = readOne("medium of volume", kMediaSql, volumeId, row, nullptr); rc != 0) return rc;
    rec.mediaId = asInt(row[0]);
    copyText(rec.field2, row[1]);
    rec.libraryId = asInt(row[2]);
    rec.mountPathId = asInt(row[3]);
    rec.mediaKind = asInt(row[4]);
    return 0;
}

int ZKMMDBMediaInfo::getMediaInfo(MMGetMediaInfoReq& req, MMGetMediaInfoResp& resp) {
    DBRowValues row;
    if (const int rc = readOne("medium", kMediaInfoSql, req.mediaId, row, nullptr); rc != 0) return rc;
    copyText(resp.mediaLabel, row[0]);
    resp.exportLocationId = asInt(row[1]);
    copyText(resp.exportLocationName, row[2]);
    return 0;
}

int ZKMMDBMediaInfo::getLibForMedia(MMGetLibForMediaReq& req, MMGetLibForMediaResp& resp) {
    DBRowValues row;
    if (const int rc = readOne("library of medium", kLibraryOfMediaSql, req.mediaId, row, nullptr); rc != 0)
        return rc;
    resp.libInfo.libraryId = asInt(row[0]);
    copyText(resp.libInfo.field2, row[1]);
    return 0;
}

int ZKMMDBLibInfo::getLibInfoForDM(int libraryId, MMLibInfoForDM& rec) {
    DBRowValues row;
    if (const int rc = readOne("library", kLibrarySql, libraryId, row, nullptr); rc != 0) return rc;
    rec.libraryId = asInt(row[0]);
    copyText(rec.field2, row[1]);
    return 0;
}

int ZKMMDBLibInfo::setThresholdPercentage(int libraryId, int percentage, DBtran* tran) {
    clearError();
    std::string error;
    // One statement covers both cases: a library without a properties row gets one, and an
    // existing row has only its threshold replaced. The percentage is stored as given.
    const int rc = zk::db::execStatement(tran, kThresholdSql, {libraryId, percentage}, &error);
    if (rc == 0) return 0;
    if (error.empty()) error = "No library [" + std::to_string(libraryId) + "]";
    setError(rc, error, rc);
    m_debug.Debug("ZKMMDBLibInfo", "The threshold of library [%d] was not set: [%d] [%s]", libraryId, rc,
                  error.c_str());
    return rc;
}

int ZKMMDBDriveInfo::getDriveInfoForDM(int driveId, MMDriveInfoForDM& rec) {
    DBRowValues row;
    if (const int rc = readOne("drive", kDriveSql, driveId, row, nullptr); rc != 0) return rc;
    rec.driveId = asInt(row[0]);
    copyText(rec.field2, row[1]);
    return 0;
}

int MMDriveDB::getInfoByMid(int mediaId, MMDrive_t& rec, DBtran* tran) {
    DBRowValues row;
    // Every failure becomes -1 here, so a caller that must tell a medium without a drive from a
    // database error has to ask getErrorCode().
    if (readOne("drive of medium", kDriveOfMediaSql, mediaId, row, tran) != 0) return -1;
    rec.driveId = asInt(row[0]);
    copyText(rec.field2, row[1]);
    return 0;
}

int MMDeviceDB::getInfo(int deviceId, MMDevice_t& rec, DBtran* tran) {
    DBRowValues row;
    if (const int rc = readOne("storage device", kDeviceSql, deviceId, row, tran); rc != 0) return rc;
    rec.deviceId = asInt(row[0]);
    copyText(rec.field2, row[1]);
    rec.deviceValue = asInt(row[2]);
    return 0;
}

int MMMountPathToStorageDeviceDB::getInfoByMountPath(int mountPathId, MMMountPathToStorageDevice_t& rec,
                                                     DBtran* tran) {
    DBRowValues row;
    if (const int rc = readOne("storage device of mount path", kStorageDeviceSql, mountPathId, row, tran); rc != 0)
        return rc;
    rec.field1 = asInt(row[0]);
    rec.field2 = asInt(row[1]);
    // This is the id that MMDeviceDB::getInfo takes, so the two look-ups together lead from a
    // mount path to its device.
    rec.storageDeviceId = asInt(row[2]);
    return 0;
}

int MMMountPathDB::getListForLibrary(int libraryId, MMMountPath_t*& list, int& count, DBtran* tran) {
    clearError();
    // Both outputs are reset before the query, so after a failure the caller can still delete[]
    // the list. The pointer passed in is overwritten, not freed, so it must not own an array.
    list = nullptr;
    count = 0;
    std::vector<DBRowValues> rows;
    std::string error;
    if (const int rc = zk::db::queryRows(tran, kMountPathsSql, {libraryId}, rows, &error); rc != 0) {
        setError(rc, error, rc);
        m_debug.Debug("MMMountPathDB", "Mount paths of library [%d] not read: [%d] [%s]", libraryId, rc,
                      error.c_str());
        return -1;
    }
    // A library without mount paths is a success with a null list, whereas getMountPathByDrivePool
    // reports 100 when it finds none.
    if (rows.empty()) return 0;
    list = new MMMountPath_t[rows.size()];
    for (const auto& row : rows) {
        // count serves as the write index and ends equal to the number of rows.
        list[count].mountPathId = asInt(row[0]);
        list[count].mountPathTypeId = asInt(row[1]);
        ++count;
    }
    return 0;
}

int MMMountPathDB::getMountPathByDrivePool(int drivePoolId, MMMountPath_t& rec, DBtran* tran) {
    DBRowValues row;
    if (const int rc = readOne("mount path of drive pool", kMountPathOfDrivePoolSql, drivePoolId, row, tran); rc != 0)
        return rc;
    rec.mountPathId = asInt(row[0]);
    rec.mountPathTypeId = asInt(row[1]);
    return 0;
}
