/*
 * Turns one progress report into one transaction and one reply. runIndexingStatsReport first turns
 * away reports with nothing to record and policies too wide for their column, then lets the retry
 * rule call ReportRun::attempt. An attempt starts from cleared state, updates the counters and
 * passes the rows through the report's own addRow and sendBatch callbacks. Its return code serves
 * the retry rule only; the reply is built from the status and job ids that the last attempt left
 * behind.
 */
#include "service/snapchecks/IndexingStatsFlow.h"

#include <cstdlib>
#include <vector>

#include "Db/Tbl/JMAdminJobInfoTable.h"
#include "catalog/access/CatalogReads.h"
#include "catalog/access/RetryRule.h"
#include "frame/ArchiveManagerHX.h"
#include "frame/records/Status.h"
#include "platform/base/LocalDeployment.h"
#include "platform/db/DBResult.h"
#include "platform/db/DBtran.h"

namespace amhx::snapchecks {
namespace {

constexpr const char* kRowSeparator = " UNION ALL\n";

// An entry that is not completed but has an offset, say 4096, still counts as progress and is
// sent.
bool reportsNothing(const ZKA_ContentIndexingAfileStats_t& entry) {
    return entry.completed == 0 && entry.physicalOffset == 0;
}

class ReportRun {
public:
    ReportRun(ArchiveManagerHX& hx, const IndexingStatsReport& report, int archGroupId)
        : m_hx(hx), m_report(report), m_archGroupId(archGroupId) {}

    // The code for the retry rule; status says how the attempt ended.
    int attempt(int retryCount);
    int status() const { return m_status; }
    const std::set<int>& jobs() const { return m_jobs; }

private:
    // The rollback undoes the counter update as well. Without it, a retry of a report with 40
    // files could add 80. The code is handed back unchanged so that the retry rule can recognise a
    // lock time-out.
    int fail(int rc) {
        m_tran.rollbackTran();
        m_status = kStatusFailed;
        return rc;
    }
    int updateCounters(int retryCount);
    int sendBatch(RowListCall& batch, int retryCount);

