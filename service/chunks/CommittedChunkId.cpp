// A chunk id that is a committed chunk of the catalogue before any data is
// written to it: drawn, registered on its volume and closed empty, each step
// in a transaction of its own (a failed close leaves the chunk registered).
#include <memory>

#include "Db/Tbl/archChunk.h"
#include "Db/Tbl/archChunkMapping.h"
#include "catalog/access/CatalogReads.h"
#include "frame/ArchiveManagerHX.h"
#include "frame/records/Status.h"
#include "platform/base/LocalDeployment.h"
#include "platform/db/DBResult.h"
#include "service/chunks/ChunkIdMsgs.h"
#include "service/chunks/ChunkPlacement.h"
#include "service/chunks/CloseChunkMsgs.h"

namespace {

constexpr const char* kTag = "ArMgrHX::getNextCommittedChunkId";
constexpr int kStatusInvalidArguments = 186;
constexpr uint64_t kEmptyChunkVersion = 3;
constexpr uint64_t kEmptyPieceFlags = 0x17;

// The close of the new chunk with its one empty piece; the caller's host name is borrowed.
int closeEmpty(ArchiveManagerHX& hx, long long jobId, long long chunkId, int drivePoolId, const char* hostName,
               const amhx::chunks::ChunkPlacement& p) {
    // One piece whose sizes stay 0, which is what makes the chunk empty. The array is owned here
    // and lives past the closeChunk call that reads it through a plain pointer.
    auto piece = std::make_unique<CloseChunkArchFile110Msg_t[]>(1);
    piece[0].archFileId = static_cast<uint64_t>(p.archFileId);
    piece[0].chunkNumber = p.chunkNumber;
    // The empty piece sits right where the placement says the next data would begin, so it moves
    // no offset.
    piece[0].physicalOffset = p.physicalOffset;
    piece[0].logicalOffset = p.logicalOffset;
    piece[0].flags = kEmptyPieceFlags;
    piece[0].jobId = static_cast<uint64_t>(jobId);
    // Fields not set below keep their zeros. In particular nextChunkIdMode stays 0, so this close
    // asks for no next chunk of its own.
    ZKA_CloseChunk110Req_t close;
    close.jobId = static_cast<uint64_t>(jobId);
    close.quadrelId = static_cast<uint64_t>(p.quadrelId);
    close.archCopyId = static_cast<uint64_t>(p.archCopyId);
    close.archChunkId = chunkId;
    close.volumeId = static_cast<uint64_t>(p.volumeId);
    close.version = kEmptyChunkVersion;
    close.archFileCount = 1;
    close.archFiles = piece.get();
    close.mediaAgentId = static_cast<uint64_t>(drivePoolId);
    // The record's field is not const, hence the cast. The string still belongs to the caller, and
    // the pointer is taken out again after the call.
    close.mediaAgentHostName = const_cast<char*>(hostName);
    ZKA_CloseChunkResp_t reply;
    const int rc = hx.closeChunk(&close, reply, false);
    close.mediaAgentHostName = nullptr;
    return rc;
}

}  // namespace

// Works out where data following the given chunk would go, from the chunk's row and one of its
// mapping rows. Returns DB_OK or the code of the read that failed; placement is written after both
// reads succeed, so a failure leaves the caller's values as they were.
int amhx::chunks::placementAfter(long long archChunkId, long long jobId, EvDebug& log, ChunkPlacement& placement) {
    ArchChunk chunk(nullptr);
    chunk.setIsolationType(amhx::kIsolationNoTran);
    chunk.setWhere("id = %lld AND quadrelId = %d", archChunkId, kLocalDeployment);
    // A chunk that does not exist ends here too, since having no row is also not DB_OK.
    if (int rc = getOneRow(chunk, false, -1, 0); rc != zk::db::DB_OK) {
        log.DebugJob(kTag, jobId, "Error retrieving archChunk for archChunkd [%lld] quadrelId [%d]: %s", archChunkId,
                     kLocalDeployment, chunk.getErrorStr(rc));
        return rc;
    }
    ArchChunkMapping mapping(nullptr);
    mapping.setIsolationType(amhx::kIsolationNoTran);
    // Together with the ascending order this picks the piece with the lowest physical offset when
    // the chunk holds several.
    mapping.setTop(1);
    mapping.setWhere("archChunkId = %lld AND quadrelId = %d", archChunkId, kLocalDeployment);
    mapping.setOrderBy("physicalOffset ASC");
    if (int rc = getOneRow(mapping, false, -1, 0); rc != zk::db::DB_OK) {
        log.DebugJob(kTag, jobId, "Error retrieving archChunk mapping for archChunkd [%lld] quadrelId [%d]: %s",
                     archChunkId, kLocalDeployment, mapping.getErrorStr(rc));
        return rc;
    }
    const ArchChunkMapping_t& piece = *mapping.getDataPtr();
    // The new piece starts where the old one ends: offset 4096 and size 1024 give 5120, and chunk
    // number 5 gives 6. The volume comes from the chunk row, the rest from the mapping. Values are
    // placed by position, and the chunk number is widened before the addition so that it cannot
    // overflow an int.
    placement = {piece.archFileId,
                 piece.quadrelId,
                 piece.archCopyId,
                 chunk.getDataPtr()->volumeId,
                 piece.physicalOffset + piece.physicalSize,
                 piece.logicalOffset + piece.logicalSize,
                 static_cast<long long>(piece.chunkNumber) + 1};
    return zk::db::DB_OK;
}

