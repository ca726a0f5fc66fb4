// Bodies of the procedures behind the archive files of a snapshot job and the
// media agent that reads its index: ArchGetBCDVolumeForSnapJob,
// MMGetMAWithIndexCache and MMS2GetMAAndDPForVolume.
//
// ArchGetBCDVolumeForSnapJob(quadrelId, jobId, copyPrecedence,
// includeAgedData): a status row, then the job's valid archive files in id
// order. The copy is the one whose number is copyPrecedence, or the
// lowest-numbered one when it is 0 or less, among the copies that hold a valid
// copy of one of the job's archive files (aged copies, flag 0x100, only when
// includeAgedData is above 0). Status row: archGroupId the error (0, or 56 when
// the job has archive files but no such copy), appId the copy id, fileType 1
// when the job has an index archive file of type 6 (else 0), createTime the
// volume of the job's first chunk on the copy (0 without chunks), archFileFlags
// the copy number.
//
// MMGetMAWithIndexCache(jobId, quadrelId, indexType, unused): the media agent
// that wrote the job's newest valid index archive file of file type indexType
// holds that index in its cache: r_errorCode 0 with its client id and name;
// 1 when there is none.
//
// MMS2GetMAAndDPForVolume(volumeId, ..., destination client, ..., text): the
// media agent and drive pool through which the volume's chunks were written;
// i_retcode 0, or kNoMediaAgentForVolume when no media agent reaches the
// volume. The other inputs change nothing here.
#include <string>
#include <vector>

#include "Db/Proc/ArchGetBCDVolumeForSnapJob.h"
#include "Db/Proc/MMGetMAWithIndexCache.h"
#include "Db/Proc/MMS2GetMAAndDPForVolume.h"
#include "catalog/values/ArchFileCopyFlags.h"
#include "platform/db/DBProcRegistry.h"

