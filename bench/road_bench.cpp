// The backup road's chunk commits, as media agents send them, against
// hand-written SQLite C API statements writing the same rows in the same
// transactions on the same catalogue file, in one run:
//
//   family  per chunk through post on the stream's own session: a new chunk id
//           (0x0D00009B: the counter draw, then the chunk's row), its volume
//           (0x0D000144) and its close with commit (0x0D000197: the chunk's
//           sizes, its mapping and the archive file copy's totals in one
//           transaction)
//   raw     per chunk on the stream's own connection: the counter draw in a
//           transaction, the chunk's row in a second, its volume checked in a
//           third (the registration's insert that finds the row, and the
//           read of its volume), then one transaction
//           that commits the chunk, maps the piece and adds it to the archive
//           file copy (and marks the work rows of the piece copied, as the close
//           of a secondary copy does), and the read-back of the chunk
//
// on 1 stream and on 8 streams (each its own thread), at synchronous NORMAL
// and FULL. The catalogue is set up by the road (storage policy, media agent,
// volumes, a backup job with 8 reserved streams) and each stream writes its own
// archive file, created through post. The two paths take turns for several
// rounds; the median of each counts. Prints chunk commits per second of both
// and the ratio (family time / raw time).
#include <sqlite3.h>
#include <stdlib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "bench/RawStatements.h"
#include "catalog/values/ChunkToReplicateStates.h"
#include "frame/ArchiveManagerHX.h"
#include "platform/db/DBConnection.h"
#include "platform/net/InProcessNetwork.h"
#include "platform/net/ZkSessionSend.h"
#include "platform/net/zksDatabuf.h"
#include "platform/settings/Settings.h"
#include "programs/road/RoadCatalog.h"
#include "service/archfilecreation/CreationMsgs.h"
#include "service/chunks/ChunkIdMsgs.h"
#include "service/chunks/CloseChunkMsgs.h"

namespace {

constexpr int kRounds = 5;
constexpr int kMostStreams = 8;
constexpr int64_t kChunkBytes = 1 << 20;
constexpr long long kRawIdBase = 1LL << 40;  // the raw path's chunk ids, far above the counter's
constexpr long long kCopied = archmgr::catalog::chunktoreplicate::kCopied;
constexpr long long kSkipped = archmgr::catalog::chunktoreplicate::kSkipped;

[[noreturn]] void fail(const std::string& what, const std::string& detail) {
    std::fprintf(stderr, "road_bench: %s: %s\n", what.c_str(), detail.c_str());
    std::exit(1);
}

// ---- the library's path: one stream's session ---------------------------

class FamilyStream {
public:
    explicit FamilyStream(uint64_t jobId, const road::StreamSlot& slot) : m_job(jobId), m_slot(slot) {}

    void createFile(int index) {
        char name[48];
        std::snprintf(name, sizeof name, "road-bench-%d", index);
        ZKA_CreateArchiveFileReq110_t request;
        ArchiveFileCreationFields_t& f = request.fields;
        f.head.quadrelId = kLocalDeployment;
        f.head.archGroupId = road::kPlain.policy;
        f.appId = road::kPlain.app;
        f.keyQuadrelId = static_cast<int32_t>(kLocalDeployment);
        f.archCopyId = road::kPlain.copy;
        f.jobId = static_cast<int64_t>(m_job);
        f.name = name;
        f.fileType = 1;
        f.backupLevel = 1;
        f.clientId = road::kClient;
        f.appTypeId = road::kAppType;
        request.rcId = m_slot.rcid;
        const auto made = post<ZKA_CreateArchiveFileResp110_t>(0x0D0001BD, &request, sizeof request);
        if (made.status != 0 || made.head.archFileId == 0) fail("archive file", "not created");
        m_file = made.head.archFileId;
    }
    uint64_t file() const { return m_file; }