    ArchiveManagerHX& m_hx;
    const IndexingStatsReport& m_report;
    const int m_archGroupId;
    DBtran m_tran;
    std::set<int> m_jobs;
    int m_status = 0;
};

int ReportRun::attempt(int retryCount) {
    // The same object serves all attempts, so a failed status or job ids from a rolled-back
    // attempt would otherwise reach the reply.
    m_status = 0;
    m_jobs.clear();
    if (int rc = m_tran.startTran(); rc != 0) {
        m_hx.log().DebugJob(m_report.tag, m_report.jobId, "Error starting transaction: %s", m_tran.getErrorStr(rc));
        m_status = kStatusFailed;
        // Returning 0 gives the retry rule no error to act on, while m_status still makes the
        // reply a failure.
        return 0;
    }
    if (int rc = updateCounters(retryCount); rc != 0) return rc;
    RowListCall batch(kRowSeparator);
    for (uint32_t i = 0; i < m_report.numAfiles; ++i) {
        if (reportsNothing(m_report.afiles[i])) continue;
        m_report.addRow(batch, m_report.afiles[i]);
        // With batches of 20, 45 rows go out as 20 and 20 here and the last 5 after the loop; 40
        // rows leave nothing for the final send.
        if (batch.full())
            if (int rc = sendBatch(batch, retryCount); rc != 0) return rc;
    }
    if (batch.rows() > 0)
        if (int rc = sendBatch(batch, retryCount); rc != 0) return rc;
    if (int rc = m_tran.commitTran(); rc != 0) {
        m_hx.log().DebugJob(m_report.tag, m_report.jobId, "Error committing transaction: [%d, %s]", rc,
                            m_tran.getErrorStr(rc));
        m_status = kStatusFailed;
        return rc;
    }
    return 0;
}

// The counts are added as the 64-bit numbers they are.
int ReportRun::updateCounters(int retryCount) {
    // Unless the report asks for it, an update that would add 0 to both columns is skipped.
    if (!m_report.countersAlways && m_report.numFiles == 0 && m_report.skippedItems == 0) return 0;
    JMAdminJobInfoTable info(&m_tran);
    info.setWhere("jobId = %lld AND quadrelId = %d", amhx::idValue(m_report.jobId), kLocalDeployment);
    const int rc =
        info.rowUpdate("numFiles = (numFiles + %lld), skippedItems = (skippedItems + %lld)",
                       static_cast<long long>(m_report.numFiles), static_cast<long long>(m_report.skippedItems));
    if (rc == 0) return 0;
    m_hx.log().DebugJob(m_report.tag, m_report.jobId,
                        "Failed to update JM content indexing stats for archGroup [%lu] retryCount [%d]: n%s",
                        static_cast<unsigned long>(m_report.archGroupId), retryCount, info.getErrorStr(rc));
    return fail(rc);
}

int ReportRun::sendBatch(RowListCall& batch, int retryCount) {
    std::string errorText;
    const int rc = m_report.sendBatch(m_tran, m_archGroupId, batch.text(), m_jobs, errorText);
    // Reading the cursor to its end is the only success, because only then are all job ids
    // collected.
    if (rc != zk::db::DB_NO_DATA) {
        m_hx.log().DebugJob(m_report.tag, m_report.jobId, m_report.batchFailureLine,
                            static_cast<unsigned long>(m_report.archGroupId), retryCount, batch.text().c_str(),
                            errorText.c_str());
        // A code of 0 must not leave here after the rollback: attempt would take it as success and
        // go on to the next rows and the commit.
        return fail(rc == 0 ? zk::db::DB_BAD_CALL : rc);
    }
    if (ArchiveManagerHX::diagnosticLogging > 0)
        m_hx.log().DebugJob(m_report.tag, m_report.jobId,
                            "Updating content indexing stats for archGroup [%lu] retryCount [%d]: \n%s",
                            static_cast<unsigned long>(m_report.archGroupId), retryCount, batch.text().c_str());
    // Comes after the logging, which still needs the batch's text.
    batch.sent();
    return 0;
}

// Sends the reply; the job id array lives only for the send.
int sendJobsReply(ArchiveManagerHX& hx, const IndexingStatsReport& report, int status, const std::set<int>& jobs) {
    ZKA_SetContentIndexingStatsJobsResp_t reply;
    reply.status = static_cast<uint64_t>(status);
    // A failed attempt can leave ids in the set, so they are sent only with status 0.
    if (status == 0 && !jobs.empty()) {
        reply.jobIds = static_cast<uint64_t*>(std::malloc(jobs.size() * sizeof(uint64_t)));
        if (!reply.jobIds) {
            reply.status = kStatusFailed;
        } else {
            // The set yields the ids in ascending order, and numJobs doubles as the write index.
            for (int jobId : jobs) reply.jobIds[reply.numJobs++] = static_cast<uint64_t>(static_cast<int64_t>(jobId));
        }
    }
    const int sent = hx.sendRequestReply(&reply, sizeof(reply));
    // Freeing is harmless when no array was allocated, as free accepts null.
    std::free(reply.jobIds);
    if (sent != 1) {
        hx.log().DebugJob(report.tag, report.jobId, "%s", report.sendFailureLine);
        return kStatusReplyNotSent;
    }
    return static_cast<int>(reply.status);
}

}  // namespace

int runIndexingStatsReport(ArchiveManagerHX& hx, const IndexingStatsReport& report) {
    bool anything = false;
    // Stops at the first entry with progress. A report without any, or with no entries at all,
    // also leaves the job's counters untouched.
    for (uint32_t i = 0; i < report.numAfiles && !anything; ++i) anything = !reportsNothing(report.afiles[i]);
    if (!anything) {
        hx.log().DebugJob(
            report.tag, report.jobId,
            "All %d archive files have completed == 0 and physicalOffset == 0, no need to update database",
            static_cast<int>(report.numAfiles));
        ZKA_SetContentIndexingStatsJobsResp_t reply;
        return hx.sendRequestReply(&reply, sizeof(reply));
    }
    // The id must fit before any transaction starts; the value is dereferenced only after this
    // check.
    const auto archGroupId = amhx::column32(report.archGroupId);
    if (!archGroupId) {
        hx.log().DebugJob(report.tag, report.jobId, "Storage policy [%lu] does not fit its column: nothing recorded",
                          static_cast<unsigned long>(report.archGroupId));
        return sendJobsReply(hx, report, kStatusFailed, {});
    }
    ReportRun run(hx, report, *archGroupId);
    runWithRetries(lockTimeoutRule([] { return amhx::getArchiveDBMaxRetryTimes(); }),
                   [&](int retryCount) { return run.attempt(retryCount); });
    return sendJobsReply(hx, report, run.status(), run.jobs());
}

}  // namespace amhx::snapchecks
