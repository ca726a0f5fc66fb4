// Body of the truncation of an archive file to its valid bytes after an
// incomplete write.
//
// The cut is made on every copy of the archive file that holds pieces beyond
// the valid bytes (physical bytes): those pieces go, with the chunks that
// hold no piece afterwards, and the archive file copy's last chunk number and
// sizes become those of the pieces that remain. A copy that ends at or before
// the cut point keeps everything. Nothing is changed when a copy refuses:
// retVal -1 when the cut falls inside a piece or between two pieces, -2 when
// the remaining pieces are not numbered 1 to n, -1000 while data aging is
// disabled (global parameter "DisableDataAging" above 0).
//
// A piece whose uncompressed size is not known (-1, as the earlier close
// versions record it) adds nothing to the copy's uncompressed size, as in the
// close that added it.
#include <algorithm>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "catalog/bodies/retention/DataAgingSwitch.h"
#include "catalog/values/ExtraChunkAnswers.h"
#include "platform/db/DBProcRegistry.h"

namespace archmgr::catalog {
namespace {

using namespace zk::db;

constexpr long long kDone = 0;
using archmgr::catalog::values::kNotOnChunkBoundary;
using archmgr::catalog::values::kLastChunkNumberMismatch;
constexpr const char* kPiecesSql =
    "SELECT archCopyId, archChunkId, chunkQuadrelId, chunkNumber, physicalOffset, physicalSize"
    " FROM archChunkMapping WHERE archFileId = ? AND quadrelId = ? ORDER BY archCopyId, chunkNumber";
constexpr const char* kDeletePiecesSql =
    "DELETE FROM archChunkMapping WHERE archFileId = ? AND quadrelId = ? AND archCopyId = ? AND physicalOffset >= ?";
constexpr const char* kDeleteEmptyChunkSql =
    "DELETE FROM archChunk WHERE id = ? AND quadrelId = ?"
    " AND NOT EXISTS (SELECT 1 FROM archChunkMapping WHERE archChunkId = ? AND chunkQuadrelId = ?)";
constexpr const char* kCopySizesSql =
    "UPDATE archFileCopy SET (lastChunkNumber, physicalSize, logicalSize, unCompSize) ="
    " (SELECT COALESCE(MAX(chunkNumber), 0), COALESCE(SUM(physicalSize), 0), COALESCE(SUM(logicalSize), 0),"
    " COALESCE(SUM(CASE WHEN unCompSize > 0 THEN unCompSize ELSE 0 END), 0) FROM archChunkMapping"
    " WHERE archFileId = ? AND quadrelId = ? AND archCopyId = ?)"
    " WHERE archFileId = ? AND quadrelId = ? AND archCopyId = ?";

struct Piece {
    DBValue archChunkId;
    DBValue chunkQuadrelId;
    long long chunkNumber;
    long long physicalOffset;
    long long physicalEnd;
};

// A copy's verdict on the cut: kDone, or the refusal.
long long checkCut(const std::vector<Piece>& pieces, long long validBytes) {
    long long kept = 0, lastKept = 0;
    bool boundary = validBytes == 0;
    for (const Piece& p : pieces) {
        if (p.physicalOffset >= validBytes) continue;
        if (p.physicalEnd > validBytes) return kNotOnChunkBoundary;
        boundary = boundary || p.physicalEnd == validBytes;
        ++kept;
        lastKept = std::max(lastKept, p.chunkNumber);
    }
    if (!boundary) return kNotOnChunkBoundary;
    return lastKept == kept ? kDone : kLastChunkNumberMismatch;
}

bool cutsInto(const std::vector<Piece>& pieces, long long validBytes) {
    for (const Piece& p : pieces)
        if (p.physicalEnd > validBytes) return true;
    return false;
}

int cutCopy(ProcCall& call, const DBValue& archCopyId, const std::vector<Piece>& pieces, long long validBytes) {
    const DBValue& archFileId = call.input(0);
    const DBValue& quadrelId = call.input(1);
    int rc = call.exec(kDeletePiecesSql, {archFileId, quadrelId, archCopyId, DBValue(validBytes)});
    for (const Piece& p : pieces) {
        if (rc != DB_OK) return rc;
        if (p.physicalOffset >= validBytes)
            rc = call.exec(kDeleteEmptyChunkSql, {p.archChunkId, p.chunkQuadrelId, p.archChunkId, p.chunkQuadrelId});
    }
    if (rc != DB_OK) return rc;
    return call.exec(kCopySizesSql, {archFileId, quadrelId, archCopyId, archFileId, quadrelId, archCopyId});
}

// Inputs: archive file, deployment, valid bytes. Output: retVal.
int deleteExtraChunksBody(ProcCall& call) {
    bool disabled = false;
    if (int rc = dataAgingDisabled(call, disabled); rc != DB_OK || disabled) {
        if (rc == DB_OK) call.yield({DBValue(kDataAgingDisabled)});
        return rc;
    }
    std::vector<DBRowValues> rows;
    if (int rc = call.query(kPiecesSql, {call.input(0), call.input(1)}, rows); rc != DB_OK) return rc;
    std::map<long long, std::vector<Piece>> byCopy;
    for (const DBRowValues& r : rows)
        byCopy[asInt64(r[0])].push_back({r[1], r[2], asInt64(r[3]), asInt64(r[4]), asInt64(r[4]) + asInt64(r[5])});
    const long long validBytes = call.intInput(2);
    for (const auto& [copy, pieces] : byCopy) {
        if (!cutsInto(pieces, validBytes)) continue;
        if (const long long verdict = checkCut(pieces, validBytes); verdict != kDone) {
            call.yield({DBValue(verdict)});
            return DB_OK;
        }
    }
    for (const auto& [copy, pieces] : byCopy) {
        if (!cutsInto(pieces, validBytes)) continue;
        if (int rc = cutCopy(call, DBValue(copy), pieces, validBytes); rc != DB_OK) return rc;
    }
    call.yield({DBValue(kDone)});
    return DB_OK;
}

const ProcRegistrar registrar("archDeleteExtraChunks", &deleteExtraChunksBody,
                              {kAgingSwitchSql, kPiecesSql, kDeletePiecesSql, kDeleteEmptyChunkSql, kCopySizesSql});

}  // namespace
}  // namespace archmgr::catalog