    void commitChunk() {
        const int64_t id = post<ZKA_GetNewChunkIdResp_t>(0x0D00009B, nullptr, 0).archChunkId;
        if (id <= 0) fail("new chunk id", "none");
        ZKA_SetVolumeIdForChunk80Req_t registration;
        registration.archChunkId = id;
        registration.archFileId = m_file;
        registration.quadrelId = kLocalDeployment;
        registration.archCopyId = road::kPlain.copy;
        registration.volumeId = m_slot.volumeId;
        if (post<ZKA_SetVolumeIdForChunk80Resp_t>(0x0D000144, &registration, sizeof registration).status != 0)
            fail("chunk volume", "refused");
        CloseChunkArchFile110Msg_t piece;
        piece.archFileId = m_file;
        piece.physicalOffset = piece.logicalOffset = m_offset;
        piece.physicalSize = piece.logicalSize = piece.unCompSize = kChunkBytes;
        piece.jobId = m_job;
        m_offset += kChunkBytes;
        ZKA_CloseChunk110Req_t close;
        close.jobId = m_job;
        close.quadrelId = kLocalDeployment;
        close.archCopyId = road::kPlain.copy;
        close.archChunkId = id;
        close.volumeId = m_slot.volumeId;
        close.archFileCount = 1;
        close.archFiles = &piece;
        close.mediaAgentId = road::kMediaAgent;
        if (post<ZKA_CloseChunkResp_t>(0x0D000197, &close, sizeof close).status != 0) fail("close", "refused");
    }

private:
    template <class Resp>
    Resp post(uint64_t code, void* request, size_t size) {
        zksDatabuf buffer{size, size, 0, request};
        m_service.post(code, 0, size ? &buffer : nullptr);
        if (m_net.replies().size() != 1) fail("post", "no reply");
        Resp reply = m_net.replies()[0].as<Resp>();
        m_net.clearReplies();
        return reply;
    }

    uint64_t m_job;
    road::StreamSlot m_slot;
    uint64_t m_file = 0;
    int64_t m_offset = 0;
    InProcessNetwork m_net{road::kMediaAgentName};
    ZkSessionSend m_send{&m_net};
    ArchiveManagerHX m_service{&m_send};
};

// ---- the hand-written path: one stream's connection ----------------------

class RawStream : bench::RawStatements {
public:
    RawStream(const std::string& path, uint64_t file, const road::StreamSlot& slot)
        : RawStatements("road_bench", path, "PRAGMA journal_mode = WAL"), m_file(file), m_slot(slot) {
        m_begin = prepare("BEGIN IMMEDIATE");
        m_commit = prepare("COMMIT");
        m_counter = prepare("SELECT next_h, next_l FROM NBCounter WHERE name = 'Road_Bench_Counter'");
        m_counterStep = prepare("UPDATE NBCounter SET next_h = ?, next_l = ? WHERE name = 'Road_Bench_Counter'");
        m_insertChunk = prepare(
            "INSERT INTO archChunk (id, quadrelId, volumeId, fileMarkerNo, createTime, version, cclip, physicalSize,"
            " logicalSize, writeTime, flags, modifiedTime, hwEncKey, agedBy, origQDId)"
            " VALUES (?, ?, ?, 0, ?, 0, '', 0, 0, 0, 0, 0, '', 0, 0)");
        // The chunk's volume: its registration finds the row there and checks its volume.
        m_registerChunk = prepare(
            "INSERT INTO archChunk (id, quadrelId, volumeId, createTime) VALUES (?, ?, ?, ?)"
            " ON CONFLICT (id, quadrelId) DO NOTHING");
        m_chunkVolume = prepare("SELECT volumeId FROM archChunk WHERE id = ? AND quadrelId = ?");
        m_commitChunk = prepare(
            "UPDATE archChunk SET volumeId = ?, fileMarkerNo = 0, createTime = ?, version = 0, physicalSize = ?,"
            " logicalSize = ?, writeTime = 0, flags = 0, modifiedTime = ?, hwEncKey = '' WHERE id = ? AND quadrelId = ?");
        m_mapPiece = prepare(
            "INSERT INTO archChunkMapping (archChunkId, archFileId, quadrelId, archCopyId, chunkNumber, physicalOffset,"
            " logicalOffset, physicalSize, logicalSize, modifiedTime, chunkQuadrelId, unCompSize)"
            " SELECT ?1, ?2, ?3, ?4, COALESCE(MAX(chunkNumber), 0) + 1, ?5, ?5, ?6, ?6, ?7, ?3, ?6 FROM archChunkMapping"
            " WHERE archFileId = ?2 AND quadrelId = ?3 AND archCopyId = ?4");
        // The close marks a secondary copy's work rows of the piece copied; a
        // backup's piece has none, but the look-up is row work all the same.
        m_markWork = prepare(
            "UPDATE ArchChunkToReplicate SET Status = ?1, streamReaderID = 0, ErrorCode = 0"
            " WHERE ArchFileId = ?2 AND QuadrelId = ?3 AND DestCopyId = ?4 AND LogicalOffset >= ?5"
            " AND LogicalOffset + LogicalSize <= ?5 + ?6 AND Status NOT IN (?1, ?7)");
        m_addPiece = prepare(
            "UPDATE archFileCopy SET lastChunkNumber = lastChunkNumber + 1, physicalSize = physicalSize + ?1,"
            " logicalSize = logicalSize + ?1, unCompSize = unCompSize + ?1, modifiedTime = ?2"
            " WHERE archFileId = ?3 AND quadrelId = ?4 AND archCopyId = ?5");
        m_readBack = prepare("SELECT physicalSize FROM archChunk WHERE id = ? AND quadrelId = ?");
    }
    void setSynchronous(const char* mode) { exec((std::string("PRAGMA synchronous = ") + mode).c_str()); }

