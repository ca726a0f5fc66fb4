/*
 * Holds the delete statements in one ordered list that both the removal and its callers'
 * registration use, so a statement added there reaches both.
 */
#include "catalog/bodies/archfiles/ArchFileRemoval.h"

namespace archmgr::catalog {
using namespace zk::db;

const std::vector<std::string>& archFileRemovalStatements() {
    // Built on the first call, so a registrar in another source file can use it during static
    // initialisation, whatever the order.
    static const std::vector<std::string> statements = {
        "DELETE FROM archChunkMapping WHERE archFileId = ? AND quadrelId = ?",
        "DELETE FROM archFileSIDBKeys WHERE archFileId = ? AND quadrelId = ?",
        "DELETE FROM archFileCopy WHERE archFileId = ? AND quadrelId = ?",
        "DELETE FROM archFile WHERE id = ? AND quadrelId = ?",
    };
    return statements;
}

int removeArchFile(ProcCall& call, long long archFileId, long long quadrelId) {
    // Bound unchanged to each statement, so each must take the id first, then quadrelId.
    const DBRowValues key = {archFileId, quadrelId};
    // Stops at the first failure without undoing earlier deletes; the archFile row, being last, is
    // then still there.
    for (const std::string& sql : archFileRemovalStatements())
        if (const int rc = call.exec(sql, key); rc != DB_OK) return rc;
    return DB_OK;
}

}  // namespace archmgr::catalog
