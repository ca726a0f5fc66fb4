/*
 * Wraps a procedure's own SQL in a load step and a finish step that share two temporary tables.
 * Loading creates and empties both, then inserts the parsed rows; the procedure fills the jobs
 * table in between. Finishing reads the jobs, empties both tables and yields. Rows left by a batch
 * that failed midway are cleared by the next load.
 */
#include "catalog/bodies/indexing/IndexingStatsBatch.h"

#include "catalog/bodies/rows/RowListRows.h"

namespace archmgr::catalog {

using namespace zk::db;

// Initialised from literals at compile time, so static initialisers in other files can already
// read it through indexingStatsStatements.
const char* const kCreateStatsJobsSql =
    "CREATE TEMP TABLE IF NOT EXISTS indexingStatsJob (jobId INTEGER, quadrelId INTEGER)";
const char* const kEmptyStatsJobsSql = "DELETE FROM temp.indexingStatsJob";
const char* const kStatsJobsSql = "SELECT jobId FROM temp.indexingStatsJob ORDER BY jobId";

namespace {
constexpr const char* kSeparator = " UNION ALL\n";
}

int loadIndexingStatsBatch(ProcCall& call, const IndexingStatsTables& tables, size_t rowsInput) {
    int rc;
    for (const char* sql : {tables.createFiles, tables.emptyFiles, kCreateStatsJobsSql, kEmptyStatsJobsSql})
        if ((rc = call.exec(sql)) != DB_OK) return rc;
    const auto rows = parseRowList(call.textInput(rowsInput), kSeparator, tables.columns);
    if (!rows) {
        call.setError("the rows are not a list of numbers");
        return DB_UNSAFE_TEXT;
    }
    // Inserted in list order, so later rows get higher rowids, by which the procedures let a
    // file's last row win.
    for (const std::vector<long long>& row : *rows)
        if ((rc = call.exec(tables.insertFile, DBRowValues(row.begin(), row.end()))) != DB_OK) return rc;
    return DB_OK;
}

int finishIndexingStatsBatch(ProcCall& call, const IndexingStatsTables& tables) {
    std::vector<DBRowValues> jobs;
    int rc = call.query(kStatsJobsSql, {}, jobs);
    if (rc != DB_OK && rc != DB_NO_DATA) return rc;
    // The jobs are already in memory; a failed delete returns before one is yielded.
    if ((rc = call.exec(tables.emptyFiles)) != DB_OK || (rc = call.exec(kEmptyStatsJobsSql)) != DB_OK) return rc;
    for (DBRowValues& job : jobs) call.yield(std::move(job));
    return DB_OK;
}

std::vector<std::string> indexingStatsStatements(const IndexingStatsTables& tables,
                                                 std::initializer_list<const char*> procedure) {
    std::vector<std::string> statements = {tables.createFiles, tables.emptyFiles, kCreateStatsJobsSql,
                                           kEmptyStatsJobsSql, tables.insertFile};
    statements.insert(statements.end(), procedure.begin(), procedure.end());
    statements.push_back(kStatsJobsSql);
    return statements;
}

}  // namespace archmgr::catalog
