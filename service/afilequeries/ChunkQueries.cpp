// Questions about single chunks and the chunks of a volume or medium, for
// other server components.
#include <cstring>

#include "Db/Cursor/archChunkByAfileCopy.h"
#include "Db/Proc/archMediaHasChunkForApp.h"
#include "Db/Tbl/archChunk.h"
#include "catalog/access/Bits32.h"
#include "catalog/access/CatalogReads.h"
#include "frame/ArchiveManagerHX.h"
#include "frame/records/Status.h"
#include "platform/db/DBResult.h"
#include "service/afilequeries/ChunkQueryRecords.h"

using amhx::kStatusFailed;

namespace {
}  // namespace

// Answers four separate questions about chunks in the catalogue, each with its own short-lived
// database object. Ids are narrowed or converted before they reach a query, so a value too wide
// for its column ends as "nothing found" rather than matching another row. The first two queries
// can run on the caller's transaction and return the database code on failure; the last two use no
// transaction and return kStatusFailed for every failure, including no row.
int ArchiveManagerHX::hasChunksOnMedium(bool& result, unsigned long mediaId, unsigned long appId,
                                        unsigned long copyId, DBtran* tran) {
    // A medium, subclient or copy too wide for its column holds no chunks.
    const auto ids = amhx::columns32(mediaId, appId, copyId);
    if (!ids) {
        result = false;
        return 0;
    }
    ArchMediaHasChunkForApp proc(tran);
    amhx::readOutsideTran(proc, tran);
    proc.setValues((*ids)[0], (*ids)[1], (*ids)[2], 0);
    const int rc = getOneRow(proc, false, -1, 0);
    if (rc == zk::db::DB_OK) {
        result = proc.getDataPtr()->hasChunk > 0;
        return 0;
    }
    if (rc != zk::db::DB_NO_DATA) log().debug("Error ArMgrHX::hasChunksOnMedium(): %s", proc.getErrorStr(rc));
    return rc;
}

// The count comes from the table object itself, which reports its outcome through status, so
// numChunks is assigned before the outcome is known. Use it only when the method returns 0; no
// data counts as success.
int ArchiveManagerHX::getNumChunksOnMid(GetNumChunksOnMidArgs_t* args, GetNumChunksOnMidRet_t* ret) {
    ArchChunk chunks(args->tran);
    amhx::readOutsideTran(chunks, args->tran);
    // An id too wide for the column counts no chunk.
    chunks.setWhere("volumeId = %lld", amhx::idValue(args->volumeId));
    int status = 0;
    ret->numChunks = chunks.getRowsInTable(&status, true);
    if (status == zk::db::DB_OK || status == zk::db::DB_NO_DATA) return 0;
    log().debug("Error retrieving number of rows in ArMgrHX::getNumChunksOnMid(): %s", chunks.getErrorStr(status));
    return status;
}

// Sorting by descending marker makes the first row the maximum, so one fetch is enough. A volume
// without chunks gives no row and is therefore logged and reported as kStatusFailed, not as marker
// 0.
int ArchiveManagerHX::getMaxFileMarker(GetMaxFileMarkerArgs_t* args, GetMaxFileMarkerRet_t* ret) {
    ArchChunk chunks(nullptr);
    chunks.setIsolationType(amhx::kIsolationNoTran);
    chunks.setWhere("volumeId = %lld", amhx::idValue(args->volumeId));
    chunks.setOrderBy("fileMarkerNo DESC");
    int state = 0;
    const int rc = getNextRow(chunks, &state, -1, 0);
    if (rc != zk::db::DB_OK) {
        log().Debug("ArMgrHX::getMaxFileMarker", "Failed with error [%d]: %s", rc, chunks.getErrorStr(rc));
        return kStatusFailed;
    }
    // A null ret is accepted: the return code then only tells whether the volume has a chunk.
    if (ret) {
        const ArchChunk_t& row = *chunks.getDataPtr();
        ret->chunkId = row.id;
        ret->quadrelId = row.quadrelId;
        ret->fileMarkerNo = row.fileMarkerNo;
        ret->createTime = row.createTime;
    }
    // Only the first row was read, so the cursor is still open here.
    chunks.closeCursor();
    return 0;
}

int ArchiveManagerHX::getOneChunk(unsigned long archFileId, unsigned long quadrelId, unsigned long copyId,
                                  unsigned long chunkNumber, ArchChunkByAfileCopy_t& chunk) {
    // Cleared first, so that a failed call leaves an empty record and not the caller's earlier
    // values.
    chunk = ArchChunkByAfileCopy_t{};
    // Ids too wide for their columns name no archive-file copy: as one without the chunk.
    const auto ids = amhx::columns32(archFileId, quadrelId, copyId);
    ArchChunkByAfileCopy cursor(nullptr);
    // Starting from no data lets ids that don't fit skip the query and still take the failure path
    // below.
    int rc = zk::db::DB_NO_DATA;
    if (ids) {
        cursor.setIsolationType(amhx::kIsolationNoTran);
        cursor.setValues((*ids)[0], (*ids)[1], (*ids)[2], amhx::bits32(chunkNumber));
        int state = 0;
        rc = getNextRow(cursor, &state, -1, 0);
    }
    if (rc != zk::db::DB_OK) {
        log().debug("Failed to retrieve chunk for archFileId [%lu] quadrelId [%lu] copyId [%lu] chunkNumber [%lu] "
                    "with Error: %d - %s",
                    archFileId, quadrelId, copyId, chunkNumber, rc, cursor.getErrorStr(rc));
        return kStatusFailed;
    }
    chunk = *cursor.getDataPtr();
    cursor.closeCursor();
    return 0;
}