    void commitChunk() {
        const long long id = kRawIdBase + draw();
        const long long now = 1700000000, quadrel = static_cast<long long>(kLocalDeployment);
        const long long copy = static_cast<long long>(road::kPlain.copy);
        const long long volume = static_cast<long long>(m_slot.volumeId), file = static_cast<long long>(m_file);
        run(m_begin);
        bind(m_insertChunk, {id, quadrel, volume, now});
        run(m_insertChunk);
        run(m_commit);
        run(m_begin);
        bind(m_registerChunk, {id, quadrel, volume, now});
        run(m_registerChunk);
        bind(m_chunkVolume, {id, quadrel});
        run(m_chunkVolume, true);
        if (sqlite3_column_int64(m_chunkVolume, 0) != volume) fail("chunk volume", "another volume");
        sqlite3_reset(m_chunkVolume);
        run(m_commit);
        run(m_begin);
        bind(m_commitChunk, {volume, now, kChunkBytes, kChunkBytes, now, id, quadrel});
        run(m_commitChunk);
        bind(m_mapPiece, {id, file, quadrel, copy, m_offset, kChunkBytes, now});
        run(m_mapPiece);
        bind(m_markWork, {kCopied, file, quadrel, copy, m_offset, kChunkBytes, kSkipped});
        run(m_markWork);
        bind(m_addPiece, {kChunkBytes, now, file, quadrel, copy});
        run(m_addPiece);
        run(m_commit);
        m_offset += kChunkBytes;
        bind(m_readBack, {id, quadrel});
        run(m_readBack, true);
        if (sqlite3_column_int64(m_readBack, 0) != kChunkBytes) fail("read back", "not committed");
        sqlite3_reset(m_readBack);
    }

private:
    // The next value of the bench's counter, in a transaction of its own.
    long long draw() {
        run(m_begin);
        run(m_counter, true);
        const long long value = (sqlite3_column_int64(m_counter, 0) << 32) | sqlite3_column_int64(m_counter, 1);
        sqlite3_reset(m_counter);
        bind(m_counterStep, {(value + 1) >> 32, (value + 1) & 0xFFFFFFFF});
        run(m_counterStep);
        run(m_commit);
        return value;
    }

    sqlite3_stmt *m_begin, *m_commit, *m_counter, *m_counterStep, *m_insertChunk, *m_commitChunk, *m_mapPiece,
        *m_registerChunk, *m_chunkVolume, *m_markWork, *m_addPiece, *m_readBack;
    uint64_t m_file;
    road::StreamSlot m_slot;
    long long m_offset = 0;
};

// ---- measuring ---------------------------------------------------------------

double nowSeconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Seconds for the streams to commit perStream chunks each, every stream on its own thread.
double timed(int streams, int perStream, const std::function<void(int)>& commit) {
    std::vector<std::thread> threads;
    const double start = nowSeconds();
    for (int s = 0; s < streams; ++s)
        threads.emplace_back([&, s] {
            for (int i = 0; i < perStream; ++i) commit(s);
        });
    for (std::thread& thread : threads) thread.join();
    return nowSeconds() - start;
}

// The pooled connections' durability: the bench keeps the pool to a known
// size and sets every connection of it (the layer opens them at NORMAL).
void setLayerSynchronous(const char* mode) {
    std::vector<zk::db::ConnectionLease> leases;
    for (int i = 0; i < 16; ++i) {
        int code = 0;
        std::string error;
        leases.push_back(zk::db::acquireConnection(code, error));
        if (!leases.back()) fail("connection", error);
        if (leases.back().get()->exec((std::string("PRAGMA synchronous = ") + mode).c_str(), error))
            fail("pragma", error);
    }
}

}  // namespace

