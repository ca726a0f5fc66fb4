// The archive-file copy, volume and unique file id requests of media agents.
#include "Db/Tbl/archChunk.h"
#include "Db/Tbl/archChunkMapping.h"
#include "Db/Tbl/archFileCopy.h"
#include "catalog/access/CatalogReads.h"
#include "frame/ArchiveManagerHX.h"
#include "frame/records/InProcessArgs.h"
#include "frame/records/Status.h"
#include "platform/db/DBResult.h"
#include "service/common/CommonMsgs.h"
#include "service/common/NBCounterDraw.h"

using amhx::idValue;
using amhx::kIsolationNoTran;
using zk::db::DB_NO_DATA;
using zk::db::DB_OK;

namespace {
// Answers three requests: whether a copy of an archive file exists, whether a volume still holds
// archive-file pieces, and the next unique file id. The first two also serve callers in the same
// process: they fill the optional ret structure, and inProcess() then decides whether to return
// the outcome directly or to send a reply. Their return values therefore mean different things on
// the two paths.
constexpr const char* kFileIdCounter = "FileID_Counter";
}  // namespace

// In process the result is 0 for both a found and a missing copy, so the caller must look at ret
// to tell them apart; otherwise it is the database code. For a peer it is 1 once the reply is
// sent.
int ArchiveManagerHX::checkAfileCopyExists(CheckAfileCopyExistsArgs_t* args, CheckAfileCopyExistsRet_t* ret) {
    if (ret) *ret = CheckAfileCopyExistsRet_t{};
    ZKA_CheckAfileCopyExistsResp_t reply;
    ArchFileCopy copy(nullptr);
    copy.setIsolationType(kIsolationNoTran);
    copy.setWhere("archFileId = %lld and quadrelId = %lld and archCopyId = %lld", idValue(args->archFileId),
                  idValue(args->quadrelId), idValue(args->archCopyId));
    int rc = getOneRow(copy, false, -1, 0);
    if (rc == DB_OK) {
        reply.exists = 1;
        // Keeps the lowest bit alone: flags 5 gives 1, flags 4 gives 0.
        reply.flagBit1 = copy.getDataPtr()->flags & 1;
        if (ret) *ret = {1, copy.getDataPtr()->isValid};
    } else if (rc != DB_NO_DATA) {
        reply.dbResult = rc;
        log().Debug(
            "ArMgrHX::checkAfileCopyExists",
            "Error getting row for afile [%lu] AGC [%lu] QuadrelId [%lu] in ArMgrHX::checkAfileCopyExists(): %s",
            static_cast<unsigned long>(args->archFileId), static_cast<unsigned long>(args->archCopyId),
            static_cast<unsigned long>(args->quadrelId), copy.getErrorStr(rc));
    }
    // A missing row is a valid answer to this question, not an error.
    int result = rc == DB_NO_DATA ? DB_OK : rc;
    if (inProcess()) return result;
    if (sendRequestReply(&reply, sizeof(reply)) != 1) {
        log().Debug("ArMgrHX::checkAfileCopyExists", "Error sending response in ArMgrHX::checkAfileCopyExists()");
        return amhx::kStatusReplyNotSent;
    }
    return 1;
}

namespace {
// The number of archive-file pieces in the volume's chunks: 0, or the failing result.
int countVolumeMappings(ArchiveManagerHX& hx, uint64_t volumeId, long long& total) {
    total = 0;
    ArchChunk chunks(nullptr);
    chunks.setIsolationType(kIsolationNoTran);
    chunks.setWhere("volumeId = %lld", idValue(volumeId));
    int state = 0;
    int rc;
    // Walks the volume's chunks with one cursor, whose position is kept in state between calls,
    // and counts the pieces of each chunk with a separate query. Chunks with 2, 0 and 3 pieces
    // give a total of 5.
    while ((rc = getNextRow(chunks, &state, -1, 0)) == DB_OK) {
        ArchChunkMapping mappings(nullptr);
        mappings.setIsolationType(kIsolationNoTran);
        // A chunk is identified by its id and quadrelId together, so both are matched.
        mappings.setWhere("archChunkId = %lld and chunkQuadrelId = %d", chunks.getDataPtr()->id,
                          chunks.getDataPtr()->quadrelId);
        int status = DB_OK;
        int count = mappings.getRowsInTable(&status, false);
        if (status != DB_OK) {
            hx.log().Debug("ArMgrHX::checkVolumeForAfiles", "Error retrieving number of chunks: [%s]",
                           mappings.getErrorStr(status));
            // The walk is left midway here, with the cursor still open.
            chunks.closeCursor();
            return status;
        }
        total += count;
    }
    // Running out of rows is the normal end of the walk; any other code means the total is
    // incomplete.
    if (rc == DB_NO_DATA) return DB_OK;
    hx.log().Debug("ArMgrHX::checkVolumeForAfiles", "Error retrieving number of chunks: [%s]", chunks.getErrorStr(rc));
    return rc;
}
}  // namespace

int ArchiveManagerHX::checkVolumeForAfiles(CheckVolumeForAfilesArgsHX_t* args, CheckVolumeForAfilesRetHX_t* ret) {
    // Starts out as in use, and only a complete count of zero changes that. A failed count thus
    // never reports a volume as free.
    ZKA_CheckVolumeForAfilesResp_t reply{2, 1};
    if (ret) ret->inUse = 1;
    long long total = 0;
    int rc = countVolumeMappings(*this, args->volumeId, total);
    if (rc == DB_OK && total == 0) {
        reply = {0, 0};
        if (ret) ret->inUse = 0;
    }
    // In process a failed count can be told from a volume in use by this return value; inUse is 1
    // in both cases.
    if (inProcess()) return rc == DB_OK ? 0 : amhx::kStatusFailed;
    if (sendRequestReply(&reply, sizeof(reply)) != 1) {
        log().Debug("ArMgrHX::checkVolumeForAfiles", "Error sending response: [%d]", rc);
        return amhx::kStatusReplyNotSent;
    }
    return 0;
}

int ArchiveManagerHX::getUniqueFileIDForRapidex() {
    int error = DB_OK;
    std::string errorText;
    long long fileId = amhx::common::nbCounterNextCount(&error, kFileIdCounter, &errorText);
    ZKA_GetUniqueFileIDResp_t reply{0, fileId};
    // Only a positive number counts as an id; otherwise the peer gets the failed status and -1.
    if (fileId <= 0) {
        log().Debug("ArMgrHX::getUniqueFileIdForRapidex", "Error retrieving unique file ID: [%s]", errorText.c_str());
        reply = {amhx::kStatusFailed, -1};
    }
    return sendRequestReply(&reply, sizeof(reply));
}
