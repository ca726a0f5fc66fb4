// Bodies of the content-indexing queries of the indexing side.
//
// archContentIndexEngineList: the clouds of the enabled backup content-indexing
// rules (operation type 1) of the subclient's storage policy, ascending; the
// subclient must belong to the client and be of the application type.
// Inputs: client id, application type, subclient id.
//
// archBackupContentIndexInfo: flags, content-indexing time and cloud (id and
// name, "" for a cloud the catalogue does not know) of the job's first data
// archive file; no row without one. Inputs: job id, deployment id.
//
// archRunnableCITaskPresent: one row, 1 when the storage policy has an enabled
// content-indexing task (TM_Task type 5), else 0. Input: storage policy id.
//
// archGetContentIndexingAgedFiles: the aged archive files of the cloud with an
// id above the given one, ascending, at most the page size. A cloud that is
// not a Solr cloud gives one marker row of zeros but the cloud id. The fourth
// input is the status the caller passes in (0); while data aging is switched
// off the body answers instead one row whose pruneType carries -1000, the
// other columns 0: callers test every row for it before they use the row.
// Inputs: cloud id, last archive file id, page size, status.
#include "catalog/bodies/retention/DataAgingSwitch.h"
#include "catalog/values/ContentIndexOperations.h"
#include "platform/db/DBProcRegistry.h"

namespace archmgr::catalog {
namespace {

using namespace zk::db;

using archmgr::catalog::values::kBackupContentIndexing;
constexpr long long kDataArchiveFile = 1;
constexpr long long kContentIndexingTask = 5;
constexpr long long kSolrCloud = 1;

constexpr const char* kEnginesSql =
    "SELECT DISTINCT R.cloudId FROM APP_Application A JOIN archContentIndexingRules R"
    " ON R.archGroupId = A.dataArchGrpID AND R.operationType = ?4 AND R.enabled = 1"
    " WHERE A.id = ?3 AND A.clientId = ?1 AND A.appTypeId = ?2 ORDER BY R.cloudId";
constexpr const char* kBackupInfoSql =
    "SELECT F.flags, F.contentIndexTime, F.cloudId, COALESCE(C.name, '') FROM archFile F"
    " LEFT JOIN archContentIndexCloud C ON C.cloudId = F.cloudId"
    " WHERE F.jobId = ?1 AND F.quadrelId = ?2 AND F.fileType = ?3 ORDER BY F.id LIMIT 1";
constexpr const char* kTaskSql =
    "SELECT EXISTS (SELECT 1 FROM TM_Task WHERE archGroupId = ?1 AND taskType = ?2 AND disabled = 0)";
constexpr const char* kCloudTypeSql = "SELECT cloudType FROM archContentIndexCloud WHERE cloudId = ?1";
constexpr const char* kAgedFilesSql =
    "SELECT G.archFileId, COALESCE(Q.number, 0), G.cloudId, COALESCE(A.clientId, 0), G.appId, G.pruneType"
    " FROM archContentIndexingAged G LEFT JOIN APP_Application A ON A.id = G.appId"
    " LEFT JOIN APP_Quadrel Q ON Q.id = G.quadrelId"
    " WHERE G.cloudId = ?1 AND G.archFileId > ?2 ORDER BY G.archFileId LIMIT ?3";

int archContentIndexEngineListBody(ProcCall& call) {
    return call.yieldQuery(kEnginesSql,
                           {call.input(0), call.input(1), call.input(2), DBValue(kBackupContentIndexing)});
}

int archBackupContentIndexInfoBody(ProcCall& call) {
    return call.yieldQuery(kBackupInfoSql, {call.input(0), call.input(1), DBValue(kDataArchiveFile)});
}

int archRunnableCITaskPresentBody(ProcCall& call) {
    return call.yieldQuery(kTaskSql, {call.input(0), DBValue(kContentIndexingTask)});
}

int archGetContentIndexingAgedFilesBody(ProcCall& call) {
    bool agingOff = false;
    if (int rc = dataAgingDisabled(call, agingOff); rc != DB_OK) return rc;
    if (agingOff) {
        call.yield({DBValue(0LL), DBValue(0LL), DBValue(0LL), DBValue(0LL), DBValue(0LL), DBValue(kDataAgingDisabled)});
        return DB_OK;
    }
    DBRowValues cloud;
    const int rc = call.queryOne(kCloudTypeSql, {call.input(0)}, cloud);
    if (rc != DB_OK && rc != DB_NO_DATA) return rc;
    if (rc == DB_NO_DATA || asInt64(cloud[0]) != kSolrCloud) {
        call.yield({DBValue(0LL), DBValue(0LL), call.input(0), DBValue(0LL), DBValue(0LL), DBValue(0LL)});
        return DB_OK;
    }
    return call.yieldQuery(kAgedFilesSql, {call.input(0), call.input(1), call.input(2)});
}

const ProcRegistrar engines("archContentIndexEngineList", &archContentIndexEngineListBody, {kEnginesSql});
const ProcRegistrar backupInfo("archBackupContentIndexInfo", &archBackupContentIndexInfoBody, {kBackupInfoSql});
const ProcRegistrar task("archRunnableCITaskPresent", &archRunnableCITaskPresentBody, {kTaskSql});
const ProcRegistrar agedFiles("archGetContentIndexingAgedFiles", &archGetContentIndexingAgedFilesBody,
                              {kAgingSwitchSql, kCloudTypeSql, kAgedFilesSql});

}  // namespace
}  // namespace archmgr::catalog
