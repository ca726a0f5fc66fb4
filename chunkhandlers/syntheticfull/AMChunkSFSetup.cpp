// A synthetic-full job's set-up: initialize reads the job's parameters (its
// destination copy from its running-backup row, its source copies from the
// catalogue), populates the job's work rows source copy by source copy on a
// new attempt, and removes the job's unreserved readers.
#include "Db/Proc/archChunkToSFCopyProperties.h"
#include "Db/Tbl/JMBkpJobInfo.h"
#include "Db/Tbl/archGroup.h"
#include "catalog/access/CatalogReads.h"
#include "catalog/access/TargetCopyList.h"
#include "chunkhandlers/base/PolicyCopyRow.h"
#include "chunkhandlers/syntheticfull/AMChunkSFHandler.h"
#include "platform/db/DBResult.h"
#include "platform/log/EvDebug.h"

bool AMChunkSFHandler::initialize(int jobId, int mode, int populateOption, ZKOpType opType, bool newAttempt) {
    if (!AMChunkHandler::initialize(jobId, mode, populateOption, opType, true)) return false;
    if (newAttempt && populateOption == 0 && !setChunksToSF(sourceCopies(), true)) return false;
    m_isInitialized = true;
    // Readers left over from an earlier attempt that hold nothing go; whether they could is not the set-up's concern.
    removeUnreservedReaders(jobId, nullptr);
    return true;
}

bool AMChunkSFHandler::getJobParameters(int jobId) {
    const std::string tag = logTag("getJobParameters");
    return AMChunkHandler::getJobParameters(jobId) && readDestinationCopy(tag, jobId) && readSourceCopies(tag, jobId);
}

bool AMChunkSFHandler::readDestinationCopy(const std::string& tag, int jobId) {
    JMBkpJobInfo job(nullptr);
    job.setIsolationType(amhx::kIsolationNoTran);
    job.setWhere("JobId = %d AND QuadrelId = %d", m_jobId, m_quadrelId);
    if (const int rc = getOneRow(job, false, -1, 0); rc != zk::db::DB_OK) {
        getDebugHandler()->DebugJob(tag.c_str(), jobId, "Error fetching row for Job [%d]: [%s]", m_jobId,
                                    job.getErrorStr(rc));
        setDatabaseFailure();
        return false;
    }
    m_archGroupId = job.getDataPtr()->dataPolicy;
    if (const std::optional<int> target = archmgr::catalog::firstTargetCopy(job.getDataPtr()->targetCopyList)) {
        m_archCopyId = *target;
        return true;
    }
    ArchGroup policy(nullptr);
    policy.setIsolationType(amhx::kIsolationNoTran);
    policy.setWhere("id=%d", m_archGroupId);
    if (const int rc = getOneRow(policy, false, -1, 0); rc != zk::db::DB_OK) {
        getDebugHandler()->DebugJob(tag.c_str(), jobId, "Error fetching row for ArchGroup [%d]: [%s]", m_archGroupId,
                                    policy.getErrorStr(rc));
        setDatabaseFailure();
        return false;
    }
    m_archCopyId = policy.getDataPtr()->defaultCopy;
    return true;
}

// Copies that a later call no longer gives keep their entries: the map only grows.
bool AMChunkSFHandler::readSourceCopies(const std::string& tag, int jobId) {
    ArchChunkToSFCopyProperties properties(nullptr);
    properties.setValues(jobId);
    const ArchChunkToSFCopyProperties_t& row = *properties.getDataPtr();
    int fetched = 0, rc = 0;
    while ((rc = getNextRow(properties, &fetched, -1, 0)) == zk::db::DB_OK) {
        if (row.errorCode != 0) {
            properties.closeCursor();
            return false;
        }
        CopyInfo copy;
        amhx::chunkhandlers::fillPolicyCopyInfo(copy, row);
        copy.destCopyId = row.destCopyId;
        m_copyInfoMap[row.id] = copy;
    }
    if (rc == zk::db::DB_NO_DATA) return true;
    getDebugHandler()->DebugJob(tag.c_str(), jobId, "%s", properties.getErrorStr(rc));
    return false;
}
