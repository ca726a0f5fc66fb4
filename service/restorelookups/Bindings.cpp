// The request codes that media agents send while they restore: chunk look-ups,
// archive file searches, data-server archive file information, index file
// replacement and unmaterialised snapshots.
#include "frame/dispatch/ArgumentFillers.h"
#include "frame/dispatch/MessageBinding.h"
#include "service/restorelookups/IndexHistoryMsgs.h"
#include "service/restorelookups/ChunkClipMsgs.h"
#include "service/restorelookups/ChunkHardwareKey.h"
#include "service/restorelookups/ChunkHardwareKeyMsgs.h"
#include "service/restorelookups/SnapTimestampMsgs.h"

namespace {

using SnapTimeStamp = int (ArchiveManagerHX::*)(ZKA_GetSnapTimeStampReq_t*);

const MessageBindingRegistrar bindings{
    {.code = 0x0D0000D4,
     .replyCode = 0x0D0000D5,
     .requestSize = sizeof(ZKA_ReplaceIndexFileReq_t),
     .call = &callWithRequest<ZKA_ReplaceIndexFileReq_t, &ArchiveManagerHX::replaceIndexFile>,
     .badRequest = &replyBadParameter<ZKA_ReplaceIndexFileResp_t, &ZKA_ReplaceIndexFileResp_t::status>},
    {.code = 0x0D000185,
     .replyCode = 0x0D000186,
     .requestSize = sizeof(ZKA_GetUnMaterializedSnapsReq_t),
     .call = &callWithRequest<ZKA_GetUnMaterializedSnapsReq_t, &ArchiveManagerHX::getUnMaterializedSnaps>,
     .badRequest = &replyBadParameter<ZKA_GetUnMaterializedSnapsResp_t, &ZKA_GetUnMaterializedSnapsResp_t::status>},
    {.code = 0x0D000089,
     .replyCode = 0x0D00008A,
     .requestSize = sizeof(ZKA_GetAfileCClipReq_t),
     .call = &callWithRequest<ZKA_GetAfileCClipReq_t, &ArchiveManagerHX::getAfileCClip>,
     .badRequest = &replyBadParameter<ZKA_GetAfileCClipResp_t, &ZKA_GetAfileCClipResp_t::status>},
    {.code = 0x0D000112,
     .replyCode = 0x0D000113,
     .requestSize = sizeof(ZKA_GetChunkHWEncryptionKeysReq_t),
     .call = &callWithRequest<ZKA_GetChunkHWEncryptionKeysReq_t, &ArchiveManagerHX::getChunkHwEncryptionKey>,
     .badRequest = &replyUnreadableChunkKeyRequest},
    {.code = 0x0D000125,
     .replyCode = 0x0D000126,
     .requestSize = sizeof(ZKA_GetSnapTimeStampReq_t),
     .call = &callWithRequest<ZKA_GetSnapTimeStampReq_t,
                              static_cast<SnapTimeStamp>(&ArchiveManagerHX::getSnapTimeStampByJobId)>,
     .badRequest = &replyBadParameter<ZKA_GetSnapTimeStampResp_t, &ZKA_GetSnapTimeStampResp_t::status>},
#include "frame/records/Status.h"
#include "service/restorelookups/ChunkLookup.h"

namespace {

// A chunk reply too points at an empty key text, never at none.
template <class Resp>
void replyChunkBadRequest(ArchiveManagerHX& hx, const MessageRow& row) {
    restorelookups::ChunkReply<Resp> reply;
    reply.record.status = amhx::kStatusBadParameter;
    hx.sendReply(row.replyCode, &reply.record, sizeof(reply.record));
}

template <class Req>
using ChunkLookup = int (ArchiveManagerHX::*)(Req*);

const MessageBindingRegistrar bindings{
    {.code = 0x20000368,
     .replyCode = 0x20000369,
     .requestSize = sizeof(ZKA_GetChunkReq70_t),
     .call = &callWithRequest<ZKA_GetChunkReq70_t,
                              static_cast<ChunkLookup<ZKA_GetChunkReq70_t>>(&ArchiveManagerHX::getChunk)>,
     .badRequest = &replyChunkBadRequest<ZKA_GetChunkResp70_t>},
    {.code = 0x2000036A,
     .replyCode = 0x20000369,
     .requestSize = sizeof(ZKA_GetNextChunkReq70_t),
     .call = &callWithRequest<ZKA_GetNextChunkReq70_t,
                              static_cast<ChunkLookup<ZKA_GetNextChunkReq70_t>>(&ArchiveManagerHX::getNextChunk)>,
     .badRequest = &replyChunkBadRequest<ZKA_GetChunkResp70_t>},
    {.code = 0x20000445,
     .replyCode = 0x20000453,
     .requestSize = sizeof(ZKA_GetChunkReq100_t),
     .call = &callWithRequest<ZKA_GetChunkReq100_t,
                              static_cast<ChunkLookup<ZKA_GetChunkReq100_t>>(&ArchiveManagerHX::getChunk)>,
     .badRequest = &replyChunkBadRequest<ZKA_GetChunkResp100_t>},
    {.code = 0x20000454,
     .replyCode = 0x20000453,
     .requestSize = sizeof(ZKA_GetNextChunkReq100_t),
     .call = &callWithRequest<ZKA_GetNextChunkReq100_t,
                              static_cast<ChunkLookup<ZKA_GetNextChunkReq100_t>>(&ArchiveManagerHX::getNextChunk)>,
     .badRequest = &replyChunkBadRequest<ZKA_GetChunkResp100_t>},
};

}  // namespace
