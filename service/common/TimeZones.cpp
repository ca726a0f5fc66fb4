// The standard name of a time zone from its display name.
#include <cstring>

#include "Db/Tbl/SchedTimeZone.h"
#include "catalog/access/CatalogReads.h"
#include "frame/ArchiveManagerHX.h"
#include "platform/db/DBResult.h"

// The display name is bound as a value, so a quote in it is matched literally.
// Zones with bit value 1 in Flags are never found.
int ArchiveManagerHX::getTimeZoneStdNameFromDisplayName(char* displayName, char* stdName) {
    SchedTimeZone zone(nullptr);
    zone.setIsolationType(amhx::kIsolationNoTran);
    zone.setWhere("TimeZoneName = '%s' AND (Flags & 1) = 0", displayName ? displayName : "");
    zone.setTop(1);
    int rc = getOneRow(zone, false, -1, 0);
    if (rc != zk::db::DB_OK) {
        log().Debug("ArMgrHX", "%s - Error retrieving timezone [%s]: %s",
                    "ArMgrHX::getTimeZoneStdNameFromDisplayName()", displayName ? displayName : "",
                    zone.getErrorStr(rc));
        return -1;
    }
    const char* name = zone.getDataPtr()->TimeZoneStdName;
    std::memcpy(stdName, name, std::strlen(name) + 1);
    return 0;
}
