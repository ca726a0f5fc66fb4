// Letting a job be copied (again) to a copy or withholding it, and whether
// auxiliary-copy jobs run on a storage policy.
#include "Db/Proc/archAllowJobForCopy.h"
#include "Db/Tbl/JMAdminJobInfoTable.h"
#include "catalog/access/CallerOrOwnTran.h"
#include "catalog/access/CatalogReads.h"
#include "frame/records/Status.h"
#include "platform/clients/ArMgrDBInterface.h"
#include "platform/db/DBResult.h"
#include "retention/prune/AuxCopyPruneManager.h"

using amhx::kStatusFailed;

using amhx::kIsolationNoTran;

using zk::db::DB_NO_DATA;
using zk::db::DB_OK;

namespace {

// The where texts in hasRunningAdminJob spell out 13, 104 and 31 as literals, so a change to one
// of these constants has to be made there as well.
constexpr int kAuxCopyOpType = 13;
constexpr int kAuxCopyOpType104 = 104;
constexpr int kOpType31 = 31;

constexpr const char* kRefusalPrefix = "JobId [%d] QuadrelId [%d] CopyId [%d] is not allowed for ";
// Indexed by the procedure's return value, so the position of an entry is its meaning: reason 5
// gives "recopy. The job is on a primary copy." New texts go at the end. The nullptr keeps place 3
// occupied so that the later reasons do not shift.
constexpr const char* kRefusals[] = {
    "",
    "copy. Data are not available on source copy.",
    "recopy. Unable to delete the existing archive files.",
    nullptr,
    "recopy. Some archive files belong to sealed deduplication store.",
    "recopy. The job is on a primary copy.",
    "recopy. The job is on a snap copy.",
    "recopy. The job is on a silo enabled copy.",
    "recopy. Auxiliary Copy or MediaRefresh Job is running on this copy",
    "copy/recopy. Auxiliary Copy is not allowed for DDB/ZkFailoverLogShipping jobs",
    "recopy. Some archive files are snap archive files.",
};
constexpr int kRefusalCount = sizeof(kRefusals) / sizeof(kRefusals[0]);

// Logs why the procedure refused the job (a reason above 0).
void logRefusal(EvEvent& log, const char* tag, int reason, int jobId, int quadrelId, int copyId) {
    // Reason 3 has no text, and reasons from 11 up lie past the table. Both give a null here and
    // fall through to the line that logs the bare number. The index has no lower check, so the
    // caller must pass a reason above 0, as allowJobForCopy does.
    const char* words = reason < kRefusalCount ? kRefusals[reason] : nullptr;
    if (words) {
        log.Debug(tag, "%s%s", zk::log::format(kRefusalPrefix, jobId, quadrelId, copyId).c_str(), words);
        return;
    }
    log.Debug(tag,
              "JobId [%d] QuadrelId [%d] CopyId [%d] is not allowed for copy. ArchAllowJobForCopy returned error [%d].",
              jobId, quadrelId, copyId, reason);
}

}  // namespace

// Runs the procedure on the caller's transaction or its own and reads two results in turn: the
// fetch status, which tells whether the call worked, and the row's retVal, which tells whether the
// job was allowed. A failure of either rolls back before returning, so the commit is reached only
// when the job was allowed.
int AuxCopyPruneManager::allowJobForCopy(int jobId, int quadrelId, int copyId, bool recopy, DBtran* tran) {
    constexpr const char* kTag = "ArMgrHX::allowJobForCopy";
    amhx::CallerOrOwnTran effective(tran);
    int rc = effective.start();
    if (rc != DB_OK) {
        m_log.Debug(kTag, "Error starting transaction: %s", effective.errorText(rc));
        return kStatusFailed;
    }
    ArchAllowJobForCopy proc(effective.get());
    proc.setValues(jobId, quadrelId, copyId, recopy ? 1 : 0);
    if ((rc = getOneRow(proc, false, -1, 0)) != DB_OK) {
        m_log.Debug(kTag, "Failed to allow jobId [%d] quadrelId [%d] copyId [%d] for copy: %s", jobId, quadrelId,
                    copyId, proc.getErrorStr(rc));
        effective.rollback();
        return rc;
    }
    // A successful fetch only means that the procedure answered; its decision is in the row.
    const int reason = proc.getDataPtr()->retVal;
    if (reason > 0) {
        logRefusal(m_log, kTag, reason, jobId, quadrelId, copyId);
        effective.rollback();
        return reason;
    }
    if ((rc = effective.commit()) != DB_OK) {
        m_log.Debug(kTag, "Error committing transaction: [%d, %s]", rc, effective.errorText(rc));
        return kStatusFailed;
    }
    m_log.Debug(kTag, "JobId [%d] QuadrelId [%d] CopyId [%d] is allowed for %s successfully!", jobId, quadrelId, copyId,
                recopy ? "recopy" : "copy");
    return 0;
}

// Passes everything through, tran included; unlike allowJobForCopy it opens no transaction here
// and logs nothing.
int AuxCopyPruneManager::disallowJobForCopy(int jobId, int quadrelId, int copyId, DBtran* tran, bool flag, int kind) {
    ArMgrDBInterface platform;
    return platform.disallowJobForCopy(jobId, quadrelId, copyId, tran, flag, kind);
}

// Both outputs are cleared first, so 0 means that no such job was found. The read runs at the
// no-transaction isolation level, and its answer is a snapshot: a job may start or end right after
// it.
int AuxCopyPruneManager::hasRunningAdminJob(long archGroupId, long copyId, int& copyJobId, int& type31JobId) {
    copyJobId = 0;
    type31JobId = 0;
    JMAdminJobInfoTable jobs(nullptr);
    jobs.setIsolationType(kIsolationNoTran);
    const long long policy = amhx::idValue(static_cast<uint64_t>(archGroupId));
    // Below 1 the whole policy is searched. Otherwise rows with archGrpCopyID 0 are taken too,
    // because a job that names no copy may be working on this one.
    if (copyId < 1)
        jobs.setWhere("archGrpID = %lld AND opType IN (13, 104, 31) AND jobId IN (SELECT jobId FROM JMJobInfo WHERE "
                      "opType IN (13, 104, 31) AND state = 1)",
                      policy);
    else
        jobs.setWhere("archGrpID = %lld AND (archGrpCopyID = 0 OR archGrpCopyID = %lld) AND opType IN (13, 104, 31) "
                      "AND jobId IN (SELECT jobId FROM JMJobInfo WHERE opType IN (13, 104, 31) AND state = 1)",
                      policy, amhx::idValue(static_cast<uint64_t>(copyId)));
    int state = 0;
    int rc;
    // The query sets no order and each matching row overwrites the output. With running jobs 70
    // (type 13) and 82 (type 104), copyJobId is whichever row came last, so it shows that a job
    // runs but does not list them all.
    while ((rc = getNextRow(jobs, &state, -1, 0)) == DB_OK) {
        const JMAdminJobInfoTable_t& job = *jobs.getDataPtr();
        if (job.opType == kAuxCopyOpType || job.opType == kAuxCopyOpType104) copyJobId = job.jobId;
        if (job.opType == kOpType31) type31JobId = job.jobId;
    }
    // Running out of rows is the normal end of the loop. After any other status the outputs may
    // already hold jobs from rows read before the failure, so check the result first.
    if (rc == DB_NO_DATA) return 0;
    m_log.Debug("", "ArMgrHX::hasRunningAdminJob(): %s", jobs.getErrorStr(rc));
    return rc;
}
