// The chunks of an archive file on one copy, in ascending chunk id, with where
// each lies on its volume.
#include <string>
#include <vector>

#include "Db/Cursor/archChunkByAfileCopy.h"
#include "Db/Tbl/archChunkMapping.h"
#include "catalog/access/CatalogReads.h"
#include "frame/ArchiveManagerHX.h"
#include "frame/records/InProcessArgs.h"
#include "platform/db/DBResult.h"
#include "service/archfiles/AfileLookupMsgs.h"

using amhx::idValue;
using zk::db::DB_NO_DATA;
using zk::db::DB_OK;

namespace {
ChunkMapMsg_t entryOf(const ArchChunkByAfileCopy_t& row) {
    ChunkMapMsg_t entry;
    entry.chunkNumber = row.chunkNumber;
    entry.volumeId = row.volumeId;
    entry.fileMarkerNo = row.fileMarkerNo;
    entry.physicalOffset = row.physicalOffset;
    entry.logicalOffset = row.logicalOffset;
    entry.physicalSize = row.physicalSize;
    entry.logicalSize = row.logicalSize;
    return entry;
}

// The rows of the archive file copy: DB_OK, or the failed fetch's result.
int readChunks(const GetChunkMapArgsHX_t& args, std::vector<ChunkMapMsg_t>& chunks, std::string& error) {
    const auto ids = amhx::columns32(args.afile.archFileId, args.afile.quadrelId, args.archCopyId);
    if (!ids) return DB_OK;  // ids too wide for their columns name no chunk
    ArchChunkByAfileCopy cursor(nullptr);
    cursor.setIsolationType(amhx::kIsolationNoTran);
    cursor.setValues((*ids)[0], (*ids)[1], (*ids)[2], 0);
    int state = 0;
    int rc;
    while ((rc = getNextRow(cursor, &state, -1, 0)) == DB_OK) chunks.push_back(entryOf(*cursor.getDataPtr()));
    if (rc == DB_NO_DATA) return DB_OK;
    error = cursor.getErrorStr(rc);
    return rc;
}
}  // namespace

int ArchiveManagerHX::getChunkMap(GetChunkMapArgsHX_t* args, GetChunkMapRetHX_t*) {
    ZKA_GetChunkMapResp_t reply;
    std::vector<ChunkMapMsg_t> chunks;
    std::string error;
    ArchChunkMapping mappings(nullptr);
    mappings.setIsolationType(amhx::kIsolationNoTran);
    mappings.setWhere("archFileId = %lld AND quadrelId = %lld AND archCopyId = %lld", idValue(args->afile.archFileId),
                      idValue(args->afile.quadrelId), idValue(args->archCopyId));
    int rc = 0;
    mappings.getRowsInTable(&rc, true);  // a probe: only whether the mappings can be read counts
    if (rc != DB_OK)
        error = mappings.getErrorStr(rc);
    else
        rc = readChunks(*args, chunks, error);
    if (rc != DB_OK) {
        log().debug("Error retrieving chunk map: %s", error.c_str());
        reply.status = rc;
        sendRequestReply(&reply, sizeof(reply));
        return rc;
    }
    reply.chunkCount = static_cast<uint32_t>(chunks.size());
    reply.chunks = chunks.empty() ? nullptr : chunks.data();
    sendRequestReply(&reply, sizeof(reply));
    if (diagnosticLogging > 0) log().debug("AMHX::getChunkMap(): returns info of [%zd] chunks", chunks.size());
    return 0;
}
