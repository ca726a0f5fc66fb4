// Body of the cursor archContentIndexDeleteCursor: one batch of a pruning run
// of the content-index entries of jobs. The first batch empties the run's
// work list, every batch adds its jobs, and the last one prunes every listed
// job and empties the list: each content-indexed archive file (flag 64) of a
// listed job is recorded as aged with the run's prune type, and the job's
// data archive files lose their content-indexing bits (16 to 256).
//
// The jobs come as rows "SELECT <job>,<deployment>" joined by " UNION ALL"
// and a line break; they are read as numbers, never run as a statement.
//
// Inputs: first-call flag, rows, last-call flag, prune type. One row: retVal
// 0; a failing statement fails the run.
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "platform/db/DBProcRegistry.h"

namespace archmgr::catalog {
namespace {

using namespace zk::db;

enum Input { kFirstCall, kRows, kLastCall, kPruneType };

constexpr const char* kClearSql = "DELETE FROM archContentIndexPruneJobs";
constexpr const char* kAddSql = "INSERT INTO archContentIndexPruneJobs (jobId, quadrelId) VALUES (?, ?)";
constexpr const char* kListSql = "SELECT jobId, quadrelId FROM archContentIndexPruneJobs";
// ?1 job, ?2 deployment, ?3 prune type.
constexpr const char* kAgedSql =
    "INSERT INTO archContentIndexingAged (archFileId, quadrelId, cloudId, appId, pruneType, agedFlag,"
    " operationType, jobId) SELECT id, quadrelId, cloudId, appId, ?3, 0, 0, jobId FROM archFile"
    " WHERE jobId = ?1 AND quadrelId = ?2 AND (flags & 64) <> 0";
constexpr const char* kUnflagSql =
    "UPDATE archFile SET flags = (flags & -497) WHERE jobId = ?1 AND quadrelId = ?2 AND fileType = 1";

// The (job, deployment) pairs of the rows text; false when it is not one.
bool readJobRows(const std::string& text, std::vector<std::pair<long long, long long>>& jobs) {
    std::istringstream in(text);
    std::string word;
    while (in >> word) {
        long long jobId = 0, quadrelId = 0;
        char comma = 0;
        if (word != "SELECT" || !(in >> jobId >> comma >> quadrelId) || comma != ',') return false;
        jobs.emplace_back(jobId, quadrelId);
        std::string unionWord, allWord;
        if (!(in >> unionWord)) break;
        if (unionWord != "UNION" || !(in >> allWord) || allWord != "ALL") return false;
    }
    return true;
}

int pruneListed(ProcCall& call) {
    std::vector<DBRowValues> listed;
    if (const int rc = call.query(kListSql, {}, listed); rc != DB_OK && rc != DB_NO_DATA) return rc;
    for (const DBRowValues& job : listed) {
        if (const int rc = call.exec(kAgedSql, {job[0], job[1], call.input(kPruneType)}); rc != DB_OK && rc != DB_NO_DATA)
            return rc;
        if (const int rc = call.exec(kUnflagSql, {job[0], job[1]}); rc != DB_OK && rc != DB_NO_DATA) return rc;
    }
    const int rc = call.exec(kClearSql);
    return rc == DB_NO_DATA ? DB_OK : rc;
}

int addBatch(ProcCall& call) {
    std::vector<std::pair<long long, long long>> jobs;
    if (!readJobRows(call.textInput(kRows), jobs)) {
        call.setError(call.object() + ": the rows are not a list of job keys");
        return DB_BAD_CALL;
    }
    if (call.intInput(kFirstCall) != 0)
        if (const int rc = call.exec(kClearSql); rc != DB_OK && rc != DB_NO_DATA) return rc;
    for (const auto& [jobId, quadrelId] : jobs)
        if (const int rc = call.exec(kAddSql, {DBValue(jobId), DBValue(quadrelId)}); rc != DB_OK) return rc;
    return DB_OK;
}

int archContentIndexDeleteCursorBody(ProcCall& call) {
    int rc = addBatch(call);
    if (rc == DB_OK && call.intInput(kLastCall) != 0) rc = pruneListed(call);
    if (rc != DB_OK) return rc;
    call.yield({DBValue(0LL)});
    return DB_OK;
}

const ProcRegistrar registrar("archContentIndexDeleteCursor", &archContentIndexDeleteCursorBody,
                              {kClearSql, kAddSql, kListSql, kAgedSql, kUnflagSql});

}  // namespace
}  // namespace archmgr::catalog
