// The archive file that carries a given name, with the copy to read it from.
#include "Db/Proc/archFileByName.h"
#include "catalog/access/CatalogReads.h"
#include "frame/ArchiveManagerHX.h"
#include "frame/records/Status.h"
#include "platform/db/DBResult.h"
#include "service/afilequeries/JobArchFileRecords.h"

using amhx::kStatusFailed;

namespace {
// Turns a name, narrowed by subclient, instance and client ids, into one archive file through a
// single procedure call. The outcome is told by the return value: 0 with the record filled, 1 when
// no row qualifies, the failure status on a database error, or the code that the procedure's
// failure row carries. The result record is written only on the successful path, so after the
// other outcomes it still holds what the caller put there.
constexpr const char* kTag = "ArMgrHX::getArchFileByName";
constexpr int kNotQualified = 1;
constexpr int kNameUnknown = -1;  // r_archFileId of the procedure's failure row

void fillFound(const ArchFileByName_t& row, GetArchFileByNameHXRet_t& ret) {
    ret.quadrelId = row.r_quadrelId;
    ret.archGroupId = row.r_archGroupId;
    ret.archFileId = row.r_archFileId;
    ret.appId = row.r_appId;
    ret.appType = row.r_appType;
    ret.createTime = row.r_creationTime;
    ret.copyId = row.r_archCopyId;
    ret.streamNum = row.r_streamNum;
    ret.mediaGroupId = row.r_mediaGroupId;
}
}  // namespace

int ArchiveManagerHX::getArchFileByName(GetArchFileByNameHXArgs_t* args, GetArchFileByNameHXRet_t* ret) {
    // A precedence of -1 is searched as 0, and the change is written back into the caller's
    // arguments, unlike the aged-data choice below, which stays local.
    if (args->copyPrecedence == -1) args->copyPrecedence = 0;
    const int includeAged = args->includeAgedData < 0 ? getIncludeAgedDataOption() : args->includeAgedData;
    const char* name = args->name.c_str();
    ArchFileByName proc(nullptr);
    proc.setIsolationType(amhx::kIsolationNoTran);
    // The procedure takes 32-bit ids. If one of the four does not fit, the call is skipped and the
    // preset DB_NO_DATA leads to the same answer as an empty result.
    const auto ids = amhx::columns32(args->appId, args->instanceId, args->clientId, args->copyPrecedence);
    int rc = zk::db::DB_NO_DATA;  // ids wider than their inputs name no archive file
    if (ids) {
        proc.setValues(name, (*ids)[0], (*ids)[1], (*ids)[2], (*ids)[3], includeAged, 0, 0, 0);
        rc = getOneRow(proc, false, -1, 0);
    }
    if (rc == zk::db::DB_NO_DATA) {
        log().Debug(kTag,
                    "No qualified archive file found for fileName [%s] appId [%ld], instanceId [%ld], clientId [%ld], "
                    "copyPrecedence [%ld], includeAgedData [%d].",
                    name, static_cast<long>(args->appId), static_cast<long>(args->instanceId),
                    static_cast<long>(args->clientId), static_cast<long>(args->copyPrecedence), includeAged);
        return kNotQualified;
    }
    if (rc != zk::db::DB_OK) {
        log().Debug(kTag, "%s", proc.getErrorStr(rc));
        return kStatusFailed;
    }
    proc.closeCursor();
    // The row is a reference into the procedure object, so it is good only while proc lives; the
    // values are copied out by fillFound before the return.
    const ArchFileByName_t& row = *proc.getDataPtr();
    // An unknown name comes back as a row, not as DB_NO_DATA: its archive file id is -1 and its
    // r_jobId holds the code to return, not a job.
    if (row.r_archFileId == kNameUnknown) {
        log().Debug(kTag, "Archive file name [%s] was not found in database.", name);
        return row.r_jobId;
    }
    fillFound(row, *ret);
    setDiagnosticLogging();
    if (diagnosticLogging > 0)
        log().Debug(kTag,
                    "Found archFileId [%d] quadrelId [%d] archCopyId [%d] for fileName [%s] appId [%ld] instanceId "
                    "[%ld] clientId [%ld] copyPrecedence [%ld] includeAgedData [%d].",
                    row.r_archFileId, row.r_quadrelId, row.r_archCopyId, name, static_cast<long>(args->appId),
                    static_cast<long>(args->instanceId), static_cast<long>(args->clientId),
                    static_cast<long>(args->copyPrecedence), includeAged);
    return 0;
}
