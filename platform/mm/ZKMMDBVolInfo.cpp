/*
 * Finds the media agent and drive pool through which a volume can be reached. Each kind of look-up
 * has its own SQL statement, but both return one row with the same columns, so readMediaAgent can
 * run either and fill the record. The last column is a state worked out in SQL: 0 for a usable
 * media agent, otherwise the error code to report. The restore variant goes through the ordinary
 * look-up.
 */
#include "platform/mm/ZKMMDBVolInfo.h"

#include <cstdio>

#include "platform/db/DBQuery.h"
#include "platform/mm/MMDebug.h"

namespace {

// The drive pool's own client ranks -1, ahead of the data paths. A path with the lowest Flag bit
// set ranks by its id, others 1000000 higher: path 12 with the bit ranks 12, path 3 without it
// 1000003. Usable candidates sort before unusable ones whatever their rank, so a row with a
// nonzero state means that none was usable. The state tests run in order: a host both powered off
// and offline gives 346, not 357.
constexpr const char* kCandidateSql =
    "WITH Vol AS (SELECT V.VolumeId, V.VolumeName, V.MediaId, V.MediaGroupId, D.DrivePoolId, D.DrivePoolType,"
    "  D.MasterPoolId, D.ClientId FROM MMVolume V JOIN MMMediaGroup MG ON MG.MediaGroupId = V.MediaGroupId"
    "  JOIN MMDrivePool D ON D.DrivePoolId = MG.DrivePoolId WHERE V.VolumeId = ?1),"
    " Candidate(clientId, rank) AS (SELECT ClientId, -1 FROM Vol WHERE ClientId > 0"
    "  UNION ALL SELECT P.HostClientId, (1 - (P.Flag & 1)) * 1000000 + P.DataPathId"
    "  FROM MMDataPath P JOIN Vol ON P.DrivePoolId = Vol.DrivePoolId WHERE P.HostClientId > 0) "
    "SELECT C.clientId, COALESCE(H.MMHostEnabled, 0), COALESCE(H.OfflineReason, 0), COALESCE(H.MMHostSoftState, 0),"
    " COALESCE(H.MMHostType, 0), COALESCE(CL.name, ''), COALESCE(CL.net_hostname, ''), Vol.VolumeName, Vol.MediaId,"
    " Vol.DrivePoolId, Vol.DrivePoolType, COALESCE(MP.LibraryId, 0), Vol.MediaGroupId, Vol.MasterPoolId,"
    " CASE WHEN H.ClientId IS NULL OR H.MMHostEnabled = 0 THEN 383 WHEN H.MMHostSoftState = 2 THEN 346"
    "  WHEN H.OfflineReason <> 0 THEN 357 ELSE 0 END AS state "
    "FROM Candidate C, Vol LEFT JOIN MMHost H ON H.ClientId = C.clientId LEFT JOIN APP_Client CL ON CL.id = C.clientId"
    " LEFT JOIN MMMasterPool MP ON MP.MasterPoolId = Vol.MasterPoolId "
    "ORDER BY CASE WHEN state = 0 THEN 0 ELSE 1 END, C.rank LIMIT 1";

// ?1 the volume, ?2 the media agent; the columns of kCandidateSql.
constexpr const char* kSpareSql =
    "SELECT ?2, COALESCE(H.MMHostEnabled, 0), COALESCE(H.OfflineReason, 0), COALESCE(H.MMHostSoftState, 0),"
    " COALESCE(H.MMHostType, 0), COALESCE(CL.name, ''), COALESCE(CL.net_hostname, ''), V.VolumeName, V.MediaId,"
    " D.DrivePoolId, D.DrivePoolType, COALESCE(MP.LibraryId, 0), V.MediaGroupId, D.MasterPoolId,"
    " CASE WHEN H.ClientId IS NULL OR H.MMHostEnabled = 0 THEN 383 WHEN H.MMHostSoftState = 2 THEN 346"
    "  WHEN H.OfflineReason <> 0 THEN 357 ELSE 0 END "
    "FROM MMVolume V JOIN MMDrivePool D ON D.DrivePoolId = (SELECT P.DrivePoolId FROM MMDataPath P"
    "  WHERE P.HostClientId = ?2 ORDER BY 1 - (P.Flag & 1), P.DataPathId LIMIT 1)"
    " LEFT JOIN MMHost H ON H.ClientId = ?2 LEFT JOIN APP_Client CL ON CL.id = ?2"
    " LEFT JOIN MMMasterPool MP ON MP.MasterPoolId = D.MasterPoolId WHERE V.VolumeId = ?1";

// These are positions in the select lists of both statements. Adding or moving a column means
// changing kCandidateSql, kSpareSql and this list together, or the record is filled from the wrong
// columns.
enum Column {
    kColClient,
    kColEnabled,
    kColOffline,
    kColSoftState,
    kColHostType,
    kColName,
    kColNetHost,
    kColVolName,
    kColMedia,
    kColPool,
    kColPoolType,
    kColLibrary,
    kColMediaGroup,
    kColMasterPool,
    kColState
};

// Cuts the text to size - 1 characters and terminates it.
void copyText(char* target, size_t size, const std::string& text) { std::snprintf(target, size, "%s", text.c_str()); }

}  // namespace

