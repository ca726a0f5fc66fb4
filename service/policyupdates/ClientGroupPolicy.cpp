// Associating a storage policy with a client group through the catalogue's
// procedure, on the caller's transaction (or none), which stays the caller's
// to commit or roll back.
#include "Db/Proc/archGroupConfigClientGroup.h"
#include "frame/ArchiveManagerHX.h"
#include "frame/records/Status.h"
#include "platform/db/DBResult.h"

using amhx::kStatusFailed;

namespace {

constexpr const char* kTag = "ArMgrHX::configureStoreagePolicyForClientGroup";

}  // namespace

int ArchiveManagerHX::configureStoreagePolicyForClientGroup(int clientGroupId, int archGroupId, DBtran* tran,
                                                            int storagePolicyGroup, int flags) {
    ArchGroupConfigClientGroup associate(tran);
    associate.setValues(archGroupId, clientGroupId, storagePolicyGroup, flags);
    if (const int rc = getOneRow(associate, false, -1, 0); rc != zk::db::DB_OK) {
        log().Debug(kTag,
                    "Failed to associate storage policy[%d] with client group [%d], StoragePolicyGroup [%d], and flags"
                    " [%d]. error[%d]",
                    archGroupId, clientGroupId, storagePolicyGroup, flags, rc);
        return kStatusFailed;
    }
    return 0;
}
