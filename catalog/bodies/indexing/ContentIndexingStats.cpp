// Bodies of the content-indexing progress batches (archContentIndexingSetStats
// and archContentIndexingSetStatsByOperationType). Each call records the
// progress of at most 20 archive files: an archive file's pushed item count,
// and for an archive file reported completed (any non-zero state) the time it
// was indexed. It answers the jobs of the batch's archive files none of whose
// data archive files waits for indexing any more (no indexing time yet).
// Inputs: storage policy, (operation type,) rows of archive file, deployment,
// offset, completed, pushed items, engine client, stream. The operation type
// is accepted for the job's options and records the same progress.
#include "catalog/bodies/indexing/IndexingStatsBatch.h"

namespace archmgr::catalog {
namespace {

using namespace zk::db;

constexpr const char* kCreateFilesSql =
    "CREATE TEMP TABLE IF NOT EXISTS ciStatsAF (archFileId INTEGER, quadrelId INTEGER, physicalOffset BIGINT,"
    " completed INTEGER, nPushedItems BIGINT, ciEngineClientId INTEGER, streamNum INTEGER)";
constexpr const char* kEmptyFilesSql = "DELETE FROM temp.ciStatsAF";
constexpr const char* kInsertFileSql = "INSERT INTO temp.ciStatsAF VALUES (?, ?, ?, ?, ?, ?, ?)";

// The last row of an archive file in the batch wins.
constexpr const char* kRecordSql =
    "UPDATE archFile SET (nPushedItems, contentIndexTime) = (SELECT A.nPushedItems,"
    " CASE WHEN A.completed <> 0 THEN GetUnixTime(datetime('now')) ELSE archFile.contentIndexTime END"
    " FROM temp.ciStatsAF A WHERE A.archFileId = archFile.id AND A.quadrelId = archFile.quadrelId"
    " ORDER BY A.rowid DESC LIMIT 1)"
    " WHERE id IN (SELECT archFileId FROM temp.ciStatsAF)"
    " AND EXISTS (SELECT 1 FROM temp.ciStatsAF A"
    " WHERE A.archFileId = archFile.id AND A.quadrelId = archFile.quadrelId)";

constexpr const char* kJobsOfFilesSql =
    "INSERT INTO temp.indexingStatsJob (jobId, quadrelId) SELECT DISTINCT F.jobId, F.quadrelId"
    " FROM temp.ciStatsAF A CROSS JOIN archFile F ON F.id = A.archFileId AND F.quadrelId = A.quadrelId";

constexpr const char* kDropUnfinishedSql =
    "DELETE FROM temp.indexingStatsJob WHERE EXISTS (SELECT 1 FROM archFile F"
    " WHERE F.jobId = indexingStatsJob.jobId AND F.quadrelId = indexingStatsJob.quadrelId"
    " AND F.fileType = 1 AND F.contentIndexTime = 0)";

const IndexingStatsTables kTables{kCreateFilesSql, kEmptyFilesSql, kInsertFileSql, 7};

int recordBatch(ProcCall& call, size_t rowsInput) {
    int rc = loadIndexingStatsBatch(call, kTables, rowsInput);
    for (const char* sql : {kRecordSql, kJobsOfFilesSql, kDropUnfinishedSql})
        if (rc == DB_OK && (rc = call.exec(sql)) == DB_NO_DATA) rc = DB_OK;
    return rc == DB_OK ? finishIndexingStatsBatch(call, kTables) : rc;
}

int setStatsBody(ProcCall& call) { return recordBatch(call, 1); }
int setStatsByOperationTypeBody(ProcCall& call) { return recordBatch(call, 2); }

const std::vector<std::string> kStatements =
    indexingStatsStatements(kTables, {kRecordSql, kJobsOfFilesSql, kDropUnfinishedSql});

const ProcRegistrar registrar("archContentIndexingSetStats", &setStatsBody, kStatements);
const ProcRegistrar byTypeRegistrar("archContentIndexingSetStatsByOperationType", &setStatsByOperationTypeBody,
                                    kStatements);

}  // namespace
}  // namespace archmgr::catalog
