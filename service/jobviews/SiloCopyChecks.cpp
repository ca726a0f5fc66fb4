// The checks before a silo backup of a dedup copy: the copy's silo app and its
// media agent, and whether chunks of the copy wait to go to silo, with their
// dedup store and the media agent that reaches the first waiting volume. They
// only read the catalogue.
#include "Db/Proc/archCopySiloApp.h"
#include "Db/Proc/archGetSiloChunksByCopy.h"
#include "catalog/access/CatalogReads.h"
#include "frame/ArchiveManagerHX.h"
#include "platform/base/ErrorTextSize.h"
#include "platform/db/DBResult.h"
#include "platform/mm/MMDebug.h"
#include "platform/mm/ZKMMDBVolInfo.h"

namespace {

using zk::db::DB_NO_DATA;
using zk::db::DB_OK;

// Chunk query mode: the waiting chunks alone, no row when none waits.
constexpr int kWaitingChunksOnly = 1;
constexpr int kAnyHostClient = 0;
// The mount path id under which the first waiting chunk lies on a spare volume.
constexpr int kSpareVolumeMountPath = 6;
constexpr int kFailed = 1;

int readSiloApp(ArchCopySiloApp& siloApp, int copyId) {
    siloApp.setIsolationType(amhx::kIsolationNoTran);
    siloApp.setValues(copyId);
    return getOneRow(siloApp, false, -1, 0);
}

struct FirstWaitingChunk {
    int volumeId = 0;
    int mountPathId = 0;
    int sidbStoreId = 0;
};

// 0 with the first waiting chunk, 100 when none waits, or a database status.
int readFirstWaitingChunk(int copyId, FirstWaitingChunk& first, EvDebug& log) {
    ArchGetSiloChunksByCopy chunks(nullptr);
    chunks.setIsolationType(amhx::kIsolationNoTran);
    chunks.setValues(copyId, kAnyHostClient, kWaitingChunksOnly);
    int fetched = 0;
    const int rc = getNextRow(chunks, &fetched, -1, 0);
    if (rc == DB_NO_DATA) return rc;
    if (rc != DB_OK) {
        log.debug("needToBackupSilo: %s", chunks.getErrorStr(rc));
        return rc;
    }
    const ArchGetSiloChunksByCopy_t& row = *chunks.getDataPtr();
    first = {row.o_VolumeId, row.o_MountPathId, row.o_SIDBStoreId};
    chunks.closeCursor();
    return DB_OK;
}

// The client of the media agent that reaches the volume: 0, or 1 after logging
// the media manager's error.
int mediaAgentOfVolume(const FirstWaitingChunk& chunk, int maClientId, int& mediaAgentId, EvDebug& log) {
    MMDebug mmDebug;
    ZKMMDBVolInfo volumes(mmDebug);
    ZKMMDBMediaAgentMedia_t media;
    const int rc = chunk.mountPathId == kSpareVolumeMountPath
                       ? volumes.getDrivePoolForMediaAgentAndSpareVolume(chunk.volumeId, maClientId, 0LL, media)
                       : volumes.getMediaAgentAndDrivePoolForVolume(chunk.volumeId, maClientId, 0LL, media, 0);
    if (rc == -1) {
        const int code = volumes.getErrorCode();
        char text[kErrorTextSize];
        MMS2BaseError::getErrorStringForCode(code, text, kErrorTextSize, 0);
        log.Error("ArchiveManagerHX::needToBackupSilo", "Error returned [%d, %s]", code, text);
        return kFailed;
    }
    mediaAgentId = media.mediaAgentId;
    return 0;
}

}  // namespace

int ArchiveManagerHX::getSiloAppForSICopy(int copyId, int& siloAppId, int& maClientId) {
    maClientId = siloAppId = 0;
    EvDebug& debug = log();
    ArchCopySiloApp siloApp(nullptr);
    if (const int rc = readSiloApp(siloApp, copyId); rc != DB_OK) {
        debug.debug("getSiloAppForSICopy: %s", siloApp.getErrorStr(rc));
        return rc;
    }
    const ArchCopySiloApp_t& row = *siloApp.getDataPtr();
    if (row.retVal != 0) {
        char text[kErrorTextSize];
        ArchBaseError::getEventText(row.retVal, text, kErrorTextSize, 0);
        debug.debug("getSiloAppForSICopy: %s", text);
        return row.retVal;
    }
    siloAppId = row.o_siloAppId;
    maClientId = row.o_maClientId;
    return 0;
}

int ArchiveManagerHX::needToBackupSilo(int copyId, bool& needBackup, int* mediaAgentId, int* maClientId,
                                       int* sidbStoreId) {
    for (int* output : {mediaAgentId, maClientId, sidbStoreId})
        if (output) *output = 0;
    needBackup = false;
    EvDebug& debug = log();
    FirstWaitingChunk first;
    if (const int rc = readFirstWaitingChunk(copyId, first, debug); rc != DB_OK) return rc == DB_NO_DATA ? 0 : kFailed;
    needBackup = true;
    if (sidbStoreId) *sidbStoreId = first.sidbStoreId;
    if (!mediaAgentId) return 0;

    // The media agent of the silo app, whatever the procedure's status.
    ArchCopySiloApp siloApp(nullptr);
    if (const int rc = readSiloApp(siloApp, copyId); rc != DB_OK) {
        debug.debug("needToBackupSilo: %s", siloApp.getErrorStr(rc));
        return rc;
    }
    const int siloMediaAgent = siloApp.getDataPtr()->o_maClientId;
    if (maClientId) *maClientId = siloMediaAgent;
    return mediaAgentOfVolume(first, siloMediaAgent, *mediaAgentId, debug);
}
