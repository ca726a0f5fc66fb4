// Bodies of the media lists: the media that hold byte ranges of archive files
// (a row-list cursor), the media of jobs on policy copies, the media of a
// restore's jobs and the media of a copy's media groups. Read only, but for
// the ranges' temporary table of the cursor's connection.
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "catalog/access/DecimalList.h"
#include "catalog/bodies/rows/RowListRows.h"
#include "catalog/bodies/rows/YieldQueryRows.h"
#include "platform/base/LocalDeployment.h"
#include "platform/db/DBProcRegistry.h"

namespace archmgr::catalog {
namespace {

using namespace zk::db;

constexpr const char* kSeparator = " UNION ALL\n";

// ---- The media of byte ranges ----

// The ranges of one list live in a temporary table of the connection from the
// first call to the last; it is emptied rather than dropped (see the chunk close).
constexpr const char* kCreateRangesSql =
    "CREATE TEMP TABLE IF NOT EXISTS tempArchFileOffset (archFileId INTEGER, quadrelId INTEGER,"
    " fromPhysicalOffset BIGINT, toPhysicalOffset BIGINT)";
constexpr const char* kEmptyRangesSql = "DELETE FROM temp.tempArchFileOffset";
constexpr const char* kInsertRangeSql = "INSERT INTO temp.tempArchFileOffset VALUES (?, ?, ?, ?)";
constexpr size_t kRangeColumns = 4;

// ?1 copy (0 every copy), ?2 include aged data (0: valid archive-file copies
// only). A piece holds a range when it starts at or before the range's end and
// ends after the range's start. One row per copy and medium. The ranges lead
// the join (CROSS JOIN keeps the order): each finds its pieces by the index.
constexpr const char* kMediaOfRangesSql =
    "SELECT DISTINCT MM.MediaId, '', MM.BarCode, MM.MediaTypeId, '', 0, MM.MediaLocation, '', '', 0, '',"
    " COALESCE(ML.LibraryId, 0), COALESCE(L.AliasName, ''), G.id, G.name, G.copy, G.archGroupId, COALESCE(AG.name, '')"
    " FROM temp.tempArchFileOffset R"
    " CROSS JOIN archChunkMapping M ON M.archFileId = R.archFileId AND M.quadrelId = R.quadrelId"
    " AND M.physicalOffset <= R.toPhysicalOffset AND M.physicalOffset + M.physicalSize > R.fromPhysicalOffset"
    " AND (?1 = 0 OR M.archCopyId = ?1)"
    " JOIN archFileCopy AFC ON AFC.archFileId = M.archFileId AND AFC.quadrelId = M.quadrelId"
    " AND AFC.archCopyId = M.archCopyId AND (?2 = 1 OR AFC.isValid = 1)"
    " JOIN archChunk C ON C.id = M.archChunkId AND C.quadrelId = M.chunkQuadrelId"
    " JOIN MMVolume V ON V.VolumeId = C.volumeId"
    " JOIN MMMedia MM ON MM.MediaId = V.MediaId"
    " JOIN archGroupCopy G ON G.id = M.archCopyId"
    " LEFT JOIN archGroup AG ON AG.id = G.archGroupId"
    " LEFT JOIN MMMediaLocation ML ON ML.MediaId = MM.MediaId"
    " LEFT JOIN MMLibrary L ON L.LibraryId = ML.LibraryId"
    " ORDER BY G.copy, MM.MediaId";

// Inputs: first-call flag, rows (archive file, deployment, from, to), last-call
// flag, copy, include aged data. Only the last call gives rows.
int mediaByOffsetCursorBody(ProcCall& call) {
    int rc;
    if (call.intInput(0) != 0 &&
        ((rc = call.exec(kCreateRangesSql)) != DB_OK || (rc = call.exec(kEmptyRangesSql)) != DB_OK))
        return rc;
    const auto rows = parseRowList(call.textInput(1), kSeparator, kRangeColumns);
    if (!rows) {
        call.setError("the rows are not a list of numbers");
        return DB_UNSAFE_TEXT;
    }
    for (const std::vector<long long>& row : *rows)
        if ((rc = call.exec(kInsertRangeSql, DBRowValues(row.begin(), row.end()))) != DB_OK) return rc;
    if (call.intInput(2) == 0) return DB_OK;
    if ((rc = yieldQueryRows(call, kMediaOfRangesSql, {call.input(3), call.input(4)})) != DB_OK) return rc;
    return call.exec(kEmptyRangesSql);
}

// ---- The media of jobs ----

// ?1 job, ?2 deployment, ?3 copy (0 every copy), ?4 storage policy (0 every
// policy), ?5 include aged data (0: valid archive-file copies only).
constexpr const char* kMediaOfJobSql =
    "SELECT DISTINCT G.archGroupId, COALESCE(AG.name, ''), G.id, G.name, AFC.streamNum, V.MediaGroupId, MM.MediaId,"
    " '', MM.BarCode, 0, 0, MM.MediaLocation, COALESCE(ML.LibraryId, 0), COALESCE(L.AliasName, '')"
    " FROM archFile AF"
    " JOIN archFileCopy AFC ON AFC.archFileId = AF.id AND AFC.quadrelId = AF.quadrelId AND (?5 = 1 OR AFC.isValid = 1)"
    " JOIN archGroupCopy G ON G.id = AFC.archCopyId AND (?3 = 0 OR G.id = ?3) AND (?4 = 0 OR G.archGroupId = ?4)"
    " LEFT JOIN archGroup AG ON AG.id = G.archGroupId"
    " JOIN archChunkMapping M ON M.archFileId = AF.id AND M.quadrelId = AF.quadrelId AND M.archCopyId = AFC.archCopyId"
    " JOIN archChunk C ON C.id = M.archChunkId AND C.quadrelId = M.chunkQuadrelId"
    " JOIN MMVolume V ON V.VolumeId = C.volumeId"
    " JOIN MMMedia MM ON MM.MediaId = V.MediaId"
    " LEFT JOIN MMMediaLocation ML ON ML.MediaId = MM.MediaId"
    " LEFT JOIN MMLibrary L ON L.LibraryId = ML.LibraryId"
    " WHERE AF.jobId = ?1 AND AF.quadrelId = ?2";

enum JobMediaColumn { kCopyId = 2, kStreamNumber = 4, kMediaGroupId = 5, kMediaId = 6 };

struct JobMediaSelection {
    long long quadrelId;
    long long copyId;
    long long archGroupId;
    long long includeAgedData;
};

// The media of the jobs, each once per copy, stream and media group, ordered
// so. A job list that is not a list of decimals is refused.
int yieldMediaOfJobs(ProcCall& call, long long jobId, const std::string& jobIds, const JobMediaSelection& s) {
    auto jobs = parseDecimalList(jobIds);
    if (!jobs) {
        call.setError("the job list is not a list of numbers");
        return DB_UNSAFE_TEXT;
    }
    if (jobId > 0) jobs->insert(jobs->begin(), jobId);
    std::map<std::tuple<long long, long long, long long, long long>, DBRowValues> media;
    for (const long long job : *jobs) {
        std::vector<DBRowValues> rows;
        const int rc = call.query(kMediaOfJobSql, {job, s.quadrelId, s.copyId, s.archGroupId, s.includeAgedData}, rows);
        if (rc != DB_OK) return rc;
        for (DBRowValues& row : rows) {
            const auto key = std::make_tuple(asInt64(row[kCopyId]), asInt64(row[kStreamNumber]),
                                             asInt64(row[kMediaGroupId]), asInt64(row[kMediaId]));
            media.emplace(key, std::move(row));
        }
    }
    for (auto& [key, row] : media) call.yield(std::move(row));
    return DB_OK;
}

// Inputs: job (0 none), deployment (0 the local one), copy (0 every copy),
// storage policy (0 every policy), include aged data, further job ids ("11,12").
int mediaByJobCopyBody(ProcCall& call) {
    const long long quadrelId = call.intInput(1) == 0 ? kLocalDeployment : call.intInput(1);
    return yieldMediaOfJobs(call, call.intInput(0), call.textInput(5),
                            {quadrelId, call.intInput(2), call.intInput(3), call.intInput(4)});
}

// Input: the restore's job ids ("11,12"), of the local deployment; the valid
// copies of every policy.
int mediaForRestoreBody(ProcCall& call) {
    return yieldMediaOfJobs(call, 0, call.textInput(0), {kLocalDeployment, 0, 0, 0});
}

// ---- The media of a copy's media groups ----

// ?1 media group (0 every group of the copy), ?2 copy; the two further inputs
// select nothing in this catalogue. The media tables keep no times, counters or
// attributes: those columns are 0 or empty.
constexpr const char* kMediaOfCopySql =
    "SELECT DISTINCT MM.MediaId, '', MM.BarCode, MM.MediaTypeId, 0, 0, 0, 0, COALESCE(ML.LibraryId, 0),"
    " COALESCE(L.AliasName, ''), 0, '', 0, MM.MediaLocation, '', '', 0, 0, 0, 0, 0, 0, 0, '', 0, 0, 0, 0, 0, 0, 0,"
    " V.MediaGroupId, S.stream, 0, 1"
    " FROM archStream S"
    " JOIN MMVolume V ON V.MediaGroupId = S.mediaGroupId"
    " JOIN MMMedia MM ON MM.MediaId = V.MediaId"
    " LEFT JOIN MMMediaLocation ML ON ML.MediaId = MM.MediaId"
    " LEFT JOIN MMLibrary L ON L.LibraryId = ML.LibraryId"
    " WHERE S.archGroupCopyId = ?2 AND (?1 = 0 OR S.mediaGroupId = ?1)"
    " ORDER BY S.stream, MM.MediaId";

int mediaOfCopyBody(ProcCall& call) { return yieldQueryRows(call, kMediaOfCopySql, {call.input(0), call.input(1)}); }

const ProcRegistrar offsetRegistrar("archFileMediaByOffsetCursor", &mediaByOffsetCursorBody,
                                    {kCreateRangesSql, kEmptyRangesSql, kInsertRangeSql, kMediaOfRangesSql});
const ProcRegistrar jobCopyRegistrar("archViewMediaByJobCopy", &mediaByJobCopyBody, {kMediaOfJobSql});
const ProcRegistrar restoreRegistrar("archViewMediaForRestore", &mediaForRestoreBody, {kMediaOfJobSql});
const ProcRegistrar copyRegistrar("MMS2GetMediaListByMediaGroup", &mediaOfCopyBody, {kMediaOfCopySql});

}  // namespace
}  // namespace archmgr::catalog
