/*
 * Gives the statistics reports their three catalogue steps: finding the running recovery job,
 * reading a history row and adding counts. The two reads are plain table queries limited to one
 * row, while the addition goes through a stored procedure. Results travel as codes with the
 * database's text, and only the job lookup logs by itself, so callers of the other two have to
 * report failures.
 */
#include "service/recoverystats/RecoveryHistory.h"

#include "Db/Proc/IdxSIDBRecoveryHistoryAddCounts.h"
#include "Db/Tbl/IdxSIDBRecoveryHistory.h"
#include "Db/Tbl/JMJobInfo.h"
#include "catalog/access/CatalogReads.h"
#include "platform/base/LocalDeployment.h"
#include "platform/db/DBResult.h"
#include "platform/log/EvDebug.h"

namespace amhx::recoverystats {
namespace {

constexpr int kSourceStoreOption = 1777365717;  // the job option that holds the store a recovery job rebuilds
constexpr int kRecoveryOpType = 80;
constexpr int kRunningState = 1;

}  // namespace

std::optional<int> findRecoveryJob(EvDebug& log, const char* tag, int logJobId, int storeId) {
    JMJobInfo jobs(nullptr);
    jobs.setIsolationType(kIsolationNoTran);
    jobs.setTop(1);
    // For store 42, the inner query picks the jobs whose source store option has the value 42, and
    // the outer conditions keep a running recovery job of this deployment. The cast to long
    // matches %ld in the format.
    jobs.setWhere("jobId IN (SELECT jobId FROM TM_JobOptions WHERE optionId = %d AND value = %d) AND quadrelId = %ld"
                  " AND opType = %d AND state = %d",
                  kSourceStoreOption, storeId, static_cast<long>(kLocalDeployment), kRecoveryOpType, kRunningState);
    const int rc = getOneRow(jobs, false, -1, 0);
    if (rc == zk::db::DB_OK) return jobs.getDataPtr()->jobId;
    log.DebugJob(tag, logJobId, "Encountered a DB error for SIDBStoreId [%d]: %s", storeId, jobs.getErrorStr(rc));
    return std::nullopt;
}

HistoryResult readHistoryRow(int adminJobId, int quadrelId, std::optional<int> subStoreId, int& rowSubStoreId) {
    IdxSIDBRecoveryHistory history(nullptr);
    history.setIsolationType(kIsolationNoTran);
    history.setTop(1);
    if (subStoreId)
        history.setWhere("AdminJobId = %d AND QuadrelId = %d AND SubStoreId = %d", adminJobId, quadrelId, *subStoreId);
    else
        history.setWhere("AdminJobId = %d AND QuadrelId = %d", adminJobId, quadrelId);
    const int rc = getOneRow(history, false, -1, 0);
    // Assigned only when a row was found; otherwise the caller's variable keeps its old value, so
    // the code must be checked first.
    if (rc == zk::db::DB_OK) rowSubStoreId = history.getDataPtr()->SubStoreId;
    return {rc, rc == zk::db::DB_OK ? "" : history.getErrorStr(rc)};
}

HistoryResult addToHistory(const RecoveryReport& report) {
    IdxSIDBRecoveryHistoryAddCounts add(nullptr);
    // The ids and the counts are told apart by position alone, so this order must follow the
    // procedure's parameters.
    add.setValues(report.storeId, report.adminJobId, report.quadrelId, report.subStoreId, report.allPrimaryEntries,
                  report.allSecondaryEntries, report.newPrimaryEntries, report.newSecondaryEntries);
    int rc = getOneRow(add, false, -1, 0);
    // Without this mapping every successful addition would look like a failure to callers that
    // test for 0. In readHistoryRow the same code is kept, because there it means that no row
    // exists.
    if (rc == zk::db::DB_NO_DATA) rc = zk::db::DB_OK;  // the procedure yields no rows
    return {rc, rc == zk::db::DB_OK ? "" : add.getErrorStr(rc)};
}

}  // namespace amhx::recoverystats
