/*
 * Writes the retention result held in one job-copy record to the database. Flags go to the job's
 * statistics rows or to its extended-retention rows, and a job copy due for ageing gets a row in
 * archJobCopyToBeAged. The record must be filled before any write, because the writers are const
 * and take their keys and values from it. Database codes end in the log, and callers of the public
 * writers see only 0 or -1.
 */
#include "retention/extended/AMJobRetentionFlags.h"

#include "Db/Tbl/JMJobDataStats.h"
#include "Db/Tbl/archJobCopyExtended.h"
#include "Db/Tbl/archJobCopyToBeAged.h"
#include "catalog/access/OwnTransaction.h"
#include "platform/db/DBResult.h"
#include "platform/db/DBtran.h"
#include "platform/log/EvEvent.h"

using zk::db::DB_OK;

namespace {

// Arguments go in the order copy, job, code, text; both helpers and the start failure in
// setRetentionFlags rely on it.
constexpr const char* kFailed = "Copy [%d] Job [%d]: Failed with error [%d] [%s]";

// Writes the flags to the job's rows on the copy in tran: 0, or the database code after logging it.
int writeJobDataStatsFlags(const AMJobRetentionFlags& job, DBtran* tran, EvEvent& log, const char* tag) {
    JMJobDataStats rows(tran);
    rows.setWhere("jobId = %d and quadrelId = %d and archGrpCopyId = %d", job.jobId, job.quadrelId, job.copyId);
    const int rc = rows.rowUpdate("retentionFlags = %d", job.retentionFlags);
    if (rc != DB_OK) log.Debug(tag, kFailed, job.copyId, job.jobId, rc, rows.getErrorStr(rc));
    return rc;
}

// Inserts the job copy into archJobCopyToBeAged on tran (null: no transaction):
// 0, or the database code after logging it.
int insertToBeAged(const AMJobRetentionFlags& job, DBtran* tran, EvEvent& log, const char* tag) {
    ArchJobCopyToBeAged_t record;
    record.jobId = job.jobId;
    record.copyId = job.copyId;
    record.dataType = job.dataType;
    record.quadrelId = job.quadrelId;
    record.appId = job.appId;
    ArchJobCopyToBeAged rows(tran);
    rows.setValues(&record);
    const int rc = rows.rowInsert(true);
    if (rc != DB_OK) log.Debug(tag, kFailed, job.copyId, job.jobId, rc, rows.getErrorStr(rc));
    return rc;
}

}  // namespace

void AMJobRetentionFlags::init(int jobId_, int quadrelId_, int copyId_, int appId_, int disabled_, int dataStatus_,
                               int startTime_, int endTime_, int retentionFlags_) {
    jobId = jobId_;
    quadrelId = quadrelId_;
    copyId = copyId_;
    appId = appId_;
    disabled = disabled_;
    dataStatus = dataStatus_;
    startTime = startTime_;
    endTime = endTime_;
    retentionFlags = retentionFlags_;
    // These three are not parameters, so a reused object loses its old values. A dataType must be
    // set after init, or insertToBeAged stores 0.
    dataType = 0;
    manualRet = 0;
    retainForAuxCopy = 0;
}

int AMJobRetentionFlags::setRetentionFlags(DBtran* tran) const {
    constexpr const char* kTag = "AMJobRetentionFlags::setRetentionFlags";
    EvEvent log;
    // The helper has already logged a failed update, so the lambda reduces its code to -1; the two
    // callbacks log only transaction failures.
    const int rc = amhx::onCallerOrOwnTranReporting(
        tran, [&](DBtran* t) { return writeJobDataStatsFlags(*this, t, log, kTag) == DB_OK ? 0 : -1; },
        [&](int code, const char* text) { log.Debug(kTag, kFailed, copyId, jobId, code, text); },
        [&](int code, const char* text) {
            log.Debug(kTag, "Copy [%d] Job [%d]: Failed with error committing transaction [%d] [%s]", copyId, jobId,
                      code, text);
        });
    return rc == 0 ? 0 : -1;
}

int AMJobRetentionFlags::markToBePruned() const {
    constexpr const char* kTag = "AMJobRetentionFlags::markToBePruned";
    EvEvent log;
    // The null transaction makes the insert run in one of its own, so the PRUNABLE line below is
    // logged only once the commit has succeeded.
    const int rc = amhx::onCallerOrOwnTranReporting(
        nullptr, [&](DBtran* t) { return insertToBeAged(*this, t, log, kTag) == DB_OK ? 0 : -1; },
        [&](int, const char*) { log.Debug(kTag, "Failed to start dbtran"); },
        [&](int code, const char* text) { log.Debug(kTag, "Failed to commit dbtran [%d, %s]", code, text); });
    if (rc != 0) return -1;
    log.Debug(kTag, "Copy [%d] AppId [%d] Job [%d]: PRUNABLE", copyId, appId, jobId);
    return 0;
}

int AMJobRetentionFlags::daAgeExtRetData() const {
    constexpr const char* kTag = "AMJobRetentionFlags::daAgeExtRetData";
    EvEvent log;
    // Inserts the same row as markToBePruned, but with no transaction around it.
    if (insertToBeAged(*this, nullptr, log, kTag) != DB_OK) return -1;
    log.Debug(kTag, "Copy [%d] AppId [%d] Job [%d] is Aged", copyId, appId, jobId);
    return 0;
}

int AMJobRetentionFlags::daUpdateExtRetFlags(DBtran* tran) const {
    // Runs directly on the given tran and neither starts nor commits one, unlike
    // setRetentionFlags; a caller's transaction stays the caller's to finish.
    ArchJobCopyExtended rows(tran);
    rows.setWhere("jobId = %d and quadrelId = %d and copyId = %d", jobId, quadrelId, copyId);
    const int rc = rows.rowUpdate("retentionFlags = %d", retentionFlags);
    if (rc != DB_OK) {
        EvEvent().Debug("AMJobRetentionFlags::daUpdateExtRetFlags", "Failed for Copy [%d] Job [%d] with error [%d]: [%s]",
                        copyId, jobId, rc, rows.getErrorStr(rc));
        return -1;
    }
    return 0;
}
