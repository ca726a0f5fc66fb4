// The request codes that media agents send while they restore: chunk look-ups,
// archive file searches, data-server archive file information, index file
// replacement and unmaterialised snapshots.
#include "frame/ArchiveManagerHX.h"
#include "frame/dispatch/ArgumentFillers.h"
#include "frame/dispatch/MessageBinding.h"
#include "frame/records/Status.h"
#include "service/afilequeries/AfileByTimeMsgs.h"
#include "service/restorelookups/AfileSearchMsgs.h"
#include "service/restorelookups/ArchFileInfoDSMsgs.h"
#include "service/restorelookups/ChunkClipMsgs.h"
#include "service/restorelookups/ChunkHardwareKey.h"
#include "service/restorelookups/ChunkHardwareKeyMsgs.h"
#include "service/restorelookups/ChunkLookup.h"
#include "service/restorelookups/IndexHistoryMsgs.h"
#include "service/restorelookups/SnapTimestampMsgs.h"

namespace {

// A chunk reply too points at an empty key text, never at none.
template <class Resp>
void replyChunkBadRequest(ArchiveManagerHX& hx, const MessageRow& row) {
    // The reply has to be a ChunkReply and not a bare Resp: its constructor points record.encKey
    // at the zeroed key buffer inside the same object, which is what gives the asker an empty
    // text. That buffer goes with this local, so the send has to happen before the function
    // returns.
    amhx::restorelookups::ChunkReply<Resp> reply;
    // No look-up has run, so the status is the one field set here; fill, allocateEntries and the
    // key re-wrap are left out and the key text stays empty.
    reply.record.status = amhx::kStatusBadParameter;
    // The reply code comes from the request's table row, whereas ChunkReply::send goes through
    // sendRequestReply, which is given no code. The size is that of the record alone;
    // sizeof(reply) would count the private key buffer and the vector of pieces as part of the
    // message.
    hx.sendReply(row.replyCode, &reply.record, sizeof(reply.record));
}

// getChunk and getNextChunk are each bound for a 70 and a 100 request, so the name alone stands
// for several members. A cast to this type picks the one that takes Req*:
// ChunkLookup<ZKA_GetChunkReq100_t> selects the getChunk of code 0x20000445, not the one of
// 0x20000368.
template <class Req>
using ChunkLookup = int (ArchiveManagerHX::*)(Req*);

using ArchFileInfoDS = int (ArchiveManagerHX::*)(ZKA_GetAfileInfoDS70Req_t*);

// Status 34, its texts empty rather than null.
void replyBadArchFileInfoDS(ArchiveManagerHX& hx, const MessageRow& row) {
    // The reply's text fields are char*, to which a string literal does not convert, hence a
    // writable array. It is stack memory: it lasts through the send below, and this reply must not
    // be handed to freeArchFileInfoDSTexts, which releases the texts it finds.
    char empty[] = "";
    ZKA_GetAfileInfoDS70Resp_t reply;
    // These five are all the pointers in the reply, and they share the one terminating zero byte.
    // A text field added to ZKA_GetAfileInfoDS70Resp_t has to join this chain, or a refused
    // request would send it as null.
    reply.name = reply.objName1 = reply.encKey = reply.rsaPriKey = reply.reserved = empty;
    // The ids, flags and key length keep their zero defaults, so the status is what marks this
    // reply as a refusal.
    reply.status = amhx::kStatusBadParameter;
    hx.sendReply(row.replyCode, &reply, sizeof reply);
}

using SnapTimeStamp = int (ArchiveManagerHX::*)(ZKA_GetSnapTimeStampReq_t*);

// Constructing this object during static initialisation hands the table over; nothing here uses
// its name and the file exports no symbol, so the build must still link the object file in. A row
// ties a code to its request size, its handler call and its answer to a bad request. Replies whose
// texts must not be null have their own badRequest function; the others give replyBadParameter the
// reply type and its status member. Codes 0x0D00004A and 0x0D000051 share listAfileInfo: their
// fillers turn 4 or 6 request fields into the same argument type. A new row needs a code not yet
// listed.
const MessageBindingRegistrar bindings{
    {.code = 0x0D0000D4,
     .requestSize = sizeof(ZKA_ReplaceIndexFileReq_t),
     .call = &callWithRequest<ZKA_ReplaceIndexFileReq_t, &ArchiveManagerHX::replaceIndexFile>,
     .badRequest = &replyBadParameter<ZKA_ReplaceIndexFileResp_t, &ZKA_ReplaceIndexFileResp_t::status>},
    {.code = 0x0D000185,
     .requestSize = sizeof(ZKA_GetUnMaterializedSnapsReq_t),
     .call = &callWithRequest<ZKA_GetUnMaterializedSnapsReq_t, &ArchiveManagerHX::getUnMaterializedSnaps>,
     .badRequest = &replyBadParameter<ZKA_GetUnMaterializedSnapsResp_t, &ZKA_GetUnMaterializedSnapsResp_t::status>},
    {.code = 0x0D000089,
     .requestSize = sizeof(ZKA_GetAfileCClipReq_t),
     .call = &callWithRequest<ZKA_GetAfileCClipReq_t, &ArchiveManagerHX::getAfileCClip>,
     .badRequest = &replyBadParameter<ZKA_GetAfileCClipResp_t, &ZKA_GetAfileCClipResp_t::status>},
    {.code = 0x0D000112,
     .requestSize = sizeof(ZKA_GetChunkHWEncryptionKeysReq_t),
     .call = &callWithRequest<ZKA_GetChunkHWEncryptionKeysReq_t, &ArchiveManagerHX::getChunkHwEncryptionKey>,
     .badRequest = &amhx::restorelookups::replyUnreadableChunkKeyRequest},
    {.code = 0x0D000125,
     .requestSize = sizeof(ZKA_GetSnapTimeStampReq_t),
     .call = &callWithRequest<ZKA_GetSnapTimeStampReq_t,
                              static_cast<SnapTimeStamp>(&ArchiveManagerHX::getSnapTimeStampByJobId)>,
     .badRequest = &replyBadParameter<ZKA_GetSnapTimeStampResp_t, &ZKA_GetSnapTimeStampResp_t::status>},
    {.code = 0x20000368,
     .requestSize = sizeof(ZKA_GetChunkReq70_t),
     .call = &callWithRequest<ZKA_GetChunkReq70_t,
                              static_cast<ChunkLookup<ZKA_GetChunkReq70_t>>(&ArchiveManagerHX::getChunk)>,
     .badRequest = &replyChunkBadRequest<ZKA_GetChunkResp70_t>},
    {.code = 0x2000036A,
     .requestSize = sizeof(ZKA_GetNextChunkReq70_t),
     .call = &callWithRequest<ZKA_GetNextChunkReq70_t,
                              static_cast<ChunkLookup<ZKA_GetNextChunkReq70_t>>(&ArchiveManagerHX::getNextChunk)>,
     .badRequest = &replyChunkBadRequest<ZKA_GetChunkResp70_t>},
    {.code = 0x20000445,
     .requestSize = sizeof(ZKA_GetChunkReq100_t),
     .call = &callWithRequest<ZKA_GetChunkReq100_t,
                              static_cast<ChunkLookup<ZKA_GetChunkReq100_t>>(&ArchiveManagerHX::getChunk)>,
     .badRequest = &replyChunkBadRequest<ZKA_GetChunkResp100_t>},
    {.code = 0x20000454,
     .requestSize = sizeof(ZKA_GetNextChunkReq100_t),
     .call = &callWithRequest<ZKA_GetNextChunkReq100_t,
                              static_cast<ChunkLookup<ZKA_GetNextChunkReq100_t>>(&ArchiveManagerHX::getNextChunk)>,
     .badRequest = &replyChunkBadRequest<ZKA_GetChunkResp100_t>},
    // ---- Archive file searches by time, cycle and name ----
    {.code = 0x0D000031,
     .requestSize = sizeof(ZKA_GetOldestAfileReq_t),
     .call = &callWithRequest<ZKA_GetOldestAfileReq_t, &ArchiveManagerHX::getOldestArchFile>,
     .badRequest = &replyBadParameter<ZKA_GetOldestAfileResp_t, &ZKA_GetOldestAfileResp_t::status>},
    {.code = 0x0D00004A,
     .requestSize = RequestFields::bytesFor(4),
     .call = &callWithArguments<ListAfileInfoArgsHX_t, ListAfileInfoRetHX_t, &fillListAfileInfo,
                                &ArchiveManagerHX::listAfileInfo>,
     .badRequest = &replyBadParameter<ZKA_ListAfileInfoResp_t, &ZKA_ListAfileInfoResp_t::status>},
    {.code = 0x0D000051,
     .requestSize = RequestFields::bytesFor(6),
     .call = &callWithArguments<ListAfileInfoArgsHX_t, ListAfileInfoRetHX_t, &fillListAfileInfoByName,
                                &ArchiveManagerHX::listAfileInfo>,
     .badRequest = &replyBadParameter<ZKA_ListAfileInfoResp_t, &ZKA_ListAfileInfoResp_t::status>},
    {.code = 0x0D000078,
     .requestSize = RequestFields::bytesFor(6),
     .call = &callWithArguments<GetAfileByTimeArgsHX_t, GetAfileByTimeRetHX_t, &fillGetAfileByTimeCycle,
                                &ArchiveManagerHX::getArchFileByTimeCycle>,
     .badRequest = &replyBadParameter<ZKA_GetAfileIdByTimeCycleResp_t, &ZKA_GetAfileIdByTimeCycleResp_t::status>},
    {.code = 0x0D0000BE,
     .requestSize = sizeof(ZKA_GetAfileIdByTimeDSReq_t),
     .call = &callWithRequest<ZKA_GetAfileIdByTimeDSReq_t, &ArchiveManagerHX::getArchFileByTime>,
     .badRequest = &replyBadParameter<ZKA_GetAfileIdByTimeDSResp_t, &ZKA_GetAfileIdByTimeDSResp_t::status>},
    {.code = 0x0D0000E0,
     .requestSize = sizeof(ZKA_GetLastAfileForEachCycleReq_t),
     .call = &callWithRequest<ZKA_GetLastAfileForEachCycleReq_t, &ArchiveManagerHX::getLastAfileForEachCycle>,
     .badRequest = &replyBadParameter<ZKA_GetLastAfileForEachCycleResp_t, &ZKA_GetLastAfileForEachCycleResp_t::status>},
    {.code = 0x0D000101,
     .requestSize = sizeof(ZKA_GetAfileListReq_t),
     .call = &callWithRequest<ZKA_GetAfileListReq_t, &ArchiveManagerHX::getAfileList>,
     .badRequest = &replyBadParameter<ZKA_GetAfileListResp_t, &ZKA_GetAfileListResp_t::status>},
    {.code = 0x0D00010A,
     .requestSize = sizeof(ZKA_DataToIndexTimeStampReq_t),
     .call = &callWithRequest<ZKA_DataToIndexTimeStampReq_t, &ArchiveManagerHX::dataToIndexTimeStamp>,
     .badRequest = &replyBadParameter<ZKA_DataToIndexTimeStampResp_t, &ZKA_DataToIndexTimeStampResp_t::status>},
    {.code = 0x0D00010C,
     .requestSize = sizeof(ZKA_WasEraseMigratedDataDoneReq_t),
     .call = &callWithRequest<ZKA_WasEraseMigratedDataDoneReq_t, &ArchiveManagerHX::wasEraseMigratedDataDone>,
     .badRequest = &replyBadParameter<ZKA_WasEraseMigratedDataDoneResp_t, &ZKA_WasEraseMigratedDataDoneResp_t::status>},
    // The request of the every-subclient list carries nothing that is read.
    {.code = 0x0D000182,
     .call = &callWithRequest<ZKA_GetOldestAfileAppIdListReq_t, &ArchiveManagerHX::getOldestAfileAppIdList>,
     .badRequest = &replyBadParameter<ZKA_GetOldestAfileAppIdListResp_t, &ZKA_GetOldestAfileAppIdListResp_t::status>},
    {.code = 0x0D0001A6,
     .requestSize = sizeof(ZKA_GetAfileList110Req_t),
     .call = &callWithRequest<ZKA_GetAfileList110Req_t, &ArchiveManagerHX::getAfileList>,
     .badRequest = &replyBadParameter<ZKA_GetAfileListResp_t, &ZKA_GetAfileListResp_t::status>},
    {.code = 0x0D000106,
     .requestSize = sizeof(ZKA_GetAfileInfoDS70Req_t),
     .call =
         &callWithRequest<ZKA_GetAfileInfoDS70Req_t, static_cast<ArchFileInfoDS>(&ArchiveManagerHX::getArchFileInfoDS)>,
     .badRequest = &replyBadArchFileInfoDS},
};

}  // namespace
