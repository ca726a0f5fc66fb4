// A change of a calendar marks the retention rule of every copy that keeps
// time by it dirty (bit 0x2), so that its readers work the rule out again.
#include "Db/Tbl/archAgingRule.h"
#include "catalog/access/CatalogReads.h"
#include "catalog/access/OwnTransaction.h"
#include "frame/ArchiveManagerHX.h"
#include "platform/db/DBResult.h"
#include "platform/db/DBtran.h"

namespace {
constexpr const char* kTag = "ArMgrHX::markCopyDirtyByCalendar";
constexpr int kRuleDirty = 0x2;
}  // namespace

// One statement sets the bit in place; a calendar that no copy uses is no failure.
int ArchiveManagerHX::markCopyDirtyByCalendar(unsigned long calendarId, DBtran* tran) {
    return amhx::onCallerOrOwnTranPlain(tran, log(), kTag, [&](DBtran* writeTran) {
        ArchAgingRule rules(writeTran);
        rules.setWhere("copyId in (select id from archGroupCopy where calendarId = %lld)", amhx::idValue(calendarId));
        const int rc = rules.rowUpdate("flags = flags | %d", kRuleDirty);
        if (rc == zk::db::DB_OK || rc == zk::db::DB_NO_DATA) return 0;
        log().Debug(kTag, "Failed with error [%d] for calendarId [%lu]: %s", rc, calendarId, rules.getErrorStr(rc));
        return rc;
    });
}
