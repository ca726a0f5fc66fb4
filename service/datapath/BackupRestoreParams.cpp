/*
 * Works out the data path parameters of a backup or restore from the single row a database
 * procedure returns. getBackupRestoreParams fetches the row and maps its error code to a status,
 * reporting a failure on the way. paramValues then turns a good row into values, which
 * checkPassPhraseWithDedup tests and applyDataPath corrects once the drive pool type is known.
 * lookUpBackupCopy uses the same procedure in another mode to find only the copy. Several steps
 * depend on the request's version, so the same row can give different answers to different
 * requests.
 */
#include "service/datapath/BackupRestoreParams.h"

#include <cstdlib>

#include "catalog/access/CatalogReads.h"
#include "catalog/values/KeyKinds.h"
#include "frame/ArchiveManagerHX.h"
#include "frame/records/EventIds.h"
#include "frame/records/Status.h"
#include "platform/db/DBResult.h"
#include "platform/log/EvEvent.h"
#include "platform/settings/ZKGlobalParam.h"
#include "service/common/CommonMsgs.h"
#include "service/common/JobPendingCause.h"

using amhx::kStatusFailed;

namespace amhx::datapath {
namespace {

constexpr int kStatusUserPassPhraseWithDedup = 55;
// The mode lookUpBackupCopy passes to the procedure; the ordinary fetch passes 0.
constexpr int kCopyLookUpMode = 1;
// Sent to the procedure instead of the job type for some backups, as chosen in paramOperation.
constexpr int kOperationParamsOnly = 59;
// The drive pool type applyDataPath requires before it treats a target as single-instancing.
constexpr int kDiskDrivePool = 10001;
using archmgr::catalog::values::kUserPassPhrase;

// The catalogue's codes for a data path that cannot be, in the order the
// outcome tests them.
enum ParamError { kInvalidPolicy = 3, kNoArchiveFile = 48, kCompressAfterDedup = 143, kOldClient = 359, kNoDDBMap = 360 };

constexpr int kEventNoArchiveFile = 0x50000040;
constexpr int kEventCompressAfterDedup = 0x500000A4;
constexpr int kEventOldClient = 0x500000FD;
constexpr int kEventNoDDBMap = 0x500000FF;

// Bits of the row's flag columns.
constexpr int kHostAttrFlag1 = 0x100, kHostAttrFlag2 = 0x200;
// These bits are tested in o_dedupeFlags, the ones on the next line in o_SIDBStoreFlags. The
// values overlap in meaning for neither column, so a bit must be tested in its own.
constexpr int kDedupeHLO = 0x4, kDedupeSingleInstancing = 0x40000, kDedupeNoClientSignatures = 0x100000;
constexpr int kStoreForceSingleTagOff = 0x1, kStoreNoCompressOnTarget = 0x2, kStoreFlagPassedOn = 0x10000;

bool has(int64_t value, int64_t bit) { return (value & bit) != 0; }

// A flag or level the request gives as a 64-bit word, as its 32-bit column takes it.
int low32(uint64_t value) { return static_cast<int>(static_cast<uint32_t>(value)); }

bool isBackup(const ParamRequest& request) { return request.jobType == kJobTypeBackup; }

// For events without arguments; a report whose event carries names or ids builds its own EvEvent.
void raiseMajor(int messageId, uint64_t jobId) {
    EvEvent event;
    event.MajorEvent(messageId, static_cast<long long>(jobId), 0);
}

// Sets the job's pending cause with the arguments of 359 (client, subclient)
// when withArguments; a failure is only logged.
void setPendingCause(ArchiveManagerHX& hx, const char* tag, const ParamRequest& request, int messageId,
                     bool withArguments) {
    const auto jobId = static_cast<long long>(request.jobId);
    if (withArguments)
        amhx::common::setJobPendingCause(hx, tag, jobId, messageId, request.clientName.c_str(),
                                         static_cast<long long>(request.appId));
    else
        amhx::common::setJobPendingCause(hx, tag, jobId, messageId);
}

// The event names the subclient by its whole path, from the client down, so the names are looked
// up by appId before it is raised.
void reportInvalidPolicy(ArchiveManagerHX& hx, const char* tag, const ParamRequest& request) {
    hx.log().DebugJob(tag, static_cast<long long>(request.jobId),
                      "The Storage Policy retrieved for subclient [%lu] is invalid.",
                      static_cast<unsigned long>(request.appId));
    AMHX_ApplicationInfo info;
    hx.getApplicationInfo(static_cast<unsigned long>(request.appId), &info);
    EvEvent event;
    event << info.clientName.c_str() << info.agentName.c_str() << info.instanceName.c_str()
          << info.backupSetName.c_str() << info.subclientName.c_str();
    event.MajorEvent(amhx::kEventInvalidPolicy, static_cast<long long>(request.jobId), 0);
}

// Requests of version 110 have their own wording of the log line; all other versions share the
// second one.
void reportNoArchiveFile(ArchiveManagerHX& hx, const char* tag, const ParamRequest& request) {
    const char* format = request.version == 110 ? "archiveFileId [%lu] quadrelId [%u] can not be found in database."
                                                : "archiveFileId [%lu] quadrelId [%u] can not be found in datbase.";
    hx.log().DebugJob(tag, static_cast<long long>(request.jobId), format,
                      static_cast<unsigned long>(request.archiveFileId), request.quadrelId);
    raiseMajor(kEventNoArchiveFile, request.jobId);
}

void reportCompressAfterDedup(ArchiveManagerHX& hx, const char* tag, const ParamRequest& request) {
    hx.log().DebugJob(tag, static_cast<long long>(request.jobId),
                      "Invalid client version for performing compression after deduplication. Subclient[%lu]",
                      static_cast<unsigned long>(request.appId));
    raiseMajor(kEventCompressAfterDedup, request.jobId);
}

// The event and the job's pending cause use the same message id and the same two arguments, client
// name and subclient id.
void reportOldClient(ArchiveManagerHX& hx, const char* tag, const ParamRequest& request) {
    hx.log().DebugJob(tag, static_cast<long long>(request.jobId),
                      "Client [%s] is older than SP14 and cannot be used for Tessary Enabled Subclient [%lu]",
                      request.clientName.c_str(), static_cast<unsigned long>(request.appId));
    EvEvent event;
    event << request.clientName.c_str() << static_cast<long long>(request.appId);
    event.MajorEvent(kEventOldClient, static_cast<long long>(request.jobId), 0);
    setPendingCause(hx, tag, request, kEventOldClient, true);
}

// Sets a pending cause like the report for an old client, but this message is passed without
// arguments.
void reportNoDDBMap(ArchiveManagerHX& hx, const char* tag, const ParamRequest& request) {
    hx.log().DebugJob(tag, static_cast<long long>(request.jobId),
                      "Subclient to DDB mapping is missing for Subclient [%lu]",
                      static_cast<unsigned long>(request.appId));
    raiseMajor(kEventNoDDBMap, request.jobId);
    setPendingCause(hx, tag, request, kEventNoDDBMap, false);
}

// Ties an error code of the procedure to its report and to the oldest request version that is told
// of it. paramOutcome returns the code itself as the status, so a value in this table is what its
// caller sees.
struct ErrorRule {
    int code;
    void (*report)(ArchiveManagerHX&, const char*, const ParamRequest&);
    int oldestVersion;
};

// Code 143 needs version 90: a version 80 request whose row carries it matches no rule, and
// paramOutcome returns 0 as for a good row. The same holds for a code that is not listed.
const ErrorRule kErrorRules[] = {
    {kInvalidPolicy, &reportInvalidPolicy, 70},         {kNoArchiveFile, &reportNoArchiveFile, 70},
    {kCompressAfterDedup, &reportCompressAfterDedup, 90}, {kOldClient, &reportOldClient, 70},
    {kNoDDBMap, &reportNoDDBMap, 70},
};

// The value at the start of a global parameter's text, 0 when it starts with no number.
int64_t leadingNumber(int (*read)(int, std::string&, void*), int appTypeId) {
    // The result of read is not looked at, since a text left empty parses to 0 anyway. Text after
    // the number is ignored: "512 MB" gives 512.
    std::string text;
    read(appTypeId, text, nullptr);
    return std::strtoll(text.c_str(), nullptr, 10);
}

// Translates flag columns into the response's own bits, whose positions differ: 0x4 in
// o_dedupeFlags becomes 0x8, and 0x1, 0x2 and 0x4 in o_extraFlags become 0x100, 0x800 and 0x1000.
// Versions below 90 get at most the two host attribute bits.
uint64_t respFlags(const ParamRequest& request, const ArchBackupRestoreParam_t& row) {
    uint64_t flags = 0;
    if (has(row.o_MMHostAttribute, kHostAttrFlag1)) flags |= 0x1;
    if (has(row.o_MMHostAttribute, kHostAttrFlag2)) flags |= 0x2;
    if (request.version < 90) return flags;
    // This bit needs a flag from each of two columns: single instancing in o_dedupeFlags and the
    // passed-on flag of the store.
    if (has(row.o_dedupeFlags, kDedupeSingleInstancing) && has(row.o_SIDBStoreFlags, kStoreFlagPassedOn))
        flags |= 0x200;
    if (has(row.o_dedupeFlags, kDedupeHLO)) flags |= 0x8;
    if (has(row.o_extraFlags, 0x1)) flags |= 0x100;
    if (has(row.o_extraFlags, 0x2)) flags |= 0x800;
    if (has(row.o_extraFlags, 0x4)) flags |= 0x1000;
    return flags;
}

// Tells only whether a key is stored, by checking that its text is not empty. A version 70 restore
// looks at the private key, every other request at the public one.
int64_t rsaKeysPresent(const ParamRequest& request, const ArchBackupRestoreParam_t& row) {
    const bool restoreOf70 = request.version == 70 && !isBackup(request);
    return (restoreOf70 ? row.o_RSAPriKey[0] : row.o_RSAPubKey[0]) != '\0' ? 1 : 0;
}

// One call serves all four texts, so each must take the same four numbers in the same order:
// subclient, policy, copy, compressWhere. The last is the value after the override, because
// applyDataPath changes it before logging.
void logCompressOverride(ArchiveManagerHX& hx, const char* tag, const ParamRequest& request,
                         const ParamValues& values, bool forced) {
    const char* format =
        request.version == 110
            ? (forced ? "Ovrride setting prop(cmprsWhr=4) found for app[%lu] AG[%lu] copy[%lu] cmprsWhr[%lu]"
                      : "app[%lu] AG/C[%lu-%lu] cmprsWhr[%lu]")
            : (forced ? "Override setting property (compressWhere = 4) found for appId[%lu] archGroupId[%lu] "
                        "copyId[%lu] compressWhere[%lu]"
                      : "appId[%lu] archGroupId[%lu] copyId[%lu] compressWhere[%lu]");
    hx.log().DebugJob(tag, static_cast<long long>(request.jobId), format, static_cast<unsigned long>(request.appId),
                      static_cast<unsigned long>(values.archGroupId), static_cast<unsigned long>(values.copyId),
                      static_cast<unsigned long>(values.compressWhere));
}

}  // namespace

// Version 70 requests and anything but a backup keep their job type. For later backups data type 6
// gives 59, while type 36 does so only from version 90: a version 80 backup of type 36 still sends
// its job type.
int paramOperation(const ParamRequest& request) {
    const int jobType = low32(request.jobType);
    if (request.version == 70 || jobType != kJobTypeBackup) return jobType;
    const bool snapshotData = request.dataType == 6 || (request.version >= 90 && request.dataType == 36);
    return snapshotData ? kOperationParamsOnly : jobType;
}

int fetchBackupRestoreParam(const ParamRequest& request, int mode, ArchBackupRestoreParam_t& row) {
    // An id too wide for its input names no subclient, policy, copy, file,
    // job or deployment.
    const auto ids = columns32(request.appId, request.archGroupId, request.copyId, request.archiveFileId,
                               request.jobId, request.quadrelId);
    // Answered without calling the procedure, so that a wide id is not cut to 32 bits and taken
    // for another one. paramOutcome and lookUpBackupCopy treat the answer like any failed fetch.
    if (!ids) return zk::db::DB_NO_DATA;
    const auto [appId, archGroupId, copyId, archiveFileId, jobId, quadrelId] = *ids;
    const bool newer = request.version >= 90;
    ArchBackupRestoreParam proc(nullptr);
    proc.setIsolationType(kIsolationNoTran);
    // The inputs are positional, so their order must stay that of the procedure. Below version 90
    // the client id goes in as -1 and the media agent flag as 0, whatever the request holds.
    proc.setValues(jobId, appId, archGroupId, copyId, low32(request.backupLevel), low32(request.dataType),
                   paramOperation(request), archiveFileId, quadrelId, newer ? request.clientId : -1LL,
                   request.sidbStoreId, mode, newer && request.clientIsMediaAgent ? 1 : 0);
    const int rc = getOneRow(proc, false, -1, 0);
    // The row is filled only on success; otherwise it keeps its former content, so the result has
    // to be checked before the row is read.
    if (rc == zk::db::DB_OK) row = *proc.getDataPtr();
    return rc;
}

int paramOutcome(ArchiveManagerHX& hx, const char* tag, const ParamRequest& request, int fetchResult,
                 const ArchBackupRestoreParam_t& row) {
    // Tested before the row's error code, because a failed fetch has not filled the row.
    if (fetchResult != zk::db::DB_OK) {
        raiseMajor(amhx::kEventRequestFailed, request.jobId);
        return kStatusFailed;
    }
    for (const ErrorRule& rule : kErrorRules) {
        // A rule too new for the request is passed over like one for another code. The first rule
        // that fits reports and ends the search.
        if (rule.code != row.o_errorCode || request.version < rule.oldestVersion) continue;
        rule.report(hx, tag, request);
        return rule.code;
    }
    return 0;
}

// Returns 0, kStatusFailed or one of the codes in kErrorRules. A code from that table comes with a
// filled row, but the row's values are meant for use only after 0.
int getBackupRestoreParams(ArchiveManagerHX& hx, const char* tag, const ParamRequest& request,
                           ArchBackupRestoreParam_t& row) {
    const int rc = fetchBackupRestoreParam(request, 0, row);
    return paramOutcome(hx, tag, request, rc, row);
}

int lookUpBackupCopy(ArchiveManagerHX& hx, const char* tag, const ParamRequest& request, uint64_t& copyId) {
    // Copy, store and media agent flag are cleared in a local copy, so they do not influence which
    // copy is found and the caller's request stays as it was.
    ParamRequest lookUp = request;
    lookUp.copyId = 0;
    lookUp.sidbStoreId = 0;
    lookUp.clientIsMediaAgent = false;
    ArchBackupRestoreParam_t row;
    const int rc = fetchBackupRestoreParam(lookUp, kCopyLookUpMode, row);
    if (rc != zk::db::DB_OK) {
        hx.log().DebugJob(tag, static_cast<long long>(request.jobId),
                          "Errro: Failed to get copyId for App[%lu] AG[%lu] BkpLvl[%lu] DataType[%lu] opType[%d] "
                          "AFId[%lu] QDId[%u]",
                          static_cast<unsigned long>(request.appId), static_cast<unsigned long>(request.archGroupId),
                          static_cast<unsigned long>(request.backupLevel), static_cast<unsigned long>(request.dataType),
                          paramOperation(request), static_cast<unsigned long>(request.archiveFileId),
                          request.quadrelId);
        raiseMajor(amhx::kEventRequestFailed, request.jobId);
        return kStatusFailed;
    }
    // Only these two codes stop the lookup. With 143, 359 or 360 in the row the copy id is still
    // handed back, and nothing is reported.
    if (row.o_errorCode == kInvalidPolicy || row.o_errorCode == kNoArchiveFile)
        return paramOutcome(hx, tag, request, rc, row);
    copyId = static_cast<uint64_t>(static_cast<int64_t>(row.o_archGrpCopyId));
    return 0;
}

// Builds the values from the row and the settings alone. signatureModuleWhere and compressWhere
// are provisional until applyDataPath has seen the drive pool type.
ParamValues paramValues(const ParamRequest& request, const ArchBackupRestoreParam_t& row) {
    ParamValues v;
    v.archGroupId = row.o_archGrpId;
    v.copyId = row.o_archGrpCopyId;
    v.archGroupName = row.o_archGrpName;
    v.signatureScheme = row.o_SignatureType;
    v.signatureModuleWhere = row.o_SignatureModuleWhere;
    v.singleInstMinObjSizeKB = row.o_SIMinObjSizeKB;
    v.SIBlockSizeKB = row.o_SIBlockSizeKB;
    // The store's bit switches the buffer off, hence the negated test; without a store or for a
    // restore the field keeps its default.
    if (isBackup(request) && row.o_SIDBStoreId > 0 && !has(row.o_SIDBStoreFlags, kStoreForceSingleTagOff))
        v.SIDBForceSingleTagBuffer = 1;
    // Level 2 needs bit 0x20 in the policy's flags as well, otherwise it is 1. Below version 80,
    // or without the dedupe flag, the default stays.
    if (request.version >= 80 && has(row.o_dedupeFlags, kDedupeSingleInstancing))
        v.singleInstanceLevel = has(row.o_archGrpFlags, 0x20) ? 2 : 1;
    v.respFlags = respFlags(request, row);
    v.isClientSideDedupEnabled = row.o_SigCacheEnabled;
    v.clientSideCacheDBSizeMB = row.o_SigCacheDBSizeMB;
    v.clientSideCacheBufferSizeKB = row.o_SigCacheBufferSizeKB;
    v.isVSAEnabled = row.o_VSAEnabled;
    v.DedupFactor = row.o_DedupFactor;
    v.SIDBStoreId = row.o_SIDBStoreId;
    v.numNWAgents = row.o_numNWAgents;
    v.compressWhere = row.o_compressWhere;
    v.writeSpeed = row.o_NWWriteSpeed;
    // This and the update interval come from global parameters read for the row's application
    // type, not from the row.
    v.chunkSizeMB = leadingNumber(&ZKGlobalParam::getChunkSizeMB, row.o_appTypeId);
    v.jobUpdateInterval = leadingNumber(&ZKGlobalParam::getUpdateIntervalSec, row.o_appTypeId);
    v.encryptionType = row.o_subclientEnc;
    v.rsaKeysPresent = rsaKeysPresent(request, row);
    return v;
}

// Refuses a request only when everything applies at once: a backup, a deduplication store,
// encryption type 1 or 2, and restore access by user pass phrase. It needs the values from
// paramValues for the encryption type, and it logs the refusal without raising an event.
int checkPassPhraseWithDedup(ArchiveManagerHX& hx, const char* tag, const ParamRequest& request,
                             const ArchBackupRestoreParam_t& row, const ParamValues& values) {
    const bool passPhraseKey = values.encryptionType == 1 || values.encryptionType == 2;
    if (!isBackup(request) || row.o_SIDBStoreId <= 0 || !passPhraseKey || row.o_restoreAccess != kUserPassPhrase)
        return 0;
    hx.log().DebugJob(tag, static_cast<long long>(request.jobId),
                      "Encryption with user pass phrase is not allowed for a single instanced backup");
    return kStatusUserPassPhraseWithDedup;
}

void applyDataPath(ArchiveManagerHX& hx, const char* tag, const ParamRequest& request,
                   const ArchBackupRestoreParam_t& row, int64_t drivePoolType, ParamValues& values) {
    // Both are needed: a signature scheme in the row and a pool of type 10001. With any other pool
    // type the result is 0 even if signatures are configured.
    values.isZKSingleInstanceTarget = values.signatureScheme != 0 && drivePoolType == kDiskDrivePool ? 1 : 0;
    const bool backup = isBackup(request);
    // Signatures are dropped when the target does not single-instance. On a target that does, the
    // row's flag against client signatures counts for backups only; a restore keeps its value.
    if (!values.isZKSingleInstanceTarget || (backup && has(row.o_dedupeFlags, kDedupeNoClientSignatures)))
        values.signatureModuleWhere = 0;
    // Restores and versions below 80 keep compressWhere as the row gave it, even a 4.
    if (!backup || request.version < 80) return;
    // A 4 becomes 2 and stops there: the other branch is skipped, so the store's no-compression
    // bit does not lower it further to 0.
    if (values.compressWhere == 4) {
        values.compressWhere = 2;
        logCompressOverride(hx, tag, request, values, true);
    } else if (values.isZKSingleInstanceTarget && has(row.o_SIDBStoreFlags, kStoreNoCompressOnTarget) &&
               values.compressWhere == 2) {
        // Reached only when the row itself gave 2, on a single-instancing target whose store has
        // the no-compression bit; other values such as 1 pass through unchanged.
        values.compressWhere = 0;
        logCompressOverride(hx, tag, request, values, false);
    }
}

}  // namespace amhx::datapath
