// The hardware encryption key of one chunk for the media agent that restores
// it. A chunk marked as sharing its medium's key takes the key of the medium
// of its volume instead of its own; the catalogue is not changed.
#include <cstring>

#include "Db/Tbl/archChunk.h"
#include "catalog/access/CatalogReads.h"
#include "frame/ArchiveManagerHX.h"
#include "frame/dispatch/MessageRow.h"
#include "frame/records/Status.h"
#include "platform/db/DBResult.h"
#include "platform/mm/MMDebug.h"
#include "platform/mm/MMMedia.h"
#include "platform/mm/MMMediaDB.h"
#include "service/restorelookups/ChunkHardwareKey.h"
#include "service/restorelookups/ChunkHardwareKeyMsgs.h"
#include "service/restorelookups/ChunkKeyForCaller.h"

namespace {

constexpr const char* kTag = "AMHX::getChunkHwEncryptionKey";
// Bit 20 of the chunk's flags, tested with & beside other bits: flags of 0x100001 have it, flags
// of 0x1 do not.
constexpr int kSharesMediaKey = 0x100000;

// Keeps the key text and the record that points at it together until the send. The text starts
// zeroed, so a findKey that fails before the key is wrapped still leaves an empty string to send.
struct KeyReply {
    char key[ZKA_GetChunkHWEncryptionKeysResp_t::kKeySize] = {};
    ZKA_GetChunkHWEncryptionKeysResp_t record;

    KeyReply() { record.key = key; }
    // A copy's record.key would still point into the source object's buffer, and dangle once that
    // object is gone.
    KeyReply(const KeyReply&) = delete;
    KeyReply& operator=(const KeyReply&) = delete;
};

// The medium's key in place of the chunk's own: 0, or 2 when the media
// manager cannot describe the volume.
int takeMediaKey(ArchiveManagerHX& hx, const ZKA_GetChunkHWEncryptionKeysReq_t& req, ArchChunk_t& chunk) {
    MMDebug debug;
    MMMediaDB mediaDB(debug);
    MMMedia_t media;
    if (mediaDB.getInfoByVolId(chunk.volumeId, media, nullptr) != 0) {
        hx.log().DebugJob(kTag, static_cast<long long>(req.jobId),
                          "Failed to get Media Info for VolumeId [%d], archChunkId [%lld] quadrelId [%lu]. MM error "
                          "[%d]",
                          chunk.volumeId, static_cast<long long>(req.archChunkId),
                          static_cast<unsigned long>(req.quadrelId), mediaDB.getErrorCode());
        return amhx::kStatusFailed;
    }
    // Both keys are fixed arrays and are copied whole. Were their sizes to differ, the copy would
    // read past the medium's key or drop its end, so the build stops instead.
    static_assert(sizeof(chunk.hwEncKey) == sizeof(media.hwEncKey));
    std::memcpy(chunk.hwEncKey, media.hwEncKey, sizeof(chunk.hwEncKey));
    if (ArchiveManagerHX::diagnosticLogging > 0)
        hx.log().DebugJob(kTag, static_cast<long long>(req.jobId),
                          "Got shared HwEncKey based on media [%d] for archChunkd [%lld] quadrelId [%lu]",
                          media.mediaId, static_cast<long long>(req.archChunkId),
                          static_cast<unsigned long>(req.quadrelId));
    return amhx::kStatusSuccess;
}

// The reply's status: 0 with the key in reply, or the failure.
uint64_t findKey(ArchiveManagerHX& hx, const ZKA_GetChunkHWEncryptionKeysReq_t& req, KeyReply& reply) {
    const long long jobId = static_cast<long long>(req.jobId);
    ArchChunk chunk(nullptr);
    chunk.setIsolationType(amhx::kIsolationNoTran);
    chunk.setWhere("id = %lld AND quadrelId = %lld", static_cast<long long>(req.archChunkId),
                   amhx::idValue(req.quadrelId));
    if (const int rc = getOneRow(chunk, false, -1, 0); rc != zk::db::DB_OK) {
        hx.log().DebugJob(kTag, jobId, "Error retrieving archChunk for archChunkd [%lld] quadrelId [%lu]: %s",
                          static_cast<long long>(req.archChunkId), static_cast<unsigned long>(req.quadrelId),
                          chunk.getErrorStr(rc));
        // The database's own result becomes the status, widened with its sign: a result of -5 goes
        // out as 0xFFFFFFFFFFFFFFFB, which reads as -5 again in a signed 64-bit field.
        return static_cast<uint64_t>(static_cast<int64_t>(rc));
    }
    // A reference into the cursor's own row, so the key that takeMediaKey writes is the one
    // wrapped below; chunk has to stay alive until then.
    ArchChunk_t& row = *chunk.getDataPtr();
    // Has to run before the re-wrap, which reads row.hwEncKey. A marked chunk with a volumeId of 0
    // or less has no volume to look up and goes on with its own key.
    if ((row.flags & kSharesMediaKey) != 0 && row.volumeId > 0)
        if (const int status = takeMediaKey(hx, req, row); status != amhx::kStatusSuccess) return status;
    if (const int status = amhx::restorelookups::chunkKeyForCaller(hx, kTag, jobId, req.archChunkId, req.callerHost,
                                                                   row.hwEncKey, reply.key, sizeof(reply.key));
        status != amhx::kStatusSuccess)
        return static_cast<uint64_t>(status);
    if (ArchiveManagerHX::diagnosticLogging > 0)
        hx.log().DebugJob(kTag, jobId, "Got chunkHwEncKey for archChunkd [%lld] quadrelId [%lu]",
                          static_cast<long long>(req.archChunkId), static_cast<unsigned long>(req.quadrelId));
    return amhx::kStatusSuccess;
}

}  // namespace

int ArchiveManagerHX::getChunkHwEncryptionKey(ZKA_GetChunkHWEncryptionKeysReq_t* req) {
    KeyReply reply;
    // findKey writes the key text straight into reply.key and gives back just the status, so a
    // failure too is sent as an ordinary reply.
    reply.record.status = findKey(*this, *req, reply);
    return sendRequestReply(&reply.record, sizeof(reply.record));
}

void amhx::restorelookups::replyUnreadableChunkKeyRequest(ArchiveManagerHX& hx, const MessageRow& row) {
    KeyReply reply;
    reply.record.status = amhx::kStatusBadParameter;
    hx.sendReply(row.replyCode, &reply.record, sizeof(reply.record));
}
