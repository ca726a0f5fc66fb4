// The chunk list of several jobs (getChunkListByJob: one procedure call per
// job, its rows merged into one list in (chunk, archive file) order) against
// one hand-written SQLite query that returns the same rows in the same order,
// read into the same elements, on the same catalogue file in the same run.
//
// 8 jobs whose chunks interleave (job j holds the chunks j, j + 8, ...), one
// archive file per 10 chunk pieces, at 2,500 and 20,000 pieces per job: the
// time per row of both sizes shows whether the merge stays linear in the rows.
// The two paths take turns for several rounds; the median time of each counts.
#include <sqlite3.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <list>
#include <string>
#include <vector>

#include "bench/FreshCatalogue.h"
#include "frame/ArchiveManagerHX.h"
#include "platform/db/DBCatalog.h"
#include "platform/db/DBConnection.h"
#include "platform/settings/Settings.h"
#include "service/afilequeries/ChunkQueryRecords.h"

namespace {

constexpr int kRounds = 5;
constexpr int kJobs = 8;
constexpr int kPiecesPerFile = 10;

[[noreturn]] void fail(const char* what, const char* detail) {
    std::fprintf(stderr, "chunk_list_bench: %s: %s\n", what, detail);
    std::exit(1);
}

double nowMicros() {
    return std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

void exec(sqlite3* db, const std::string& sql) {
    char* message = nullptr;
    if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &message) != SQLITE_OK) fail(sql.c_str(), message);
}

// Chunk c (1..jobs * pieces) belongs to job (c - 1) % 8 + 1 and to archive
// file (c - 1) / 10 + 1 of that job's run; every piece on copy 101, volume 70.
void fill(sqlite3* db, long long piecesPerJob) {
    const std::string n = std::to_string(piecesPerJob * kJobs);
    const std::string series = "WITH RECURSIVE s(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM s WHERE x < " + n + ") ";
    // Archive file of chunk x: jobs take turns, each job's files hold 10 of its chunks.
    const std::string fileOf = "(((x - 1) % 8) * 1000000 + ((x - 1) / 8) / 10 + 1)";
    exec(db, "BEGIN IMMEDIATE");
    exec(db, "INSERT INTO archGroupCopy (id, archGroupId, copy, name) VALUES (101, 10, 1, 'primary');"
             "INSERT INTO APP_Application (id, clientId, appTypeId) VALUES (7, 5, 33);"
             "INSERT INTO MMVolume (VolumeId, VolumeName, MediaId, MediaGroupId) VALUES (70, 'V70', 80, 90)");
    exec(db, series + "INSERT OR IGNORE INTO archFile (id, name, quadrelId, archGroupId, appId, fileType, jobId, isValid)"
                      " SELECT " + fileOf + ", 'f', 2, 10, 7, 1, (x - 1) % 8 + 1, 1 FROM s");
    exec(db, series + "INSERT OR IGNORE INTO archFileCopy (archFileId, quadrelId, archCopyId, isValid, streamNum)"
                      " SELECT " + fileOf + ", 2, 101, 1, 1 FROM s");
    exec(db, series + "INSERT INTO archChunk (id, quadrelId, volumeId, fileMarkerNo, version, physicalSize,"
                      " logicalSize) SELECT x, 2, 70, x, 1, 4096, 4096 FROM s");
    exec(db, series + "INSERT INTO archChunkMapping (archChunkId, archFileId, quadrelId, archCopyId, chunkNumber,"
                      " physicalOffset, logicalOffset, physicalSize, logicalSize, chunkQuadrelId)"
                      " SELECT x, " + fileOf + ", 2, 101, ((x - 1) / 8) % 10 + 1, 0, 0, 4096, 4096, 2 FROM s");
    exec(db, "COMMIT");
}

// ---- the two paths ------------------------------------------------------------

// Both paths stay out of line, so that an instruction profile shows each apart.
[[gnu::noinline]] size_t familyList(ArchiveManagerHX& hx) {
    GetChunkListByJobArgs_t args;
    for (int job = 1; job <= kJobs; ++job) args.jobs.push_back({2, job});
    args.includeAgedData = 0;
    GetChunkListByJobRet_t ret;
    if (hx.getChunkListByJob(&args, &ret) != 0) fail("getChunkListByJob", "failed");
    return ret.chunks.size();
}

