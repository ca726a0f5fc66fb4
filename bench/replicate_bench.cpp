// An auxiliary copy's catalogue work, through the replication handler against
// hand-written SQLite C API statements doing the same row work on the same
// catalogue file in the same run:
//
//   populate  N chunks (archive files of 10 chunks, already selected for two
//             destination copies) become work rows of both copies: the
//             handler's chunk population (insert and segment procedures per
//             copy, each in its transaction) against the same statements
//             prepared by hand, run in the same transactions
//   hand-out  two readers, each reserved on both copies, ask for their next
//             chunks in turn until none remain: getNextChunks (job lock,
//             reader record, the procedure, rows into the reader's chunk map)
//             against the procedure's statements prepared by hand in one
//             transaction per call, read into the same chunk map
//
// for N = 10^4, 10^5 and 10^6 (or up to the largest N given as argument). The
// hand-written path runs the statements that the catalogue's bodies register,
// so both do the same SQL. The paths take turns (more of them at the smaller
// sizes), and the median time of each counts. Prints the chunks per second of
// each phase and the ratio (library time / hand-written time); the hand-out
// rate should not fall as N grows.
#include <sqlite3.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "Db/Tbl/ArchJobStreamStatus.h"
#include "bench/FreshCatalogue.h"
#include "chunkhandlers/replicate/AMChunkReplicateHandler.h"
#include "platform/db/DBCatalog.h"
#include "platform/db/DBConnection.h"
#include "platform/db/DBProcRegistry.h"
#include "platform/jobs/EvTask.h"
#include "platform/settings/Settings.h"

namespace {

constexpr int kJob = 900, kPolicy = 1, kPrimary = 10, kCopyA = 11, kCopyB = 12;
constexpr int kChunksPerFile = 10;
constexpr int kWaiting = 0, kAssigned = 1, kFailed = 3;
constexpr long long kChunksPerCall = 100;

[[noreturn]] void fail(const char* what, const char* detail) {
    std::fprintf(stderr, "replicate_bench: %s: %s\n", what, detail);
    std::exit(1);
}

double nowSeconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

void exec(sqlite3* db, const std::string& sql) {
    char* message = nullptr;
    if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &message) != SQLITE_OK) fail(sql.c_str(), message);
}

// Policy 1 with primary copy 10 and copies 11 and 12 that copy from it; n
// chunks on the primary in archive files of 10 chunks, 1,000 files a backup
// job, 1,000 chunks a volume; every file selected for both copies by job 900.
void fill(sqlite3* db, long long n) {
    const std::string series = "WITH RECURSIVE s(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM s WHERE x < " +
                               std::to_string(n) + ") ";
    const std::string files = "WITH RECURSIVE s(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM s WHERE x < " +
                              std::to_string(n / kChunksPerFile) + ") ";
    exec(db, "BEGIN IMMEDIATE");
    exec(db, "INSERT INTO archGroup (id, name, defaultCopy) VALUES (1, 'SP1', 10);"
             "INSERT INTO archGroupCopy (id, archGroupId, copy, name, isActive, type, sourceCopyId) VALUES"
             " (10, 1, 1, 'primary', 1, 1, 0), (11, 1, 2, 'copyA', 1, 1, 10), (12, 1, 3, 'copyB', 1, 1, 10);"
             "INSERT INTO APP_Application (id, clientId, appTypeId, dataArchGrpID) VALUES (5, 2, 33, 1)");
    exec(db, files + "INSERT OR IGNORE INTO JMBkpStats (jobId, quadrelId, appId, servStartDate, servEndDate)"
                     " SELECT (x - 1) / 1000 + 1, 2, 5, 1700000000, 1700000600 FROM s");
    exec(db, files + "INSERT INTO archFile (id, name, quadrelId, archGroupId, appId, fileType, jobId, isValid)"
                     " SELECT x, 'f', 2, 1, 5, 1, (x - 1) / 1000 + 1, 1 FROM s");
    exec(db, files + "INSERT INTO archFileCopy (archFileId, quadrelId, archCopyId, isValid, streamNum,"
                     " lastChunkNumber) SELECT x, 2, 10, 1, 1, 10 FROM s");
    exec(db, files + "INSERT INTO archToBeCopiedAfile (auxCopyJobId, destCopyId, archFileId, quadrelId, srcCopyId,"
                     " backupJobId) SELECT 900, c.id, x, 2, 10, (x - 1) / 1000 + 1 FROM s,"
                     " (SELECT 11 AS id UNION ALL SELECT 12) c");
    exec(db, series + "INSERT OR IGNORE INTO MMVolume (VolumeId, VolumeName, MediaId, MediaGroupId)"
                      " SELECT (x - 1) / 1000 + 1, 'V', 80, 90 FROM s");
    exec(db, series + "INSERT INTO archChunk (id, quadrelId, volumeId, fileMarkerNo, version, physicalSize,"
                      " logicalSize) SELECT x, 2, (x - 1) / 1000 + 1, x, 1, 4096, 4096 FROM s");
    exec(db, series + "INSERT INTO archChunkMapping (archChunkId, archFileId, quadrelId, archCopyId, chunkNumber,"
                      " physicalOffset, logicalOffset, physicalSize, logicalSize, chunkQuadrelId)"
                      " SELECT x, (x - 1) / 10 + 1, 2, 10, (x - 1) % 10 + 1, 0, 0, 4096, 4096, 2 FROM s");
    // Readers 1 and 2, each with its source stream and a stream on both copies.
    exec(db, "INSERT INTO ArchJobStreamStatus (JobId, StreamReaderId, SrcCopyId, SrcRCId, DestCopyId, DestRCId)"
             " VALUES (900, 1, 10, 1, 11, 111), (900, 1, 10, 1, 12, 112), (900, 2, 10, 2, 11, 211),"
             " (900, 2, 10, 2, 12, 212)");
    exec(db, "COMMIT");
}

