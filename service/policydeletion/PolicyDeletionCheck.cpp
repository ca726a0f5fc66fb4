// The catalogue's verdict on deleting a storage policy or one of its copies,
// with the jobs that stand in the way. It runs on the caller's transaction or
// on none, and never starts or ends one.
#include "Db/Proc/ArchCanDeletePolicyOrCopy.h"
#include "frame/ArchiveManagerHX.h"
#include "frame/records/Status.h"
#include "platform/db/DBResult.h"
#include "service/policydeletion/DeletionRecords.h"

namespace {

constexpr const char* kTag = "ArMgrHX::canDeletePolicyOrCopy";

std::string ownedText(const char* text) { return text ? std::string(text) : std::string(); }

}  // namespace

int ArchiveManagerHX::canDeletePolicyOrCopy(DeleteArchGroupCopyArgs_t* args, DeleteArchGroupCopyRet_t* ret) {
    *ret = DeleteArchGroupCopyRet_t{};
    ArchCanDeletePolicyOrCopy verdict(args->tran);
    verdict.setValues(args->archGroupId, args->archCopyId);
    if (int rc = getOneRow(verdict, false, -1, 0); rc != zk::db::DB_OK) {
        ret->dbErrorCode = rc;
        log().Debug(kTag, "Failed to delete Storage Policy [%d] or Copy [%d] with error [%d]: %s", args->archGroupId,
                    args->archCopyId, rc, verdict.getErrorStr(rc));
        return amhx::kStatusFailed;
    }
    const ArchCanDeletePolicyOrCopy_t& row = *verdict.getDataPtr();
    ret->amErrorCode = row.amErrorCode;
    ret->policyType = row.policyType;
    ret->hasEZBackupSet = row.hasEZBackupSet > 0;
    ret->jobIdList = ownedText(row.jobIdList);
    ret->criticalJobIdList = ownedText(row.criticalJobIdList);
    ret->reserveXML = ownedText(row.reserveXML);
    log().Debug(kTag, "ArMgr error code [%d] policyType [%d] hasEZBackupSet[%d] for archGroupId [%d] copyId [%d]",
                row.amErrorCode, row.policyType, row.hasEZBackupSet, args->archGroupId, args->archCopyId);
    return 0;
}
