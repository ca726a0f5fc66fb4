// Body of archFLAIndexingSetStats: one self-contained batch of at most 20
// archive files of an FLA indexing job. completed 1: the file is indexed (its
// info row 64 with the pushed item count, its restart row gone); completed 0
// with an offset: indexing under way (the info row 32 once, the restart row
// follows the offset); completed 2: stopped, to be restarted at the offset
// (restart row flags 1). Answers the jobs of the batch's archive files none
// of whose archive files is in an FLA state other than 0 or 64.
// Inputs: storage policy, rows of archive file, deployment, offset,
// completed, pushed items, engine client.
#include "catalog/bodies/indexing/IndexingStatsBatch.h"

namespace archmgr::catalog {
namespace {

using namespace zk::db;

constexpr const char* kCreateFilesSql =
    "CREATE TEMP TABLE IF NOT EXISTS flaStatsAF (archFileId INTEGER, quadrelId INTEGER, physicalOffset BIGINT,"
    " completed INTEGER, nPushedItems BIGINT, ciEngineClientId INTEGER)";
constexpr const char* kEmptyFilesSql = "DELETE FROM temp.flaStatsAF";
constexpr const char* kInsertFileSql = "INSERT INTO temp.flaStatsAF VALUES (?, ?, ?, ?, ?, ?)";

constexpr const char* kCloudSql =
    "SELECT cloudId FROM archFLAIndexingInfo"
    " WHERE archFileId = (SELECT archFileId FROM temp.flaStatsAF ORDER BY rowid LIMIT 1) LIMIT 1";

#define LAST_ROW(condition)                                                                                  \
    " FROM temp.flaStatsAF A WHERE A.archFileId = T.archFileId AND A.quadrelId = T.quadrelId AND " condition \
    " ORDER BY A.rowid DESC LIMIT 1)"
#define FILES_WHERE(condition) \
    " WHERE (archFileId, quadrelId) IN (SELECT archFileId, quadrelId FROM temp.flaStatsAF WHERE " condition ")"

// ?1 now.
constexpr const char* kIndexedSql =
    "UPDATE archFLAIndexingInfo AS T SET flags = 64, indexTime = ?1,"
    " pushedItemCount = (SELECT A.nPushedItems" LAST_ROW("A.completed = 1") FILES_WHERE("completed = 1");
constexpr const char* kUnderWaySql =
    "UPDATE archFLAIndexingInfo AS T SET flags = 32, indexTime = ?1,"
    " pushedItemCount = (SELECT A.nPushedItems" LAST_ROW("A.completed = 0 AND A.physicalOffset > 0")
    FILES_WHERE("completed = 0 AND physicalOffset > 0") " AND (T.flags & 32) = 0";
constexpr const char* kFinishedRestartSql = "DELETE FROM archFLAIndexingRestart" FILES_WHERE("completed = 1");
constexpr const char* kFollowRestartSql =
    "UPDATE archFLAIndexingRestart AS T SET (physicalOffset, status, flags) = (SELECT A.physicalOffset, A.completed,"
    " CASE WHEN A.completed = 2 THEN 1 ELSE 0 END" LAST_ROW("A.completed IN (0, 2)") FILES_WHERE("completed IN (0, 2)");
// ?1 storage policy, ?2 cloud. A file reported twice in one batch keeps its last row.
constexpr const char* kNewRestartSql =
    "INSERT OR REPLACE INTO archFLAIndexingRestart (archGroupId, cloudId, archFileId, quadrelId, physicalOffset,"
    " status, flags, ciEngineClientId)"
    " SELECT ?1, ?2, A.archFileId, A.quadrelId, A.physicalOffset, A.completed,"
    " CASE WHEN A.completed = 2 THEN 1 ELSE 0 END, A.ciEngineClientId FROM temp.flaStatsAF A"
    " WHERE ((A.completed = 0 AND A.physicalOffset > 0) OR A.completed = 2) AND NOT EXISTS (SELECT 1"
    " FROM archFLAIndexingRestart R WHERE R.archFileId = A.archFileId AND R.quadrelId = A.quadrelId)"
    " ORDER BY A.rowid";
#undef LAST_ROW
#undef FILES_WHERE

constexpr const char* kJobsOfFilesSql =
    "INSERT INTO temp.indexingStatsJob (jobId, quadrelId) SELECT DISTINCT F.jobId, F.quadrelId"
    " FROM temp.flaStatsAF A CROSS JOIN archFile F ON F.id = A.archFileId AND F.quadrelId = A.quadrelId";
constexpr const char* kDropUnfinishedSql =
    "DELETE FROM temp.indexingStatsJob WHERE EXISTS (SELECT 1 FROM archFile F"
    " CROSS JOIN archFLAIndexingInfo I ON I.archFileId = F.id AND I.quadrelId = F.quadrelId"
    " WHERE F.jobId = indexingStatsJob.jobId AND F.quadrelId = indexingStatsJob.quadrelId AND I.flags NOT IN (0, 64))";
constexpr const char* kNowSql = "SELECT GetUnixTime(datetime('now'))";

const IndexingStatsTables kTables{kCreateFilesSql, kEmptyFilesSql, kInsertFileSql, 6};

int okWhenNoRow(int rc) { return rc == DB_NO_DATA ? DB_OK : rc; }

int recordFlaBatch(ProcCall& call) {
    int rc = loadIndexingStatsBatch(call, kTables, 1);
    if (rc != DB_OK) return rc;
    DBRowValues now, cloud;
    if ((rc = call.queryOne(kNowSql, {}, now)) != DB_OK) return rc;
    if ((rc = call.queryOne(kCloudSql, {}, cloud)) != DB_OK && rc != DB_NO_DATA) return rc;
    const DBValue cloudId = rc == DB_OK ? cloud[0] : DBValue(0LL);
    const DBRowValues steps[] = {{now[0]}, {now[0]}, {}, {}, {call.input(0), cloudId}, {}, {}};
    const char* const sql[] = {kIndexedSql,    kUnderWaySql,    kFinishedRestartSql, kFollowRestartSql,
                               kNewRestartSql, kJobsOfFilesSql, kDropUnfinishedSql};
    for (size_t i = 0; i < std::size(sql); ++i)
        if ((rc = okWhenNoRow(call.exec(sql[i], steps[i]))) != DB_OK) return rc;
    return finishIndexingStatsBatch(call, kTables);
}

const ProcRegistrar registrar("archFLAIndexingSetStats", &recordFlaBatch,
                              indexingStatsStatements(kTables, {kNowSql, kCloudSql, kIndexedSql, kUnderWaySql,
                                                                kFinishedRestartSql, kFollowRestartSql, kNewRestartSql,
                                                                kJobsOfFilesSql, kDropUnfinishedSql}));

}  // namespace
}  // namespace archmgr::catalog
