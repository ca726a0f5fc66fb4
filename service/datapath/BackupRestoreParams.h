#pragma once
// The backup and restore parameters of a stream, for the pipeline requests of
// every version: the catalogue's one row for the subclient, policy, copy and
// job, what its error code means for the request, and the reply values it
// gives.
#include <cstdint>
#include <string>

#include "Db/Proc/archBackupRestoreParam.h"

class ArchiveManagerHX;

namespace amhx::datapath {

// The request fields the parameters are asked for with (64-bit words as the
// pipeline requests carry them).
struct ParamRequest {
    int version = 110;  // 70, 80, 90 or 110
    uint64_t jobId = 0;
    uint64_t jobType = 0;  // 4 backup
    uint64_t appId = 0;
    uint64_t archGroupId = 0;
    uint64_t copyId = 0;
    uint64_t backupLevel = 0;
    uint64_t dataType = 0;
    uint64_t archiveFileId = 0;
    uint32_t quadrelId = 0;
    std::string clientName;
    long long clientId = -1;  // the requesting client; versions 70 and 80 always ask with -1
    int sidbStoreId = 0;      // the dedup store of the allocated stream, 0 when none
    bool clientIsMediaAgent = false;  // cloud laptop requests of versions 90 and 110
};

constexpr int kJobTypeBackup = 4;

// The operation the catalogue is asked for: a backup of data type 6 (or 36 in
// versions 90 and 110) asks as operation 59; version 70 passes the job type.
int paramOperation(const ParamRequest& request);

// Reads the row without a transaction: 0, or the fetch's result (no row and
// an id too wide for its input included).
int fetchBackupRestoreParam(const ParamRequest& request, int mode, ArchBackupRestoreParam_t& row);

// What a fetch means for the request, logged under tag: 0 when the row is the
// parameters; else the status to answer (2 failed fetch, 3, 48, 143 in
// versions 90 and 110, 359, 360), with its operator event and, for 359 and
// 360, the job's pending cause.
int paramOutcome(ArchiveManagerHX& hx, const char* tag, const ParamRequest& request, int fetchResult,
                 const ArchBackupRestoreParam_t& row);

// Fetch and outcome together (mode 0): the status, with row filled when 0.
int getBackupRestoreParams(ArchiveManagerHX& hx, const char* tag, const ParamRequest& request,
                           ArchBackupRestoreParam_t& row);

// The copy a backup that names none is to use (version 110, before its stream
// is allocated): 0 with copyId set; 2 when the look-up failed; 3 or 48.
int lookUpBackupCopy(ArchiveManagerHX& hx, const char* tag, const ParamRequest& request, uint64_t& copyId);

// The reply values the row gives, widened with their sign. Fields that a
// version's reply lacks hold their value anyway; the version decides the rest.
struct ParamValues {
    int64_t archGroupId = 0;
    int64_t copyId = 0;
    std::string archGroupName;
    int64_t signatureScheme = 0;
    int64_t signatureModuleWhere = 0;
    int64_t singleInstMinObjSizeKB = 0;
    int64_t SIBlockSizeKB = 0;
    int64_t SIDBForceSingleTagBuffer = 0;
    int64_t singleInstanceLevel = 0;
    uint64_t respFlags = 0;
    int64_t isClientSideDedupEnabled = 0;
    int64_t clientSideCacheDBSizeMB = 0;
    int64_t clientSideCacheBufferSizeKB = 0;
    int64_t isVSAEnabled = 0;
    int64_t DedupFactor = 0;
    int64_t SIDBStoreId = 0;
    int64_t numNWAgents = 0;
    int64_t compressWhere = 0;
    int64_t writeSpeed = 0;
    int64_t chunkSizeMB = 0;
    int64_t jobUpdateInterval = 0;
    int64_t encryptionType = 0;
    int64_t rsaKeysPresent = 0;
    int64_t isZKSingleInstanceTarget = 0;
};

ParamValues paramValues(const ParamRequest& request, const ArchBackupRestoreParam_t& row);

// Encryption under a user's pass-phrase cannot go to a dedup store: 55 for
// such a backup (logged under tag), else 0.
int checkPassPhraseWithDedup(ArchiveManagerHX& hx, const char* tag, const ParamRequest& request,
                             const ArchBackupRestoreParam_t& row, const ParamValues& values);

// Once the data path is known (drivePoolType of the stream for a backup, of
// the chosen media agent for a restore): the single-instance target, where
// signatures are made and, for backups of versions 80 to 110, the compression
// override (logged under tag).
void applyDataPath(ArchiveManagerHX& hx, const char* tag, const ParamRequest& request,
                   const ArchBackupRestoreParam_t& row, int64_t drivePoolType, ParamValues& values);

}  // namespace amhx::datapath
