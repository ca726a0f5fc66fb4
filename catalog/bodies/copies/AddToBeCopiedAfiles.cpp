// Bodies of the procedures AddToBeCopiedAfilesByCopy and
// AddToBeCopiedAfilesByCopyInBatches: they record, in archToBeCopiedAfile, the
// archive files that an auxiliary-copy job is to copy to a destination copy,
// for chunk population to turn into work rows.
//
// An archive file is recorded when its backup job is marked to be copied to
// the destination copy (JMJobDataStats status 101 there, not disabled), it is
// valid and valid on the source copy, and it has no valid copy on the
// destination copy yet. With an end date (above 0) only jobs whose backup
// started by then count; with newBackupJobsOnly only jobs of which no archive
// file has been recorded for the job and copy yet. A repeated call adds what is
// missing and never removes a row.
//
// Both answer one row: 0 when the copy is done. The batched form takes the
// jobs in batches of MMS2_CONFIG_MAX_NUMBER_OF_JOBS_PER_BATCH (5000 when
// missing or below 1), in the deployment order of its last input (1 local
// deployment first, 2 foreign deployments first, 3 local deployment only),
// each deployment's jobs by job id; it answers 203 while jobs remain and keeps
// the batch position in archAddToBeCopiedAfilesBatchDetails. Neither form
// answers 130, 131, 204 or skip rows: the catalogue keeps nothing from which
// those would follow.
#include <string>
#include <vector>

#include "Db/Proc/AddToBeCopiedAfilesByCopy.h"
#include "Db/Proc/AddToBeCopiedAfilesByCopyInBatches.h"
#include "catalog/values/CopySelectionAnswers.h"
#include "platform/base/LocalDeployment.h"
#include "platform/db/DBProcRegistry.h"

