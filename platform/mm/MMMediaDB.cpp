/*
 * Finds the medium that holds a volume, together with its hardware key, in one joined query. The
 * media record is written only after the row has been read; failures return -1 with the database's
 * code in the error state.
 */
#include "platform/mm/MMMediaDB.h"

#include <cstdio>

#include "platform/db/DBCatalog.h"
#include "platform/db/DBQuery.h"
#include "platform/mm/MMDebug.h"
#include "platform/mm/MMMedia.h"

namespace {

// The hardware key of a medium, when the media manager keeps one.
const zk::db::PlatformTables kTables(R"(
CREATE TABLE IF NOT EXISTS MMMediaHwEncKey (
    MediaId INTEGER PRIMARY KEY,
    HwEncKey VARCHAR(114) NOT NULL DEFAULT ''
);
)");

// The inner join to MMMedia makes a volume without a medium row count as not found, while the left
// join keeps a medium that has no key and gives it an empty one.
constexpr const char* kMediaOfVolumeSql =
    "SELECT M.MediaId, COALESCE(K.HwEncKey, '') FROM MMVolume V JOIN MMMedia M ON M.MediaId = V.MediaId"
    " LEFT JOIN MMMediaHwEncKey K ON K.MediaId = M.MediaId WHERE V.VolumeId = ?";

}  // namespace

int MMMediaDB::getInfoByVolId(int volumeId, MMMedia_t& media, DBtran* tran) {
    clearError();
    zk::db::DBRowValues row;
    std::string error;
    const int rc = zk::db::queryOneRow(tran, kMediaOfVolumeSql, {volumeId}, row, &error);
    if (rc != 0) {
        setError(rc, rc == 100 ? "no medium for volume " + std::to_string(volumeId) : error);
        m_debug.Debug("MMMediaDB::getInfoByVolId", "Media of volume [%d] not read: [%d]", volumeId, rc);
        return -1;
    }
    media.mediaId = static_cast<int32_t>(zk::db::asInt64(row[0]));
    // The 115-byte field fits the column's declared 114 characters plus the terminator.
    std::snprintf(media.hwEncKey, sizeof(media.hwEncKey), "%s", zk::db::asText(row[1]).c_str());
    return 0;
}
