// The newest archive file of a subclient written at or before a time,
// optionally of one file type and only valid ones: for in-process callers (the
// restore media-agent chooser among them) and as the reply to peers.
#include "Db/Tbl/archFile.h"
#include "catalog/access/CatalogReads.h"
#include "frame/ArchiveManagerHX.h"
#include "frame/records/GetLastAfileByAppRetHX.h"
#include "frame/records/InProcessArgs.h"
#include "frame/records/SharedMsgs.h"
#include "frame/records/Status.h"
#include "platform/db/DBResult.h"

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
    if (inProcess() && !ret) {
        log().Error(kTag, "AMHX::getLastAfileByApp() called with NULL return structure pointer");
        return amhx::kStatusFailed;
    }
    const unsigned long appId = static_cast<unsigned long>(args->appId);
    const unsigned long beforeTime = static_cast<unsigned long>(args->beforeTime);
    ArchFile afile(args->tran);
    if (!args->tran) afile.setIsolationType(amhx::kIsolationNoTran);
    // A file type of 0 and a clear flag bit switch their filter off.
    // The request's words go in as their 32-bit columns hold them (one too wide
    // for its column matches no row rather than the row of its low half); the
    // time, a 64-bit column, goes in whole.
    afile.setWhere("appId = %lld and cTime <= %lld and (%lld = 0 or fileType = %lld) and (%lld = 0 or isValid = 1)",
                   idValue(args->appId), static_cast<long long>(args->beforeTime), idValue(args->fileType),
                   idValue(args->fileType), idValue(args->flags & kValidOnly));
    afile.setOrderBy("cTime DESC");
    afile.setTop(1);
    const int rc = getOneRow(afile, false, -1, 0);
    AfileInfoListMsg_t reply;
    if (rc != zk::db::DB_OK) {
        log().Debug(kTag, "Error retrieving archFile for appId [%lu] beforeTime [%lu]: [%s]", appId, beforeTime,
                    afile.getErrorStr(rc));
        if (inProcess()) return amhx::kStatusFailed;
        reply.field11 = rc == zk::db::DB_NO_DATA ? amhx::kStatusNothingFound : amhx::kStatusFailed;
        sendRequestReply(&reply, sizeof(reply));
        return amhx::kStatusFailed;
    }
    ArchFile_t& row = *afile.getDataPtr();
    if (diagnosticLogging > 0)
        log().Debug(kTag, "Got archFileId [%d] quadrelId [%d] for appId [%lu] beforeTime [%lu]", row.id, row.quadrelId,
                    appId, beforeTime);
    if (inProcess()) {
        fill(*ret, row);
        return 0;
    }
    // An entry whose texts cannot be copied goes out without them.
    if (copyAfileInfoListEl(&reply, &row) != 0) reply.field11 = amhx::kStatusFailed;
    const int sent = sendRequestReply(&reply, sizeof(reply));
    freeAfileInfoListEl(&reply);
    if (sent != 1) {
        log().Debug(kTag, "ZKSession returned error while sending response");
        return amhx::kStatusReplyNotSent;
    }
    return 0;
}
