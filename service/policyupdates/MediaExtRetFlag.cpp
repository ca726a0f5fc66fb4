// Has the media manager's procedure bring the extended-retention marks of the
// media up to date.
#include "Db/Proc/MMS2UpdateMediaExtRetFlag.h"
#include "frame/ArchiveManagerHX.h"
#include "platform/db/DBResult.h"

namespace {
constexpr const char* kTag = "ArMgrHX::updateMediaExtRetFlag";
}  // namespace

// Only whether a row came back counts, not the procedure's own error code.
int ArchiveManagerHX::updateMediaExtRetFlag() {
    MMS2UpdateMediaExtRetFlag refresh(nullptr);
    refresh.setValues(0);
    const int rc = getOneRow(refresh, false, -1, 0);
    if (rc == zk::db::DB_OK) return 0;
    log().Debug(kTag, "Failed with error [%d]: %s", rc, refresh.getErrorStr(rc));
    return rc;
}
