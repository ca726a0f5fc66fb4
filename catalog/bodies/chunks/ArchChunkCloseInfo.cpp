// Body of the close-chunk information of secondary copies: for each archive
// file of a copied chunk, its row on the source copy and then its row on the
// destination copy.
//
// The source copy is the destination copy's stored source, else the primary
// copy of its storage policy. A row comes for each copy that has an archive
// file copy row; its sizes are those of the archive file's pieces on that
// copy. When the destination already holds a piece of the archive file in
// this chunk (the chunk is copied again), the destination row says the chunk
// is reused and gives the sizes without this chunk's pieces.
#include "Db/Proc/archChunkCloseInfo.h"

#include "catalog/access/DecimalList.h"
#include "platform/db/DBProcRegistry.h"

namespace archmgr::catalog {
namespace {

using namespace zk::db;

constexpr const char* kSourceCopySql =
    "SELECT CASE WHEN C.sourceCopyId > 0 AND C.sourceCopyId <> C.id THEN C.sourceCopyId"
    " ELSE COALESCE(G.defaultCopy, 0) END FROM archGroupCopy C LEFT JOIN archGroup G ON G.id = C.archGroupId"
    " WHERE C.id = ?";
constexpr const char* kFileOnCopySql =
    "SELECT F.archFileId, F.quadrelId, F.archCopyId, F.flags, F.isValid, F.lastChunkNumber,"
    " COALESCE(SUM(M.physicalSize), 0), COALESCE(SUM(M.logicalSize), 0), ?,"
    " COALESCE(SUM(CASE WHEN M.archChunkId = ? THEN 0 ELSE M.physicalSize END), 0),"
    " COALESCE(SUM(CASE WHEN M.archChunkId = ? THEN 0 ELSE M.logicalSize END), 0),"
    " COALESCE(MAX(CASE WHEN M.archChunkId = ? THEN 1 ELSE 0 END), 0)"
    " FROM archFileCopy F LEFT JOIN archChunkMapping M"
    " ON M.archFileId = F.archFileId AND M.quadrelId = F.quadrelId AND M.archCopyId = F.archCopyId"
    " WHERE F.archFileId = ? AND F.quadrelId = ? AND F.archCopyId = ?"
    " GROUP BY F.archFileId, F.quadrelId, F.archCopyId, F.flags, F.isValid, F.lastChunkNumber";

namespace Col = zkfam::ArchChunkCloseInfo_col;
constexpr size_t kReuseColumns[] = {Col::physicalSizeOnChunkReuse, Col::logicalSizeOnChunkReuse, Col::isChunkReused};

// Yields the archive file's row on the copy, if it has one.
int yieldFileOnCopy(ProcCall& call, long long archFileId, const DBValue& archCopyId, bool isSource) {
    const DBValue& chunkId = call.input(2);
    DBRowValues row;
    const int rc = call.queryOne(
        kFileOnCopySql,
        {DBValue(isSource ? 1LL : 0LL), chunkId, chunkId, chunkId, DBValue(archFileId), call.input(1), archCopyId},
        row);
    if (rc == DB_NO_DATA) return DB_OK;
    if (rc != DB_OK) return rc;
    // The source copy's row never speaks of reuse.
    if (isSource)
        for (size_t column : kReuseColumns) row[column] = DBValue(0LL);
    call.yield(std::move(row));
    return DB_OK;
}

// Inputs: destination copy, deployment, chunk, archive file ids. Output rows
// as described above, in the order of the list.
int chunkCloseInfoBody(ProcCall& call) {
    const auto archFileIds = parseDecimalList(call.textInput(3));
    if (!archFileIds) {
        call.setError("the archive file list is not a list of decimal ids");
        return DB_BAD_CALL;
    }
    DBRowValues source;
    int rc = call.queryOne(kSourceCopySql, {call.input(0)}, source);
    if (rc == DB_NO_DATA) return DB_OK;
    if (rc != DB_OK) return rc;
    for (long long archFileId : *archFileIds) {
        if ((rc = yieldFileOnCopy(call, archFileId, source[0], true)) != DB_OK) return rc;
        if ((rc = yieldFileOnCopy(call, archFileId, call.input(0), false)) != DB_OK) return rc;
    }
    return DB_OK;
}

const ProcRegistrar registrar("archChunkCloseInfo", &chunkCloseInfoBody, {kSourceCopySql, kFileOnCopySql});

}  // namespace
}  // namespace archmgr::catalog