int ZKMMDBVolInfo::getMediaAgentAndDrivePoolForVolume(int volumeId, int, long long, ZKMMDBMediaAgentMedia_t& rec, int) {
    return readMediaAgent(kCandidateSql, {volumeId}, volumeId, rec);
}

// The drive pool is taken from the media agent's data paths, not from the volume's media group,
// which a spare volume lacks. Without a data path the join yields no row, which ends as 322 just
// like an unknown volume.
int ZKMMDBVolInfo::getDrivePoolForMediaAgentAndSpareVolume(int volumeId, int mediaAgentId, long long,
                                                         ZKMMDBMediaAgentMedia_t& rec) {
    return readMediaAgent(kSpareSql, {volumeId, mediaAgentId}, volumeId, rec);
}

int ZKMMDBVolInfo::readMediaAgent(const char* sql, const zk::db::DBRowValues& params, int volumeId,
                                  ZKMMDBMediaAgentMedia_t& rec) {
    clearError();
    zk::db::DBRowValues row;
    std::string error;
    const int rc = zk::db::queryOneRow(nullptr, sql, params, row, &error);
    // No row is a finding about the volume, not a database failure, so it gets its own code and is
    // not logged.
    if (rc == 100) {
        setError(kVolumeWithoutMediaAgent, "No media agent can reach volume [" + std::to_string(volumeId) + "]");
        return -1;
    }
    if (rc != 0) {
        setError(rc, error);
        m_debug.Debug("ZKMMDBVolInfo", "Media agent of volume [%d] not read: [%d] [%s]", volumeId, rc, error.c_str());
        return -1;
    }
    using zk::db::asInt64;
    // Set before the state is tested, so that a caller told 346, for example, still learns which
    // media agent is powered off. The other fields are untouched on that way out.
    rec.mediaAgentId = static_cast<int>(asInt64(row[kColClient]));
    const int state = static_cast<int>(asInt64(row[kColState]));
    // The state computed in SQL is already an error code and is passed on unchanged.
    if (state != 0) {
        setError(state, "Media agent [" + std::to_string(rec.mediaAgentId) + "] of volume [" +
                            std::to_string(volumeId) + "] cannot be used: state [" + std::to_string(state) + "]");
        return -1;
    }
    copyText(rec.mediaAgentName, sizeof(rec.mediaAgentName), zk::db::asText(row[kColName]));
    rec.mediaAgentHostType = static_cast<int>(asInt64(row[kColHostType]));
    rec.mediaAgentOfflineReason = static_cast<int>(asInt64(row[kColOffline]));
    copyText(rec.volumeName, sizeof(rec.volumeName), zk::db::asText(row[kColVolName]));
    rec.mediaId = asInt64(row[kColMedia]);
    rec.drivePoolId = static_cast<int>(asInt64(row[kColPool]));
    rec.drivePoolType = static_cast<int>(asInt64(row[kColPoolType]));
    rec.libraryId = static_cast<int>(asInt64(row[kColLibrary]));
    rec.mediaGroupId = static_cast<int>(asInt64(row[kColMediaGroup]));
    rec.masterPoolId = static_cast<int>(asInt64(row[kColMasterPool]));
    // Reached only with state 0, so the text can be fixed.
    copyText(rec.mediaAgentState, sizeof(rec.mediaAgentState), "online");
    rec.mediaAgentHostName = zk::db::asText(row[kColNetHost]);
    return 0;
}

// Only the volume id affects the result: the -1, the job and the 0 land in parameters that the
// called method leaves unnamed.
int ZKMMDBVolInfo::getMediaAgentAndDrivePoolForVolume_AF(int volumeId, int, long long jobId,
                                                         ZKMMDBMediaAgentMedia_t& rec, int, int, int, std::string) {
    return getMediaAgentAndDrivePoolForVolume(volumeId, -1, jobId, rec, 0);
}
