// Body of pruneDelayedMag, one bounded pass of delayed pruning on a disk
// library. The archive files of the library that wait in archMagAFToBeAged
// are pruned oldest first: each gives up its chunk mappings on its copy, and
// a chunk left without any mapping is deleted. The mappings' logical sizes
// count as logical bytes freed, the deleted chunks' physical sizes as disk
// space freed; the pass stops once the disk space freed reaches the request.
#include <set>
#include <utility>
#include <vector>

#include "platform/db/DBProcRegistry.h"

namespace archmgr::catalog {
namespace {
using namespace zk::db;

constexpr const char* kOldestWaitingSql =
    "SELECT archFileId, copyId, quadrelId FROM archMagAFToBeAged WHERE libraryId = ? ORDER BY ctime LIMIT 1";
constexpr const char* kMappingsOfFileSql =
    "SELECT archChunkId, chunkQuadrelId, logicalSize FROM archChunkMapping"
    " WHERE archFileId = ? AND quadrelId = ? AND archCopyId = ?";
constexpr const char* kDeleteMappingsSql =
    "DELETE FROM archChunkMapping WHERE archFileId = ? AND quadrelId = ? AND archCopyId = ?";
constexpr const char* kChunkMappedSql = "SELECT 1 FROM archChunkMapping WHERE archChunkId = ? AND chunkQuadrelId = ? LIMIT 1";
constexpr const char* kChunkSizeSql = "SELECT physicalSize FROM archChunk WHERE id = ? AND quadrelId = ?";
constexpr const char* kDeleteChunkSql = "DELETE FROM archChunk WHERE id = ? AND quadrelId = ?";
constexpr const char* kDeleteWaitingSql =
    "DELETE FROM archMagAFToBeAged WHERE archFileId = ? AND copyId = ? AND quadrelId = ?";
constexpr const char* kStillWaitingSql = "SELECT 1 FROM archMagAFToBeAged WHERE libraryId = ? LIMIT 1";

struct Freed {
    long long physical = 0;
    long long logical = 0;
};

// Deletes the chunk when no mapping is left on it, counting its size.
int pruneChunkIfUnmapped(ProcCall& call, const DBValue& chunkId, const DBValue& chunkQuadrelId, Freed& freed) {
    DBRowValues row;
    int rc = call.queryOne(kChunkMappedSql, {chunkId, chunkQuadrelId}, row);
    if (rc != DB_NO_DATA) return rc;
    rc = call.queryOne(kChunkSizeSql, {chunkId, chunkQuadrelId}, row);
    if (rc == DB_NO_DATA) return DB_OK;
    if (rc != DB_OK) return rc;
    freed.physical += asInt64(row[0]);
    return call.exec(kDeleteChunkSql, {chunkId, chunkQuadrelId});
}

// Prunes one waiting archive file (file, copy, deployment) from its copy.
int pruneArchiveFile(ProcCall& call, const DBRowValues& file, Freed& freed) {
    const DBRowValues fileOnCopy{file[0], file[2], file[1]};
    std::vector<DBRowValues> mappings;
    if (const int rc = call.query(kMappingsOfFileSql, fileOnCopy, mappings)) return rc;
    if (const int rc = call.exec(kDeleteMappingsSql, fileOnCopy)) return rc;
    std::set<std::pair<long long, long long>> chunks;
    for (const auto& mapping : mappings) {
        freed.logical += asInt64(mapping[2]);
        if (!chunks.emplace(asInt64(mapping[0]), asInt64(mapping[1])).second) continue;
        if (const int rc = pruneChunkIfUnmapped(call, mapping[0], mapping[1], freed)) return rc;
    }
    return call.exec(kDeleteWaitingSql, file);
}

// Inputs: library id, bytes to free. Output: physicalSpaceFreed,
// logicalSpaceFreed, stillChunkToPrune (1 while files of the library still
// wait), retVal 0.
int pruneDelayedMagBody(ProcCall& call) {
    const DBValue& libraryId = call.input(0);
    const long long wanted = call.intInput(1);
    Freed freed;
    DBRowValues file;
    int rc = DB_OK;
    while (freed.physical < wanted && (rc = call.queryOne(kOldestWaitingSql, {libraryId}, file)) == DB_OK)
        if ((rc = pruneArchiveFile(call, file, freed)) != DB_OK) return rc;
    if (rc != DB_OK && rc != DB_NO_DATA) return rc;
    DBRowValues waiting;
    rc = call.queryOne(kStillWaitingSql, {libraryId}, waiting);
    if (rc != DB_OK && rc != DB_NO_DATA) return rc;
    call.yield({freed.physical, freed.logical, rc == DB_OK ? 1LL : 0LL, 0LL});
    return DB_OK;
}

const ProcRegistrar registrar("pruneDelayedMag", &pruneDelayedMagBody,
                              {kOldestWaitingSql, kMappingsOfFileSql, kDeleteMappingsSql, kChunkMappedSql,
                               kChunkSizeSql, kDeleteChunkSql, kDeleteWaitingSql, kStillWaitingSql});

}  // namespace
}  // namespace archmgr::catalog
