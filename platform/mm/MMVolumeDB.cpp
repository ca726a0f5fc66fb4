/*
 * Looks up the volume with the highest id in a media group and copies it into the caller's record.
 * A group without volumes is a success with a blank record, while a failure sets the error state
 * and leaves the record as the caller passed it.
 */
#include "platform/mm/MMVolumeDB.h"

#include <cstdint>
#include <cstdio>
#include <string>

#include "platform/db/DBQuery.h"
#include "platform/db/DBResult.h"

namespace {
constexpr const char* kCurrentVolumeSql =
    "SELECT VolumeId, VolumeName, MediaId FROM MMVolume WHERE MediaGroupId = ? ORDER BY VolumeId DESC LIMIT 1";
}  // namespace

int MMVolumeDB::getCurrentVolumeByMediaGroupId(int mediaGroupId, MMVolume_t& volume, long long, bool, bool,
                                               DBtran* tran, long long) {
    clearError();
    zk::db::DBRowValues row;
    std::string error;
    int rc = zk::db::queryOneRow(tran, kCurrentVolumeSql, {zk::db::DBValue(static_cast<long long>(mediaGroupId))}, row,
                                 &error);
    if (rc == zk::db::DB_NO_DATA) {
        volume = MMVolume_t{};
        return 0;
    }
    if (rc != zk::db::DB_OK) {
        setError(rc, error, rc);
        return rc;
    }
    const long long volumeId = zk::db::asInt64(row[0]);
    // Tested before the first field is written, so a refused id leaves no half-filled record.
    // 2147483647 still fits; 2147483648 does not.
    if (volumeId < INT32_MIN || volumeId > INT32_MAX) {
        setError(zk::db::DB_BAD_CALL, "volume id " + std::to_string(volumeId) + " does not fit the volume record");
        return zk::db::DB_BAD_CALL;
    }
    volume.volumeId = static_cast<int32_t>(volumeId);
    // A name longer than 112 characters is cut, and the terminator is written in either case.
    std::snprintf(volume.volumeName, sizeof volume.volumeName, "%s", zk::db::asText(row[1]).c_str());
    volume.mediaId = static_cast<int32_t>(zk::db::asInt64(row[2]));
    volume.mediaGroupId = mediaGroupId;
    return 0;
}
