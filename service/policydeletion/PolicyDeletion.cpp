// The deletion of a whole storage policy with its copies, in the caller's
// transaction or in one of its own that a refusal or failure rolls back.
#include "catalog/access/CallerOrOwnTran.h"
#include "frame/ArchiveManagerHX.h"
#include "platform/db/DBResult.h"
#include "service/policydeletion/DeletionRecords.h"
#include "service/policydeletion/GroupCopyDeletion.h"

namespace {
constexpr const char* kTag = "ArMgrHX::deletePolicy";
}  // namespace

int ArchiveManagerHX::deletePolicy(DeleteArchGroupCopyArgs_t* args, DeleteArchGroupCopyRet_t* ret,
                                   unsigned long option) {
    amhx::CallerOrOwnTran tran(args->tran);
    if (int rc = tran.start(); rc != zk::db::DB_OK) return rc;
    amhx::policydeletion::GroupCopyDeletion deletion(tran.get());
    int result = deletion.run(args->archGroupId, 0, static_cast<int>(option));
    if (result != zk::db::DB_OK)
        log().Debug(kTag, "Failed to delete Storage Policy [%d] with error [%d]: %s", args->archGroupId, result,
                    deletion.errorText(result));
    else
        result = deletion.outcome(log(), kTag, "Storage Policy", args->archGroupId, ret);
    if (result != 0) {
        tran.rollback();
        return result;
    }
    if (int rc = tran.commit(); rc != zk::db::DB_OK) {
        log().Debug(kTag, "Error committing [%d]", rc);
        return rc;
    }
    return 0;
}