void clearWork(sqlite3* db) {
    exec(db, "DELETE FROM ArchChunkToReplicate WHERE AdminJobId = 900;"
             "UPDATE ArchJobStreamStatus SET SegmentId = 0 WHERE JobId = 900");
}

// ---- the library's path ---------------------------------------------------------

class BenchHandler : public AMChunkReplicateHandler {
public:
    bool prepare() {
        m_jobId = kJob;
        return getJobParameters(kJob);
    }
    // The reader with its reservations, as the job's resource manager recorded them.
    bool getStreamReaderInfo(int jobId, int, int, int streamReaderId, int, bool,
                             std::map<int, AMStreamReaderInfo>& readers) override {
        readers.clear();
        ArchJobStreamStatus rows(nullptr);
        rows.setWhere("JobId = %d AND StreamReaderId = %d", jobId, streamReaderId);
        AMStreamReaderInfo& reader = readers[streamReaderId];
        int fetched = 0;
        while (getNextRow(rows, &fetched, -1, 0) == 0) {
            const ArchJobStreamStatus_t& row = *rows.getDataPtr();
            reader.streamReaderId = streamReaderId;
            reader.jobId = jobId;
            reader.srcCopy.copyId = row.SrcCopyId;
            reader.srcCopy.rcId = row.SrcRCId;
            AMCopyReservationInfo& dest = reader.destCopies[row.DestCopyId];
            dest.copyId = row.DestCopyId;
            dest.rcId = row.DestRCId;
        }
        return true;
    }
};

[[gnu::noinline]] void libraryPopulate(BenchHandler& handler) {
    AMChunkReplicateHandler::CopyList copies{kCopyA, kCopyB};
    if (!handler.setChunksToReplicate(copies, false, false)) fail("setChunksToReplicate", "failed");
}

[[gnu::noinline]] long long libraryHandOut(BenchHandler& handler) {
    long long chunks = 0;
    for (bool more = true; more;) {
        more = false;
        for (int readerId : {1, 2}) {
            AMStreamReaderInfo reader;
            if (!handler.getNextChunks(kJob, readerId, 0, 0, reader)) fail("getNextChunks", "failed");
            chunks += static_cast<long long>(reader.chunks.size());
            more = more || !reader.chunks.empty();
        }
    }
    return chunks;
}