// The same rows for all the jobs, ordered by (chunk, archive file) in SQL.
constexpr const char* kRawSql =
    "SELECT AF.archGroupId, M.archCopyId, AFC.streamNum, V.MediaGroupId, V.MediaId, C.volumeId, M.archChunkId,"
    " C.fileMarkerNo, C.version, C.physicalSize, C.logicalSize, AF.jobId, AF.quadrelId, AF.appId, A.appTypeId,"
    " AF.fileType, AF.id, M.chunkNumber, M.physicalOffset, M.logicalOffset, M.physicalSize, M.logicalSize"
    " FROM archFile AF"
    " JOIN archFileCopy AFC ON AFC.archFileId = AF.id AND AFC.quadrelId = AF.quadrelId AND AFC.isValid = 1"
    " JOIN archChunkMapping M ON M.archFileId = AF.id AND M.quadrelId = AF.quadrelId AND M.archCopyId = AFC.archCopyId"
    " JOIN archChunk C ON C.id = M.archChunkId AND C.quadrelId = M.chunkQuadrelId"
    " LEFT JOIN MMVolume V ON V.VolumeId = C.volumeId LEFT JOIN APP_Application A ON A.id = AF.appId"
    " WHERE AF.jobId BETWEEN 1 AND 8 AND AF.quadrelId = 2 AND AFC.archCopyId = 101"
    " ORDER BY M.archChunkId, AF.id";

[[gnu::noinline]] size_t rawList(sqlite3_stmt* stmt) {
    std::list<ArchChunkListEl_t> list;
    while (sqlite3_step(stmt) == SQLITE_ROW) {
        ArchChunkListEl_t el;
        int c = 0;
        el.archGroupId = sqlite3_column_int(stmt, c++);
        el.archCopyId = sqlite3_column_int(stmt, c++);
        el.streamNum = sqlite3_column_int(stmt, c++);
        el.mediaGroupId = sqlite3_column_int(stmt, c++);
        el.mediaId = sqlite3_column_int(stmt, c++);
        el.volumeId = sqlite3_column_int(stmt, c++);
        el.archChunkId = sqlite3_column_int64(stmt, c++);
        el.fileMarkerNo = sqlite3_column_int(stmt, c++);
        el.version = sqlite3_column_int(stmt, c++);
        el.chunkPhysicalSize = sqlite3_column_int64(stmt, c++);
        el.chunkLogicalSize = sqlite3_column_int64(stmt, c++);
        el.jobId = sqlite3_column_int64(stmt, c++);
        el.quadrelId = sqlite3_column_int(stmt, c++);
        el.appId = sqlite3_column_int(stmt, c++);
        el.appType = sqlite3_column_int(stmt, c++);
        el.dataType = sqlite3_column_int(stmt, c++);
        el.archFileId = sqlite3_column_int(stmt, c++);
        el.chunkNumber = sqlite3_column_int(stmt, c++);
        el.physicalOffset = sqlite3_column_int64(stmt, c++);
        el.logicalOffset = sqlite3_column_int64(stmt, c++);
        el.physicalSize = sqlite3_column_int64(stmt, c++);
        el.logicalSize = sqlite3_column_int64(stmt, c++);
        list.push_back(el);
    }
    sqlite3_reset(stmt);
    return list.size();
}

void runCatalogue(const std::string& folder, long long piecesPerJob) {
    zk::db::CatalogPaths paths;
    std::string error;
    sqlite3* db = bench::openFreshCatalogue(folder, std::to_string(piecesPerJob), paths, error);
    if (!db) fail("cannot make the catalogue", error.c_str());
    fill(db, piecesPerJob);
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v3(db, kRawSql, -1, SQLITE_PREPARE_PERSISTENT, &stmt, nullptr) != SQLITE_OK)
        fail(kRawSql, sqlite3_errmsg(db));

    ArchiveManagerHX hx(nullptr);
    const size_t rows = piecesPerJob * kJobs;
    if (familyList(hx) != rows || rawList(stmt) != rows) fail("rows", "the paths disagree on the row count");
    std::vector<double> familyTimes, rawTimes;
    for (int round = 0; round < kRounds; ++round) {
        double start = nowMicros();
        familyList(hx);
        familyTimes.push_back(nowMicros() - start);
        start = nowMicros();
        rawList(stmt);
        rawTimes.push_back(nowMicros() - start);
    }
    const double family = median(familyTimes), raw = median(rawTimes);
    std::printf("%-26s %9zu %10.1f %10.1f %12.0f %12.0f %7.2f\n", "chunk list of 8 jobs", rows, family / 1000,
                raw / 1000, rows * 1e6 / family, rows * 1e6 / raw, family / raw);
    std::fflush(stdout);
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    zk::db::closeIdleConnections();
}

}  // namespace

int main() {
    char folderTemplate[] = "/tmp/archmgr-bench-XXXXXX";
    if (!mkdtemp(folderTemplate)) fail("mkdtemp", "cannot make a folder");
    const std::string folder = folderTemplate;
    zk::settings::set("Hubrix", "ARCHIVE_DIAGNOSTIC_LOGGING", "0");
    std::printf("%-26s %9s %10s %10s %12s %12s %7s\n", "operation", "rows", "family ms", "raw ms", "family rows/s",
                "raw rows/s", "ratio");
    for (long long pieces : {2500LL, 20000LL}) runCatalogue(folder, pieces);
    std::filesystem::remove_all(folder);
    std::printf("ratio = family time / raw time (1.00 = as fast as the C API); rows/s alike at both sizes = linear\n");
    return 0;
}
