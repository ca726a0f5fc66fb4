// Whether a storage policy holds job data or is the data policy of a dedup
// database backup subclient, and whether a dedup database needs archiving.
#include "Db/Tbl/APP_Application.h"
#include "Db/Tbl/JMJobDataStats.h"
#include "frame/ArchiveManagerHX.h"
#include "platform/db/DBResult.h"

namespace {

// Answer 0 with the answer set for a row or for none, -1 for a database error.
int answerOf(int rc, bool& answer) {
    if (rc != zk::db::DB_OK && rc != zk::db::DB_NO_DATA) return -1;
    answer = rc == zk::db::DB_OK;
    return 0;
}

}  // namespace

int ArchiveManagerHX::needToRunDDBArchive(int, bool& needed, int& reason) {
    needed = false;
    reason = 0;
    return 0;
}

int ArchiveManagerHX::isValidJobAvailableOnAG(int archGroupId, bool& available) {
    JMJobDataStats stats(nullptr);
    stats.setIsolationType(4);
    stats.setTop(1);
    stats.setWhere("archGrpId = %d AND status = 100", archGroupId);
    return answerOf(getOneRow(stats, false, -1, 0), available);
}

int ArchiveManagerHX::isArchGroupAssociatedToDDBSubclient(int archGroupId, bool& associated, DBtran* tran) {
    APP_Application apps(tran);
    if (!tran) apps.setIsolationType(4);
    apps.setTop(1);
    apps.setWhere("id IN (select ASCP.componentNameId from APP_SubClientProp ASCP where ASCP.attrName = 'DDB "
                  "Backup'and ASCP.attrVal = 1) and dataArchGrpID = %d",
                  archGroupId);
    return answerOf(getOneRow(apps, false, -1, 0), associated);
}