// ---- the hand-written path ------------------------------------------------------

class Statement {
public:
    Statement(sqlite3* db, const std::string& sql) : m_db(db) {
        if (sqlite3_prepare_v3(db, sql.c_str(), -1, SQLITE_PREPARE_PERSISTENT, &m_stmt, nullptr) != SQLITE_OK)
            fail(sql.c_str(), sqlite3_errmsg(db));
    }
    ~Statement() { sqlite3_finalize(m_stmt); }
    Statement& bind(std::initializer_list<long long> values) {
        sqlite3_reset(m_stmt);
        int i = 1;
        for (long long v : values) sqlite3_bind_int64(m_stmt, i++, v);
        return *this;
    }
    bool row() {
        const int rc = sqlite3_step(m_stmt);
        if (rc != SQLITE_ROW && rc != SQLITE_DONE) fail("step", sqlite3_errmsg(m_db));
        return rc == SQLITE_ROW;
    }
    void run() {
        while (row()) {
        }
    }
    // Ends a read stopped before its last row, which would keep its snapshot.
    void reset() { sqlite3_reset(m_stmt); }
    long long i(int column) const { return sqlite3_column_int64(m_stmt, column); }
    const char* text(int column) const { return reinterpret_cast<const char*>(sqlite3_column_text(m_stmt, column)); }

private:
    sqlite3* m_db;
    sqlite3_stmt* m_stmt = nullptr;
};

std::vector<std::string> statementsOf(const char* object) {
    std::vector<std::string> statements = zk::db::procedureStatements(object);
    if (statements.empty()) fail("no body", object);
    return statements;
}

// The insert and segment bodies' statements, for one destination copy each.
struct RawPopulation {
    explicit RawPopulation(sqlite3* db)
        : db(db),
          insert(db, statementsOf("archChunkToReplicateInsert")[1]),
          skipped(db, statementsOf("archChunkToReplicateInsert")[2]),
          lastSegment(db, statementsOf("archChunkToReplicateSegment")[0]),
          unsegmented(db, statementsOf("archChunkToReplicateSegment")[1]),
          assign(db, statementsOf("archChunkToReplicateSegment")[2]) {}

    void copy(int destCopyId) {
        exec(db, "BEGIN IMMEDIATE");
        insert.bind({0, kPrimary, kJob, destCopyId, 0, 0, 0, 2, 0}).run();
        skipped.bind({kJob, destCopyId, 0, 2, kPrimary}).run();
        exec(db, "COMMIT");
        exec(db, "BEGIN IMMEDIATE");
        lastSegment.bind({kJob, destCopyId}).row();
        long long segment = lastSegment.i(0), filled = 0;
        lastSegment.reset();
        const long long segmentBytes = 2LL * 1024 * 1024 * 1024;
        std::vector<std::pair<long long, long long>> chunks;
        unsegmented.bind({kJob, destCopyId});
        bool opened = false;
        while (unsegmented.row()) {
            if (!opened || filled >= segmentBytes) {
                ++segment;
                filled = 0;
                opened = true;
            }
            filled += unsegmented.i(2);
            chunks.push_back({unsegmented.i(0), unsegmented.i(1)});
        }
        for (const auto& [chunk, quadrel] : chunks) assign.bind({segment, chunk, quadrel, kJob, destCopyId}).run();
        exec(db, "COMMIT");
    }

    sqlite3* db;
    Statement insert, skipped, lastSegment, unsegmented, assign;
};

[[gnu::noinline]] void rawPopulate(RawPopulation& population) {
    population.copy(kCopyA);
    population.copy(kCopyB);
}

// The next-chunks body's statements, and the reader's reservations.
struct RawHandOut {
    explicit RawHandOut(sqlite3* db)
        : db(db),
          reader(db, "SELECT SrcCopyId, SrcRCId, DestCopyId, DestRCId FROM ArchJobStreamStatus"
                     " WHERE JobId = ? AND StreamReaderId = ?"),
          reservations(db, statementsOf("AMChunkReplicateGetNextChunks")[0]),
          nextRows(db, statementsOf("AMChunkReplicateGetNextChunks")[1]),
          assign(db, statementsOf("AMChunkReplicateGetNextChunks")[2]),
          readerSegment(db, statementsOf("AMChunkReplicateGetNextChunks")[3]),
          assigned(db, statementsOf("AMChunkReplicateGetNextChunks")[4]) {}