namespace archmgr::catalog {
namespace {

using namespace zk::db;

enum Input { kJob, kDestCopy, kSourceCopy, kEndDate, kNewJobsOnly, kDeploymentOrder };

using archmgr::catalog::values::kSelectionDone;
using archmgr::catalog::values::kMoreBatches;
constexpr long long kLocalOnly = 3, kForeignFirst = 2;
constexpr long long kDefaultBatchJobs = 5000;

// Conditions on a mark M of a job to be copied to the destination copy.
// Parameters: destination copy, end date twice, newBackupJobsOnly, job, destination copy.
const std::string kMarked =
    " M.archGrpCopyId = ? AND M.status = 101 AND (M.disabled & 1) = 0"
    " AND (? = 0 OR EXISTS (SELECT 1 FROM JMBkpStats B WHERE B.jobId = M.jobId AND B.quadrelId = M.quadrelId"
    " AND B.servStartDate <= ?))"
    " AND (? = 0 OR NOT EXISTS (SELECT 1 FROM archToBeCopiedAfile N WHERE N.auxCopyJobId = ? AND N.destCopyId = ?"
    " AND N.backupJobId = M.jobId AND N.quadrelId = M.quadrelId))";
// An archive file F of the marked job.
const std::string kFileOfJob = " F.jobId = M.jobId AND F.quadrelId = M.quadrelId AND F.isValid = 1";
// F's valid copy on the source copy (parameter: source copy).
const std::string kOnSource =
    " JOIN archFileCopy S ON S.archFileId = F.id AND S.quadrelId = F.quadrelId AND S.archCopyId = ? AND S.isValid = 1";
// F has no valid copy on the destination copy (parameter: destination copy).
const std::string kNotOnDest =
    " AND NOT EXISTS (SELECT 1 FROM archFileCopy D WHERE D.archFileId = F.id AND D.quadrelId = F.quadrelId"
    " AND D.archCopyId = ? AND D.isValid = 1)";

// Parameters: job, destination copy, source copy twice, those of kMarked, destination copy.
const std::string kRecordSelect =
    "INSERT INTO archToBeCopiedAfile (auxCopyJobId, destCopyId, archFileId, quadrelId, srcCopyId, backupJobId)"
    " SELECT ?, ?, F.id, F.quadrelId, ?, F.jobId FROM JMJobDataStats M JOIN archFile F ON" + kFileOfJob + kOnSource +
    " WHERE" + kMarked + kNotOnDest;
const std::string kRecordSql = kRecordSelect + " ON CONFLICT DO NOTHING";
// The same for one job: its id and deployment follow.
const std::string kRecordJobSql = kRecordSelect + " AND M.jobId = ? AND M.quadrelId = ? ON CONFLICT DO NOTHING";

// The marked jobs with archive files still to record, in batch order.
// Parameters: those of kMarked, local-only flag, local deployment, source copy, destination copy, job,
// destination copy, local deployment, the ranks of the local and of foreign deployments, the number of rows.
const std::string kJobsToRecordSql =
    "SELECT M.quadrelId, M.jobId FROM JMJobDataStats M WHERE" + kMarked + " AND (? = 0 OR M.quadrelId = ?)"
    " AND EXISTS (SELECT 1 FROM archFile F" + kOnSource + " WHERE" + kFileOfJob + kNotOnDest +
    " AND NOT EXISTS (SELECT 1 FROM archToBeCopiedAfile R WHERE R.auxCopyJobId = ? AND R.destCopyId = ?"
    " AND R.archFileId = F.id AND R.quadrelId = F.quadrelId))"
    " GROUP BY M.quadrelId, M.jobId ORDER BY CASE WHEN M.quadrelId = ? THEN ? ELSE ? END, M.quadrelId, M.jobId"
    " LIMIT ?";

constexpr const char* kBatchJobsSql = "SELECT value FROM MMConfigs WHERE name = ?";

// Parameters: job, last job of the batch, its deployment, whether batches remain, destination copy.
constexpr const char* kKeepPositionSql =
    "INSERT INTO archAddToBeCopiedAfilesBatchDetails (archGroupID, destCopyId, AuxCopyJobId, maxJobId, quadrelId,"
    " hasMoreBatchesToRun) SELECT C.archGroupId, C.id, ?, ?, ?, ? FROM archGroupCopy C WHERE C.id = ?"
    " ON CONFLICT (archGroupID, destCopyId, AuxCopyJobId) DO UPDATE SET maxJobId = excluded.maxJobId,"
    " quadrelId = excluded.quadrelId, hasMoreBatchesToRun = excluded.hasMoreBatchesToRun";
constexpr const char* kNoMoreBatchesSql =
    "UPDATE archAddToBeCopiedAfilesBatchDetails SET hasMoreBatchesToRun = 0 WHERE AuxCopyJobId = ? AND destCopyId = ?";

DBRowValues markedParams(const ProcCall& call) {
    return {call.input(kDestCopy), call.input(kEndDate),  call.input(kEndDate),
            call.input(kNewJobsOnly), call.input(kJob), call.input(kDestCopy)};
}

void append(DBRowValues& params, DBRowValues more) {
    for (DBValue& value : more) params.push_back(std::move(value));
}

DBRowValues recordParams(const ProcCall& call) {
    DBRowValues params{call.input(kJob), call.input(kDestCopy), call.input(kSourceCopy), call.input(kSourceCopy)};
    append(params, markedParams(call));
    params.push_back(call.input(kDestCopy));
    return params;
}

void answer(ProcCall& call, long long status, DBValue quadrelId) {
    call.yield({status, 0LL, std::string(), std::move(quadrelId)});
}

int addToBeCopiedAfilesByCopyBody(ProcCall& call) {
    const int rc = call.exec(kRecordSql, recordParams(call));
    if (rc == DB_OK) answer(call, kSelectionDone, 0LL);
    return rc;
}

long long batchJobs(ProcCall& call, int& rc) {
    DBRowValues row;
    rc = call.queryOne(kBatchJobsSql, {std::string("MMS2_CONFIG_MAX_NUMBER_OF_JOBS_PER_BATCH")}, row);
    if (rc == DB_NO_DATA) rc = DB_OK;
    const long long jobs = rc == DB_OK && !row.empty() ? asInt64(row[0]) : 0;
    return jobs >= 1 ? jobs : kDefaultBatchJobs;
}

// The next batch's jobs (deployment, job id), one more than the batch holds
// when jobs remain after it.
int jobsToRecord(ProcCall& call, long long batch, std::vector<DBRowValues>& jobs) {
    const long long order = call.intInput(kDeploymentOrder);
    const long long localRank = order == kForeignFirst ? 1 : 0;
    DBRowValues params = markedParams(call);
    append(params, {order == kLocalOnly ? 1LL : 0LL, kLocalDeployment, call.input(kSourceCopy), call.input(kDestCopy),
                    call.input(kJob), call.input(kDestCopy), kLocalDeployment, localRank, 1 - localRank, batch + 1});
    return call.query(kJobsToRecordSql, params, jobs);
}

int addToBeCopiedAfilesByCopyInBatchesBody(ProcCall& call) {
    int rc = DB_OK;
    const long long batch = batchJobs(call, rc);
    std::vector<DBRowValues> jobs;
    if (rc == DB_OK) rc = jobsToRecord(call, batch, jobs);
    if (rc != DB_OK) return rc;
    const bool more = static_cast<long long>(jobs.size()) > batch;
    if (more) jobs.pop_back();
    for (const DBRowValues& job : jobs) {
        DBRowValues params = recordParams(call);
        append(params, {job[1], job[0]});
        if ((rc = call.exec(kRecordJobSql, params)) != DB_OK) return rc;
    }
    if (jobs.empty()) {
        rc = call.exec(kNoMoreBatchesSql, {call.input(kJob), call.input(kDestCopy)});
        if (rc == DB_OK) answer(call, kSelectionDone, 0LL);
        return rc;
    }
    const DBRowValues& last = jobs.back();
    rc = call.exec(kKeepPositionSql, {call.input(kJob), last[1], last[0], more ? 1LL : 0LL, call.input(kDestCopy)});
    if (rc == DB_OK) answer(call, more ? kMoreBatches : kSelectionDone, last[0]);
    return rc;
}

const ProcRegistrar registrar("AddToBeCopiedAfilesByCopy", &addToBeCopiedAfilesByCopyBody, {kRecordSql});
const ProcRegistrar batchedRegistrar("AddToBeCopiedAfilesByCopyInBatches", &addToBeCopiedAfilesByCopyInBatchesBody,
                                     {kBatchJobsSql, kJobsToRecordSql, kRecordJobSql, kKeepPositionSql,
                                      kNoMoreBatchesSql});

}  // namespace
}  // namespace archmgr::catalog
