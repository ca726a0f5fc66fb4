#pragma once
// The per-job rows of the snapshot pickers (deferred catalog, backup copy):
// each job of a subclient has one, with the picker's status of it (its own
// column). The two pickers withdraw, read and check those rows alike.
#include "catalog/access/CallerOrOwnTran.h"
#include "catalog/access/CatalogReads.h"
#include "catalog/values/SnapCopyAnswers.h"
#include "platform/base/LocalDeployment.h"
#include "platform/db/DBResult.h"
#include "platform/db/DBtable.h"
#include "platform/log/EvDebug.h"

namespace amhx::retention::picker {

// The status of a job the picker has dealt with.
inline constexpr int kSnapJobDone = 100;
// A check's answer for a policy without a snapshot copy.
using archmgr::catalog::values::kNoSnapCopy;

// Sets the withdrawn bit of the rows the where text (appId, jobId) selects, on
// tran or an own transaction: 0, 100 none matched, or the start, update or
// commit status (an own transaction rolled back on failure).
template <class Stats>
int withdrawSnapJobs(DBtran* tran, const char* where, int appId, int jobId) {
    amhx::CallerOrOwnTran own(tran);
    if (const int rc = own.start(); rc != zk::db::DB_OK) return rc;
    Stats stats(own.get());
    stats.setWhere(where, appId, jobId);
    if (const int rc = stats.rowUpdate("disabled = (disabled | 1)"); rc != zk::db::DB_OK) {
        own.rollback();
        return rc;
    }
    return own.commit();
}

// Runs a bound check of a policy's picked jobs: its retVal (kNoSnapCopy
// logged), or -1 when it cannot run (logged).
template <class Check>
int checkedPickedJobs(Check& check, EvDebug& log, int archGroupId) {
    if (const int rc = getOneRow(check, false, -1, 0); rc != zk::db::DB_OK) {
        log.debug("checkPickedJobs failed. %s", check.getErrorStr(rc));
        return -1;
    }
    const int retVal = check.getDataPtr()->retVal;
    if (retVal == kNoSnapCopy)
        log.debug("checkPickedJobs for moving snap to media: No snap copy for archGroupId [%d].", archGroupId);
    return retVal;
}

// Whether the subclient's newest job of the local deployment has its status
// (the column) done, no job counting as done, with its policy: 0, or 1 on a
// database error (logged).
template <class Stats, class Row>
int lastSnapJobDone(EvDebug& log, int Row::*status, int appId, bool& done, int& archGroupId) {
    done = false;
    archGroupId = 0;
    Stats stats(nullptr);
    stats.setIsolationType(amhx::kIsolationNoTran);
    stats.setTop(1);
    stats.setOrderBy("jobId DESC");
    stats.setWhere("appId = %d AND quadrelId = %d", appId, kLocalDeployment);
    const int rc = getOneRow(stats, false, -1, 0);
    if (rc == zk::db::DB_NO_DATA) {
        done = true;
        return 0;
    }
    if (rc != zk::db::DB_OK) {
        log.debug("hasLastSnapJobMovedToTape: %s", stats.getErrorStr(rc));
        return 1;
    }
    archGroupId = stats.getDataPtr()->archGrpId;
    done = stats.getDataPtr()->*status == kSnapJobDone;
    return 0;
}

}  // namespace amhx::retention::picker
