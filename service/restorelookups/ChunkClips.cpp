// The clip text of every chunk that holds part of an archive file on a copy,
// in ascending chunk id.
#include <cstdlib>
#include <cstring>
#include <vector>

#include "Db/Cursor/archGetChunkClipByArchFile.h"
#include "catalog/access/CatalogReads.h"
#include "frame/ArchiveManagerHX.h"
#include "frame/records/Status.h"
#include "platform/db/DBResult.h"
#include "service/restorelookups/ChunkClipMsgs.h"

namespace {

// The chunk rows of the archive file copy: 0 (also for ids that name no
// row), or the database's result.
int readClips(ArchiveManagerHX& hx, const ZKA_GetAfileCClipReq_t& req, std::vector<ArchGetChunkClipByArchFile_t>& rows) {
    const auto ids = amhx::columns32(req.archFileId, req.quadrelId, req.archCopyId);
    if (!ids) return zk::db::DB_OK;
    ArchGetChunkClipByArchFile chunks(nullptr);
    chunks.setIsolationType(amhx::kIsolationNoTran);
    chunks.setValues((*ids)[0], (*ids)[1], (*ids)[2]);
    int state = 0;
    int rc;
    while ((rc = getNextRow(chunks, &state, -1, 0)) == zk::db::DB_OK) rows.push_back(*chunks.getDataPtr());
    if (rc == zk::db::DB_NO_DATA) return zk::db::DB_OK;
    hx.log().debug("getAfileCClip(): Error retrieving cclip for archFileId [%lu] quadrelId [%lu] copy [%lu]: %s",
                   static_cast<unsigned long>(req.archFileId), static_cast<unsigned long>(req.quadrelId),
                   static_cast<unsigned long>(req.archCopyId), chunks.getErrorStr(rc));
    return rc;
}

void freeEntries(ChunkClipMsg_t* entries, size_t count) {
    for (size_t i = 0; i < count; ++i) std::free(entries[i].clip);
    std::free(entries);
}

// The entries of the rows, or null when memory runs out (nothing then left allocated).
ChunkClipMsg_t* makeEntries(const std::vector<ArchGetChunkClipByArchFile_t>& rows) {
    auto* entries = static_cast<ChunkClipMsg_t*>(std::calloc(rows.size(), sizeof(ChunkClipMsg_t)));
    if (!entries) return nullptr;
    for (size_t i = 0; i < rows.size(); ++i) {
        entries[i].chunkId = rows[i].chunkId;
        entries[i].volumeId = rows[i].volumeId;
        entries[i].clip = strdup(rows[i].cclip);
        if (!entries[i].clip) {
            freeEntries(entries, i);
            return nullptr;
        }
    }
    return entries;
}

}  // namespace

int ArchiveManagerHX::getAfileCClip(ZKA_GetAfileCClipReq_t* req) {
    ZKA_GetAfileCClipResp_t reply;
    std::vector<ArchGetChunkClipByArchFile_t> rows;
    if (readClips(*this, *req, rows) != zk::db::DB_OK) {
        reply.status = amhx::kStatusFailed;
        return sendRequestReply(&reply, sizeof(reply));
    }
    if (!rows.empty()) {
        reply.entries = makeEntries(rows);
        if (!reply.entries) {
            log().debug(":%s:%d: Out of memory", __FILE__, __LINE__);
            reply.status = amhx::kStatusOutOfMemory;
            return sendRequestReply(&reply, sizeof(reply));
        }
        reply.count = static_cast<uint32_t>(rows.size());
    }
    const int sent = sendRequestReply(&reply, sizeof(reply));
    freeEntries(reply.entries, reply.count);
    return sent;
}
