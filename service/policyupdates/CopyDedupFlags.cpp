// Setting or clearing bits of a copy's dedup flag word; the other bits keep
// their values and the copy row is written back whole.
#include "Db/Tbl/archGroupCopy.h"
#include "catalog/access/CallerOrOwnTran.h"
#include "frame/ArchiveManagerHX.h"
#include "frame/records/Status.h"
#include "platform/db/DBResult.h"

namespace {

constexpr const char* kTag = "ArMgrHX::setUnSetDedupFlagForCopy";

int withMask(int flags, int unset, int mask) { return unset == 0 ? flags | mask : flags & ~mask; }

}  // namespace

int ArchiveManagerHX::setUnSetDedupFlagForCopy(int copyId, int unset, int mask, DBtran* tran) {
    amhx::CallerOrOwnTran writeTran(tran);
    if (int rc = writeTran.start(); rc != zk::db::DB_OK) {
        log().Debug(kTag, "Error starting transaction: %s", writeTran.errorText(rc));
        return amhx::kStatusFailed;
    }
    ArchGroupCopy copy(writeTran.get());
    copy.setWhere("id = %d", copyId);
    int rc = getOneRow(copy, false, -1, 0);
    if (rc != zk::db::DB_OK) {
        log().Debug(kTag, "Failed with error [%d]: %s", rc, copy.getErrorStr(rc));
        return rc;  // an own transaction is rolled back as writeTran goes
    }
    ArchGroupCopy_t& row = *copy.getDataPtr();
    row.dedupeFlags = withMask(row.dedupeFlags, unset, mask);
    if ((rc = copy.rowUpdate(nullptr)) != zk::db::DB_OK) {
        log().Debug(kTag, "Failed to update flags for copy [%d] with error [%d]: %s", copyId, rc,
                    copy.getErrorStr(rc));
        return rc;
    }
    if ((rc = writeTran.commit()) != zk::db::DB_OK) {
        log().Debug(kTag, "Error committing transaction: [%d, %s]", rc, writeTran.errorText(rc));
        return rc;
    }
    return 0;
}
