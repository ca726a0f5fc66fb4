/*
 * Reads one catalogue row by integer keys through a table wrapper that lives only for the call.
 * Each reader ties its wrapper to the caller's transaction, sets the where text, fetches through
 * one shared helper and copies the row out only after that helper gives 0.
 */
#include "catalog/access/WholeRows.h"

#include "catalog/access/WithoutDescription.h"
#include "platform/db/DBResult.h"
#include "platform/log/EvDebug.h"

namespace amhx {
namespace {

// One row by its where text: 0 with the row in the wrapper, else 2 (logged).
template <class Table>
int readOne(EvDebug& log, Table& table) {
    const int rc = getOneRow(table, false, -1, 0);
    // Every code but DB_OK ends as 2, so only the log line keeps the database's own code and text.
    if (rc == zk::db::DB_OK) return 0;
    log.Debug("ArMgrHX::getProperties", "Failed with error [%d]: %s", rc, table.getErrorStr(rc));
    return 2;
}

}  // namespace

int readPolicyRow(EvDebug& log, int archGroupId, ArchGroup_t& policy, DBtran* tran) {
    ArchGroup table(tran);
    table.setWhere("id = %d", archGroupId);
    if (int rc = readOne(log, table)) return rc;
    copyPolicyForCaller(policy, *table.getDataPtr());
    return 0;
}

int readCopyRow(EvDebug& log, int copyId, ArchGroupCopy_t& copy, DBtran* tran) {
    ArchGroupCopy table(tran);
    table.setWhere("id = %d", copyId);
    if (int rc = readOne(log, table)) return rc;
    copyWithoutDescription(copy, *table.getDataPtr());
    return 0;
}

int readArchFileRow(EvDebug& log, int archFileId, int quadrelId, ArchFile_t& archFile, DBtran* tran) {
    ArchFile table(tran);
    table.setWhere("id = %d AND quadrelId = %d", archFileId, quadrelId);
    if (int rc = readOne(log, table)) return rc;
    archFile = *table.getDataPtr();
    return 0;
}

int readArchFileCopyRow(EvDebug& log, int archFileId, int archCopyId, int quadrelId, ArchFileCopy_t& archFileCopy,
                        DBtran* tran) {
    ArchFileCopy table(tran);
    // For file 7, copy 3 and quadrelId 2 the text is "archFileId = 7 AND archCopyId = 3 AND
    // quadrelId = 2".
    table.setWhere("archFileId = %d AND archCopyId = %d AND quadrelId = %d", archFileId, archCopyId, quadrelId);
    if (int rc = readOne(log, table)) return rc;
    archFileCopy = *table.getDataPtr();
    return 0;
}

}  // namespace amhx