namespace archmgr::catalog {
namespace {

using zk::db::DBRowValues;
namespace snap = zkfam::ArchGetBCDVolumeForSnapJob_col;
namespace cache = zkfam::MMGetMAWithIndexCache_col;
namespace volume = zkfam::MMS2GetMAAndDPForVolume_col;

using archmgr::catalog::values::kAgedCopyFlag;
constexpr long long kNoUsableCopy = 56;
constexpr long long kNewerIndexFileType = 6;
constexpr long long kNoIndexCache = 1;
constexpr long long kNoMediaAgentForVolume = 1;

constexpr const char* kJobFilesSql =
    "SELECT name, id, archGroupId, appId, fileType, cTime, backupLevel, flags FROM archFile "
    "WHERE jobId = ? AND quadrelId = ? AND isValid = 1 ORDER BY id";
constexpr const char* kJobCopySql =
    "SELECT AGC.id, AGC.copy FROM archFile AF "
    "JOIN archFileCopy AFC ON AFC.archFileId = AF.id AND AFC.quadrelId = AF.quadrelId "
    "JOIN archGroupCopy AGC ON AGC.id = AFC.archCopyId "
    "WHERE AF.jobId = ? AND AF.quadrelId = ? AND AF.isValid = 1 AND AFC.isValid > 0 "
    "AND (? > 0 OR (AFC.flags & ?) = 0) AND (? <= 0 OR AGC.copy = ?) "
    "ORDER BY AGC.copy LIMIT 1";
constexpr const char* kJobVolumeSql =
    "SELECT C.volumeId FROM archChunkMapping M "
    "JOIN archChunk C ON C.id = M.archChunkId AND C.quadrelId = M.chunkQuadrelId "
    "WHERE M.jobId = ? AND M.quadrelId = ? AND M.archCopyId = ? ORDER BY M.archChunkId LIMIT 1";
constexpr const char* kIndexCacheSql =
    "SELECT DP.ClientId, COALESCE(CL.name, '') FROM archFile AF "
    "JOIN archFileCopy AFC ON AFC.archFileId = AF.id AND AFC.quadrelId = AF.quadrelId "
    "JOIN MMDrivePool DP ON DP.DrivePoolId = AFC.drivePoolId "
    "LEFT JOIN APP_Client CL ON CL.id = DP.ClientId "
    "WHERE AF.jobId = ? AND AF.quadrelId = ? AND AF.fileType = ? AND AF.isValid = 1 AND AFC.isValid > 0 "
    "AND DP.ClientId > 0 ORDER BY AF.id DESC LIMIT 1";
constexpr const char* kVolumeMediaAgentSql =
    "SELECT DP.ClientId, COALESCE(CL.name, ''), DP.DrivePoolId, DP.DrivePoolType FROM archChunk C "
    "JOIN archChunkMapping M ON M.archChunkId = C.id AND M.chunkQuadrelId = C.quadrelId "
    "JOIN archFileCopy AFC ON AFC.archFileId = M.archFileId AND AFC.quadrelId = M.quadrelId "
    "AND AFC.archCopyId = M.archCopyId "
    "JOIN MMDrivePool DP ON DP.DrivePoolId = AFC.drivePoolId "
    "LEFT JOIN APP_Client CL ON CL.id = DP.ClientId "
    "WHERE C.volumeId = ? AND DP.ClientId > 0 LIMIT 1";

DBRowValues snapStatusRow() {
    DBRowValues row(zkfam::ArchGetBCDVolumeForSnapJob_columnCount, 0LL);
    row[snap::name] = std::string();
    return row;
}

// Fills the status row from the job's copy and its first volume there.
int describeCopy(zk::db::ProcCall& call, DBRowValues& status) {
    const long long includeAged = call.intInput(3), precedence = call.intInput(2);
    DBRowValues copy;
    int rc = call.queryOne(kJobCopySql, {call.input(1), call.input(0), includeAged, kAgedCopyFlag, precedence, precedence},
                           copy);
    if (rc == zk::db::DB_NO_DATA) {
        status[snap::archGroupId] = kNoUsableCopy;
        return zk::db::DB_OK;
    }
    if (rc != zk::db::DB_OK) return rc;
    status[snap::appId] = copy[0];
    status[snap::archFileFlags] = copy[1];
    DBRowValues volumeRow;
    rc = call.queryOne(kJobVolumeSql, {call.input(1), call.input(0), copy[0]}, volumeRow);
    if (rc == zk::db::DB_OK) status[snap::createTime] = volumeRow[0];
    return rc == zk::db::DB_NO_DATA ? zk::db::DB_OK : rc;
}

int archGetBCDVolumeForSnapJobBody(zk::db::ProcCall& call) {
    std::vector<DBRowValues> files;
    if (int rc = call.query(kJobFilesSql, {call.input(1), call.input(0)}, files)) return rc;
    DBRowValues status = snapStatusRow();
    if (!files.empty()) {
        if (int rc = describeCopy(call, status)) return rc;
        for (const DBRowValues& file : files)
            if (zk::db::asInt64(file[snap::fileType]) == kNewerIndexFileType) status[snap::fileType] = 1LL;
    }
    const bool usable = zk::db::asInt64(status[snap::archGroupId]) == 0;
    call.yield(std::move(status));
    if (usable)
        for (auto& file : files) call.yield(std::move(file));
    return zk::db::DB_OK;
}

int mmGetMAWithIndexCacheBody(zk::db::ProcCall& call) {
    DBRowValues found;
    int rc = call.queryOne(kIndexCacheSql, {call.input(0), call.input(1), call.input(2)}, found);
    if (rc == zk::db::DB_NO_DATA) {
        call.yield({kNoIndexCache, 0LL, std::string()});
        return zk::db::DB_OK;
    }
    if (rc != zk::db::DB_OK) return rc;
    call.yield({0LL, found[0], found[1]});
    return zk::db::DB_OK;
}

DBRowValues emptyVolumeRow() {
    DBRowValues row(zkfam::MMS2GetMAAndDPForVolume_columnCount, 0LL);
    for (size_t text : {volume::s_mediaAgentName, volume::s_filerName, volume::s_libraryName,
                        volume::s_libraryAliasName, volume::s_barCode})
        row[text] = std::string();
    return row;
}

int mmS2GetMAAndDPForVolumeBody(zk::db::ProcCall& call) {
    DBRowValues row = emptyVolumeRow();
    row[volume::o_volumeId] = call.input(0);
    DBRowValues found;
    int rc = call.queryOne(kVolumeMediaAgentSql, {call.input(0)}, found);
    if (rc == zk::db::DB_NO_DATA) {
        row[volume::i_retcode] = kNoMediaAgentForVolume;
    } else if (rc != zk::db::DB_OK) {
        return rc;
    } else {
        row[volume::i_clientId] = found[0];
        row[volume::s_mediaAgentName] = found[1];
        row[volume::i_drivepoolId] = found[2];
        row[volume::i_drivepoolType] = found[3];
    }
    call.yield(std::move(row));
    return zk::db::DB_OK;
}

const zk::db::ProcRegistrar snapRegistrar("ArchGetBCDVolumeForSnapJob", &archGetBCDVolumeForSnapJobBody,
                                          {kJobFilesSql, kJobCopySql, kJobVolumeSql});
const zk::db::ProcRegistrar cacheRegistrar("MMGetMAWithIndexCache", &mmGetMAWithIndexCacheBody, {kIndexCacheSql});
const zk::db::ProcRegistrar volumeRegistrar("MMS2GetMAAndDPForVolume", &mmS2GetMAAndDPForVolumeBody,
                                            {kVolumeMediaAgentSql});

}  // namespace
}  // namespace archmgr::catalog