    // One call for a reader: the chunks it got.
    size_t next(int readerId) {
        AMStreamReaderInfo info;
        reader.bind({kJob, readerId});
        while (reader.row()) {
            info.streamReaderId = readerId;
            info.srcCopy.copyId = static_cast<int>(reader.i(0));
            AMCopyReservationInfo& dest = info.destCopies[static_cast<int>(reader.i(2))];
            dest.copyId = static_cast<int>(reader.i(2));
            dest.rcId = static_cast<int>(reader.i(3));
        }
        exec(db, "BEGIN IMMEDIATE");
        std::vector<std::pair<long long, long long>> copies;
        reservations.bind({kJob, readerId});
        while (reservations.row()) copies.push_back({reservations.i(0), reservations.i(1)});
        std::set<std::tuple<long long, long long, long long, long long>> found;
        for (const auto& copy : copies)
            for (long long status : {kWaiting, kFailed}) {
                nextRows.bind({kJob, copy.first, status, kChunksPerCall});
                while (nextRows.row()) found.insert({nextRows.i(0), nextRows.i(1), nextRows.i(2), nextRows.i(3)});
            }
        long long taken = 0;
        for (const auto& chunk : found) {
            if (taken++ == kChunksPerCall) break;
            for (const auto& copy : copies) {
                assign.bind({kAssigned, readerId, kJob, std::get<2>(chunk), std::get<3>(chunk), copy.first, kWaiting,
                             kFailed}).run();
                if (sqlite3_changes(db) == 0) continue;
                assigned.bind({copy.second, kJob, std::get<2>(chunk), std::get<3>(chunk), copy.first, kAssigned,
                               readerId});
                while (assigned.row()) take(info);
            }
        }
        if (!found.empty()) readerSegment.bind({std::get<0>(*found.begin()), kJob, readerId}).run();
        exec(db, "COMMIT");
        return info.chunks.size();
    }

    // The row into the reader's chunk map, as the handler fills it.
    void take(AMStreamReaderInfo& info) {
        const Statement& r = assigned;
        AMVolumeChunkInfo& chunk = info.chunks[{0, static_cast<uint64_t>(r.i(7))}];
        if (chunk.archChunkId == 0) {
            chunk.archChunkId = r.i(7);
            chunk.quadrelId = static_cast<int>(r.i(9));
            chunk.volumeId = static_cast<int>(r.i(21));
            chunk.fileMarkerNo = static_cast<int>(r.i(24));
            chunk.chunkCreateTime = static_cast<int>(r.i(25));
            chunk.chunkVersion = static_cast<int>(r.i(26));
            chunk.chunkPhysicalSize = r.i(27);
            chunk.chunkLogicalSize = r.i(28);
            chunk.chunkHwEncKey = r.text(29) ? r.text(29) : "";
        }
        AMArchFileInfo& file = chunk.archFiles[static_cast<uint32_t>(r.i(8))];
        if (file.archFileId == 0) {
            file.archFileId = static_cast<int>(r.i(8));
            file.appId = static_cast<int>(r.i(0));
            file.appType = static_cast<int>(r.i(1));
            file.clientId = static_cast<int>(r.i(2));
            file.fullCycleNum = static_cast<int>(r.i(3));
            file.backupJobId = static_cast<int>(r.i(4));
            file.backupStartTime = static_cast<int>(r.i(5));
            file.backupEndTime = static_cast<int>(r.i(6));
            file.archFileCopyFlags = static_cast<int>(r.i(13));
            file.lastChunkNumber = static_cast<int>(r.i(15));
            file.chunkNumber = static_cast<int>(r.i(16));
            file.physicalOffset = r.i(17);
            file.logicalOffset = r.i(18);
            file.physicalSize = r.i(19);
            file.logicalSize = r.i(20);
            file.extraFlags = static_cast<int>(r.i(30));
        }
        AMArchFileOffset& offset = file.offsets[static_cast<int>(r.i(10))];
        offset.copyId = static_cast<int>(r.i(10));
        offset.physicalOffset = r.i(31);
        offset.logicalOffset = r.i(32);
    }

