// The chunk close requests of versions 80, 100 and 110 and the in-process
// close: each reads its own record into the close that they share.
#include "frame/ArchiveManagerHX.h"
#include "frame/records/Status.h"
#include "service/chunks/ChunkClose.h"

namespace {

using amhx::chunks::Form;
using amhx::chunks::Piece;

// The fields that the pieces of every version share.
template <class Msg>
Piece commonPiece(const Msg& m) {
    // The values are positional and must follow the order in which Piece declares its fields. The
    // -1 marks an uncompressed size the request does not give; the trailing zeros and nulls stand
    // for no sub-stores and no job token until a version's reader replaces them.
    return {m.archFileId,       m.physicalOffset,   m.logicalOffset,       m.physicalSize,
            m.logicalSize,      m.flags,            -1,                    m.isLastChunk,
            m.primaryObjects,   m.secondaryObjects, m.primaryObjSize,      m.secondaryObjSize,
            m.primaryMetaDataSize, m.secondaryMetaDataSize, m.siloVolumeCount, m.siloVolumes,
            0,                  nullptr,            0,                     nullptr};
}

// The index steps by the size of the record cast to, so a reader fits only requests whose
// archFiles holds that same record type; the void pointer keeps the compiler from noticing a
// mismatch.
Piece piece80(const void* entries, uint32_t i) {
    return commonPiece(static_cast<const CloseChunkArchFile80Msg_t*>(entries)[i]);
}

Piece piece100(const void* entries, uint32_t i) {
    const CloseChunkArchFile100Msg_t& m = static_cast<const CloseChunkArchFile100Msg_t*>(entries)[i];
    Piece p = commonPiece(m);
    p.subStoreCount = m.subStoreCount;
    p.subStores = m.subStores;
    return p;
}

Piece piece110(const void* entries, uint32_t i) {
    const CloseChunkArchFile110Msg_t& m = static_cast<const CloseChunkArchFile110Msg_t*>(entries)[i];
    Piece p = commonPiece(m);
    // Of the three readers this one alone replaces the -1, the job id and the token.
    p.unCompSize = m.unCompSize;
    p.subStoreCount = m.subStoreCount;
    p.subStores = m.subStores;
    p.jobId = m.jobId;
    p.token = m.token;
    return p;
}

// The result borrows the request's texts and its array of pieces, so r must outlive its use.
template <class Req>
amhx::chunks::Request requestOf(const Req& r, Form form, bool validate, Piece (*at)(const void*, uint32_t)) {
    // A null array counts as no pieces whatever the request claims: archFileCount 3 with null
    // archFiles gives count 0, so a loop up to count never reads through null.
    return {form,      validate,        r.jobId,        r.quadrelId,       r.archCopyId,
            r.archChunkId, r.nextChunkIdMode, r.volumeId, r.fileMarkerNo,  r.version,
            r.writeTime, r.flags,         r.hwEncKey,     r.mediaAgentId,    r.mediaAgentHostName,
            {r.archFiles, r.archFiles ? r.archFileCount : 0, at}};
}

// Sends the close's reply: the send's result, or 0x10000002 when it was not sent.
int reply(ArchiveManagerHX& hx, const amhx::chunks::Request& request) {
    // The close's own failure travels in the reply's status; the return value tells only whether
    // the reply was sent.
    ZKA_CloseChunkResp_t result = amhx::chunks::close(hx, request);
    if (hx.sendRequestReply(&result, sizeof(result)) == 1) return 1;
    hx.log().DebugJob(request.form == Form::Version110 ? "AMHX::closeChnk" : "AMHX::closeChunk",
                      static_cast<long long>(request.jobId), "Error sending close chunk confirmation to client");
    // The close has already run here, so a failed send changes the return value and not the
    // close's result.
    return amhx::kStatusReplyNotSent;
}

}  // namespace

int ArchiveManagerHX::closeChunk(ZKA_CloseChunk80Req_t* req) {
    return reply(*this, requestOf(*req, Form::Version80, true, &piece80));
}

int ArchiveManagerHX::closeChunk(ZKA_CloseChunk100Req_t* req) {
    return reply(*this, requestOf(*req, Form::Version100, true, &piece100));
}

int ArchiveManagerHX::closeChunk(ZKA_CloseChunk110Req_t* req) {
    return reply(*this, requestOf(*req, Form::Version110, true, &piece110));
}

// Sends nothing: the caller gets the whole result through the reference and its status, narrowed
// to int, as the return value. It also chooses validate, which the three request handlers fix at
// true.
int ArchiveManagerHX::closeChunk(ZKA_CloseChunk110Req_t* req, ZKA_CloseChunkResp_t& result, bool validate) {
    result = amhx::chunks::close(*this, requestOf(*req, Form::InProcess, validate, &piece110));
    return static_cast<int>(result.status);
}