// Returns the id of a chunk that is registered and closed, or 0 with the error code set. The place
// is either derived from archChunkId or, when that is 0, taken from the caller's ids.
long long ArchiveManagerHX::getNextCommittedChunkId(long long jobId, long long archChunkId, int drivePoolId,
                                                    const char* mediaAgentHostName, int archFileId, int quadrelId,
                                                    int volumeId, int archCopyId) {
    // Without a chunk to follow, archive file, deployment and volume must all be given; archCopyId
    // is not tested.
    if (archChunkId == 0 && (archFileId == 0 || quadrelId == 0 || volumeId == 0)) {
        setErrorCode(kStatusInvalidArguments);
        log().Debug(kTag,
                    "Failed to get next chunk ID. Invalid arguments archChunkId [%lld], archFileId [%d], quadrelId "
                    "[%d], volumeId [%d]",
                    archChunkId, archFileId, quadrelId, volumeId);
        return 0;
    }
    // Starts from the caller's ids. For a positive archChunkId placementAfter overwrites all of
    // them, so the ids passed along with it do not count.
    amhx::chunks::ChunkPlacement placement{archFileId, quadrelId, archCopyId, volumeId};
    // Done before an id is drawn, so a chunk that cannot be followed uses up no id.
    if (archChunkId > 0 && amhx::chunks::placementAfter(archChunkId, jobId, log(), placement) != zk::db::DB_OK) {
        setErrorCode(amhx::kStatusFailed);
        return 0;
    }
    // A counter that gives a value below 1 has given no id, whatever the value.
    const long long chunkId = getNextChunkID();
    // Two log texts, because the new chunk is described by the chunk it follows or, without one,
    // by the ids given.
    if (chunkId <= 0) {
        setErrorCode(amhx::kStatusFailed);
        if (archChunkId > 0)
            log().DebugJob(kTag, jobId, ":%s:%d: Failed to generate nextArchChunkID, chunk [%lld].", __FILE__,
                           __LINE__, archChunkId);
        else
            log().DebugJob(kTag, jobId,
                           ":%s:%d: Failed to generate nextArchChunkID archFileId [%d], quadrelId [%d], volumeId [%d]",
                           __FILE__, __LINE__, placement.archFileId, placement.quadrelId, placement.volumeId);
        return 0;
    }
    // The registration names the placement's deployment: the close finds the chunk under it.
    ZKA_SetVolumeIdForChunk80Req_t registration;
    registration.archChunkId = chunkId;
    registration.archFileId = static_cast<uint64_t>(placement.archFileId);
    registration.quadrelId = static_cast<uint64_t>(placement.quadrelId);
    registration.archCopyId = static_cast<uint64_t>(placement.archCopyId);
    registration.volumeId = static_cast<uint64_t>(placement.volumeId);
    ZKA_SetVolumeIdForChunk80Resp_t registered;
    // A failed step's status becomes the error code.
    const auto failed = [&](const char* step, int line, int rc) {
        setErrorCode(rc);
        log().DebugJob(kTag, jobId,
                       ":%s:%d: Failed to %s for chunk [%lld], archFileId [%d], CopyId [%d], VolumeId [%d]. due to "
                       "error %d",
                       __FILE__, line, step, chunkId, placement.archFileId, placement.archCopyId, placement.volumeId, rc);
        // The long long literal gives the lambda the return type of the method, so its result can
        // be returned directly.
        return 0LL;
    };
    // The registration has to be committed first, as the close works on the chunk row it adds. The
    // in-process form is used, whose result is the status itself and not that of a send.
    if (int rc = setVolumeIdForChunk(&registration, registered); rc != 0)
        return failed("set volume information", __LINE__, rc);
    // A failure here gives the caller 0 although the id is drawn and its registration committed;
    // calling again draws another id.
    if (int rc = closeEmpty(*this, jobId, chunkId, drivePoolId, mediaAgentHostName, placement); rc != 0)
        return failed("mark chunk committed", __LINE__, rc);
    return chunkId;
}