    sqlite3* db;
    Statement reader, reservations, nextRows, assign, readerSegment, assigned;
};

[[gnu::noinline]] long long rawHandOut(RawHandOut& handOut) {
    long long chunks = 0;
    for (bool more = true; more;) {
        more = false;
        for (int readerId : {1, 2}) {
            const size_t got = handOut.next(readerId);
            chunks += static_cast<long long>(got);
            more = more || got > 0;
        }
    }
    return chunks;
}

// ---- one catalogue of n chunks --------------------------------------------------

// Each path's times of one phase; the median counts (the mean of the middle two).
struct Times {
    std::vector<double> populate, handOut;
};

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const size_t middle = values.size() / 2;
    return (values[middle] + values[(values.size() - 1) / 2]) / 2;
}

// Short runs take more turns: one turn of 10^4 chunks lasts a fraction of a second.
int turnsFor(long long n) { return n <= 10000 ? 8 : n <= 100000 ? 4 : 2; }

void print(const char* phase, long long n, double library, double raw) {
    std::printf("%-9s %9lld %10.2f %10.2f %12.0f %12.0f %7.2f\n", phase, n, library, raw, n / library, n / raw,
                library / raw);
}

void runCatalogue(const std::string& folder, long long n) {
    zk::db::CatalogPaths paths;
    std::string error;
    sqlite3* db = bench::openFreshCatalogue(folder, std::to_string(n), paths, error);
    if (!db) fail("cannot make the catalogue", error.c_str());
    fill(db, n);
    if (!EvTask::seedTaskPolicy(kJob, kPolicy, 0)) fail("task", "cannot seed the job's task");

    Times library, raw;
    BenchHandler handler;
    if (!handler.prepare()) fail("getJobParameters", "failed");
    {
        RawPopulation population(db);
        RawHandOut handOut(db);
        // The paths take turns going first, so that neither always meets a warmer cache.
        for (int turn = 0; turn < 2 * turnsFor(n); ++turn) {
            const bool libraryTurn = (turn % 4 == 0 || turn % 4 == 3);
            double start = nowSeconds();
            if (libraryTurn) libraryPopulate(handler);
            else rawPopulate(population);
            const double populate = nowSeconds() - start;
            start = nowSeconds();
            const long long chunks = libraryTurn ? libraryHandOut(handler) : rawHandOut(handOut);
            const double handedOut = nowSeconds() - start;
            if (chunks != n) fail("hand-out", "not every chunk went out once");
            Times& t = libraryTurn ? library : raw;
            t.populate.push_back(populate);
            t.handOut.push_back(handedOut);
            clearWork(db);
        }
    }
    print("populate", n, median(library.populate), median(raw.populate));
    print("hand-out", n, median(library.handOut), median(raw.handOut));
    std::fflush(stdout);
    sqlite3_close(db);
    zk::db::closeIdleConnections();
    std::filesystem::remove(paths.main);
}

}  // namespace

int main(int argc, char** argv) {
    const long long largest = argc > 1 ? std::atoll(argv[1]) : 1000000;
    char folderTemplate[] = "/tmp/archmgr-bench-XXXXXX";
    if (!mkdtemp(folderTemplate)) fail("mkdtemp", "cannot make a folder");
    const std::string folder = folderTemplate;
    zk::settings::set("Hubrix", "ARCHIVE_DIAGNOSTIC_LOGGING", "0");
    zk::settings::set("Platform", "RUN_DIR", folder + "/run");
    std::printf("%-9s %9s %10s %10s %12s %12s %7s\n", "phase", "chunks", "library s", "raw s", "library/s",
                "raw/s", "ratio");
    for (long long n = 10000; n <= largest; n *= 10) runCatalogue(folder, n);
    std::filesystem::remove_all(folder);
    std::printf("ratio = library time / hand-written time; each time is the median of the turns of its path\n");
    return 0;
}
