// The newest archive file of a subclient written at or before a time,
// optionally of one file type and only valid ones, for in-process callers (the
// restore media-agent chooser among them). The reply to the requests of this
// look-up belongs to the archive-file look-ups, which are not built yet.
#include "Db/Tbl/archFile.h"
#include "frame/ArchiveManagerHX.h"
#include "frame/records/GetLastAfileByAppRetHX.h"
#include "frame/records/InProcessArgs.h"
#include "platform/db/DBResult.h"
#include "service/common/CatalogReads.h"

using amhx::idValue;

namespace {
constexpr const char* kTag = "AMHX::getLastAfileByApp";
constexpr uint64_t kValidOnly = 0x1;

void fill(GetLastAfileByAppRetHX_t& ret, const ArchFile_t& row) {
    ret.archFileId = row.id;
    ret.archGroupId = row.archGroupId;
    ret.quadrelId = row.quadrelId;
    ret.name = row.name;
    ret.objName1 = row.objName1;
    ret.appId = row.appId;
    ret.fileType = row.fileType;
    ret.cTime = row.cTime;
    ret.flags = row.flags;
    ret.jobId = row.jobId;
    ret.backupLevel = row.backupLevel;
    ret.isValid = row.isValid;
}
}  // namespace

int ArchiveManagerHX::getLastAfileByApp(GetLastAfileByAppArgsHX_t* args, GetLastAfileByAppRetHX_t* ret) {
    if (!inProcess()) {
        log().Error(kTag, "the reply of getLastAfileByApp is not built yet: no archive file is sent");
        return 2;
    }
    if (!ret) {
        log().Error(kTag, "AMHX::getLastAfileByApp() called with NULL return structure pointer");
        return 2;
    }
    const unsigned long appId = static_cast<unsigned long>(args->appId);
    const unsigned long beforeTime = static_cast<unsigned long>(args->beforeTime);
    ArchFile afile(args->tran);
    if (!args->tran) afile.setIsolationType(amhx::kIsolationNoTran);
    // A file type of 0 and a clear flag bit switch their filter off.
    // The request's 64-bit words are bound whole: one too wide for its column
    // matches no row rather than the row of its low half.
    afile.setWhere("appId = %lld and cTime <= %lld and (%lld = 0 or fileType = %lld) and (%lld = 0 or isValid = 1)",
                   idValue(args->appId), idValue(args->beforeTime), idValue(args->fileType),
                   idValue(args->fileType), idValue(args->flags & kValidOnly));
    afile.setOrderBy("cTime DESC");
    afile.setTop(1);
    const int rc = getOneRow(afile, false, -1, 0);
    if (rc != zk::db::DB_OK) {
        log().Debug(kTag, "Error retrieving archFile for appId [%lu] beforeTime [%lu]: [%s]", appId, beforeTime,
                    afile.getErrorStr(rc));
        return 2;
    }
    const ArchFile_t& row = *afile.getDataPtr();
    fill(*ret, row);
    if (diagnosticLogging > 0)
        log().Debug(kTag, "Got archFileId [%d] quadrelId [%d] for appId [%lu] beforeTime [%lu]", row.id, row.quadrelId,
                    appId, beforeTime);
    return 0;
}