int main(int argc, char** argv) {
    // A scale above 1 divides the chunk counts (a quick look).
    const int scale = argc > 1 ? std::max(1, std::atoi(argv[1])) : 1;
    char folderTemplate[] = "/tmp/archmgr-road-bench-XXXXXX";
    if (!mkdtemp(folderTemplate)) fail("mkdtemp", "cannot make a folder");
    const std::string folder = folderTemplate;
    const std::string catalog = folder + "/catalog.db";
    zk::settings::set("Hubrix", "ARCHIVE_DIAGNOSTIC_LOGGING", "0");
    zk::settings::set("Database", "MAX_CONNECTIONS", "16");
    zk::settings::set("Database", "CONNECTION_IDLE_SECONDS", "36000");
    std::string error;
    road::Jobs jobs;
    if (road::openCatalog(catalog, error) || road::prepareRun(road::kPlain, kMostStreams, jobs, error))
        fail("catalogue", error);

    std::vector<std::unique_ptr<FamilyStream>> family;
    std::vector<std::unique_ptr<RawStream>> raw;
    for (int s = 0; s < kMostStreams; ++s) {
        family.push_back(std::make_unique<FamilyStream>(jobs.backupJob, jobs.streams[s]));
        family.back()->createFile(2 * s);
        FamilyStream rawFile(jobs.backupJob, jobs.streams[s]);  // the raw stream's archive file, made the same way
        rawFile.createFile(2 * s + 1);
        raw.push_back(std::make_unique<RawStream>(catalog, rawFile.file(), jobs.streams[s]));
    }
    {
        sqlite3* db = nullptr;
        sqlite3_open(catalog.c_str(), &db);
        sqlite3_exec(db, "INSERT INTO NBCounter (name, next_h, next_l) VALUES ('Road_Bench_Counter', 0, 1)", nullptr,
                     nullptr, nullptr);
        sqlite3_close(db);
    }

    std::printf("%-10s %8s %8s %12s %12s %12s %12s %7s\n", "sync", "streams", "chunks", "family us", "raw us",
                "family /s", "raw /s", "ratio");
    for (const char* mode : {"NORMAL", "FULL"}) {
        setLayerSynchronous(mode);
        for (auto& stream : raw) stream->setSynchronous(mode);
        const int chunks = (mode[0] == 'N' ? 4000 : 800) / scale;
        for (int streams : {1, kMostStreams}) {
            const int perStream = std::max(1, chunks / streams);
            auto familyCommit = [&](int s) { family[static_cast<size_t>(s)]->commitChunk(); };
            auto rawCommit = [&](int s) { raw[static_cast<size_t>(s)]->commitChunk(); };
            timed(streams, perStream / 10 + 1, familyCommit);  // warm caches and statements
            timed(streams, perStream / 10 + 1, rawCommit);
            std::vector<double> familyTimes, rawTimes;
            for (int round = 0; round < kRounds; ++round) {
                familyTimes.push_back(timed(streams, perStream, familyCommit));
                rawTimes.push_back(timed(streams, perStream, rawCommit));
            }
            const double total = static_cast<double>(perStream) * streams;
            const double familyMicros = median(familyTimes) * 1e6 / total, rawMicros = median(rawTimes) * 1e6 / total;
            std::printf("%-10s %8d %8.0f %12.1f %12.1f %12.0f %12.0f %7.2f\n", mode, streams, total, familyMicros,
                        rawMicros, 1e6 / familyMicros, 1e6 / rawMicros, familyMicros / rawMicros);
            std::fflush(stdout);
        }
    }
    family.clear();
    raw.clear();
    zk::db::closeIdleConnections();
    std::filesystem::remove_all(folder);
    std::printf("per chunk: time per commit over all streams; ratio = family time / raw time (1.00 = as fast as "
                "the C API)\n");
    return 0;
}
