/*
 * Asks the catalogue, through one stored procedure, which media agent should serve a snapshot
 * restore, and copies the single result row into the caller's record. The ids are narrowed to
 * column width before the procedure runs.
 */
#include "service/mediaagents/RestoreSnapMediaAgent.h"

#include "Db/Proc/archRestoreMediaAgentForSnap.h"
#include "catalog/access/CatalogReads.h"
#include "platform/db/DBResult.h"

namespace amhx::mediaagents {

int readSnapMediaAgent(unsigned long jobId, int appId, unsigned long archFileId, unsigned long quadrelId,
                       unsigned long copyId, unsigned long destClientId, SnapMediaAgent& choice,
                       std::string& errorText) {
    ArchRestoreMediaAgentForSnap proc(nullptr);
    proc.setIsolationType(kIsolationNoTran);
    const auto ids = columns32(jobId, archFileId, quadrelId, copyId, destClientId);
    // One id that is too wide ends the call before the database is reached, with the same code as
    // a missing row; only errorText tells them apart.
    if (!ids) {
        errorText = "an id does not fit its column";
        return zk::db::DB_NO_DATA;
    }
    const auto [job, file, quadrel, copy, destClient] = *ids;
    proc.setValues(job, appId, file, quadrel, copy, destClient);
    const int rc = getOneRow(proc, false, -1, 0);
    if (rc != 0) {
        errorText = proc.getErrorStr(rc);
        return rc;
    }
    const ArchRestoreMediaAgentForSnap_t& row = *proc.getDataPtr();
    // A return of 0 means only that a row was read. The procedure's own verdict travels in status,
    // so callers must check it before using the agent.
    choice.status = row.o_errorCode;
    choice.mediaAgentId = static_cast<unsigned long>(row.o_MAClientId);
    choice.mediaAgentName = row.o_MAHostName;
    return 0;
}

}  // namespace amhx::mediaagents
