// Body of the procedure archGetSecondaryFilesToContentIndex: one page of the
// archive files to content-index for a cloud from secondary copies.
//
// Inputs: last archive file id and deployment id of the previous page, the
// page size, the cloud id, a reserved number (not read). Rows: the valid
// archive files after the last one, in (id, deployment) order, of storage
// policies whose enabled content-indexing rule for the cloud reads from a
// copy of its own choice (sourceCopyId not 0), that have no successful result
// recorded yet; with the subclient's backup set, type and client and the
// job's id and times (0 when the job has no statistics).
#include "Db/Proc/archGetSecondaryFilesToContentIndex.h"
#include "platform/db/DBProcRegistry.h"

namespace archmgr::catalog {
namespace {

using namespace zk::db;

constexpr const char* kPageSql =
    "SELECT AF.id, AF.quadrelId, A.backupSet, AF.appId, A.appTypeId, A.clientId, AF.jobId,"
    " COALESCE(JS.servStartDate, 0), COALESCE(JS.servEndDate, 0)"
    " FROM archFile AF CROSS JOIN APP_Application A ON A.id = AF.appId"
    " LEFT JOIN JMBkpStats JS ON JS.jobId = AF.jobId AND JS.quadrelId = AF.quadrelId"
    " WHERE (AF.id, AF.quadrelId) > (?1, ?2) AND AF.isValid = 1"
    " AND AF.archGroupId IN (SELECT archGroupId FROM archContentIndexingRules WHERE cloudId = ?3 AND enabled = 1"
    " AND sourceCopyId <> 0)"
    " AND NOT EXISTS (SELECT 1 FROM archSecondaryContentIndexing S WHERE S.archFileId = AF.id"
    " AND S.quadrelId = AF.quadrelId AND S.success <> 0)"
    " ORDER BY AF.id, AF.quadrelId LIMIT ?4";

enum Input { kLastArchFileId, kLastQuadrelId, kMaxRows, kCloudId };

int archGetSecondaryFilesToContentIndexBody(ProcCall& call) {
    return call.yieldQuery(kPageSql, {call.input(kLastArchFileId), call.input(kLastQuadrelId), call.input(kCloudId),
                                      call.input(kMaxRows)});
}

const ProcRegistrar registrar("archGetSecondaryFilesToContentIndex", &archGetSecondaryFilesToContentIndexBody,
                              {kPageSql});

}  // namespace
}  // namespace archmgr::catalog
