// The request codes of the archive file look-ups: by name and pattern, of
// archive files, policies, copies and chunk maps, and by copy precedence.
#include "frame/ArchiveManagerHX.h"
#include "frame/dispatch/ArgumentFillers.h"
#include "frame/dispatch/MessageBinding.h"
#include "service/archfiles/AfileByNameMsgs.h"
#include "service/archfiles/AfileLookupMsgs.h"
#include "service/archfiles/CopyPrecedenceMsgs.h"

namespace {

// The version-80 reply keeps its status inside its entry.
void replyBadName80(ArchiveManagerHX& hx, const MessageRow& row) {
    // The shared replyBadParameter receives the status field as a pointer to member, and such a
    // pointer cannot name a field inside a nested record. This reply therefore needs a function of
    // its own, which stands in the badRequest slot of its row just as the template does in the
    // other rows.
    ZKA_GetAfileByName80Resp_t reply;
    // Only the nested status is written; the remaining fields go out as the record's own
    // initialisation leaves them, so they carry no result.
    reply.found.status = amhx::kStatusBadParameter;
    // The reply code comes from the row passed in and is not fixed here, so the function would
    // also serve another request code that answers with the same record. The size sent is that of
    // the whole record, even though only the status matters.
    hx.sendReply(row.replyCode, &reply, sizeof(reply));
}

// Each row ties a request code to its request size, handler and bad-request reply, which must
// change together. bytesFor takes a field count: 0x0D000029 gives 3, for the three ids its handler
// reads. Rows with callWithRequest use the record's sizeof, 32 bytes for 0x0D0000BC. Where a
// handler is overloaded, as getArchFileByName is, the request type in the template picks the
// overload. 0x0D00005A and 0x0D00013B share getLastAfileByApp but differ in field count, 3 against
// 6, and in filler; their status is field11, which that handler also writes. Designated
// initialisers must keep the members' declaration order.
const MessageBindingRegistrar bindings{
    {.code = 0x0D00000F,
     .requestSize = RequestFields::bytesFor(5),
     .call = &callWithArguments<GetChunkMapArgsHX_t, GetChunkMapRetHX_t, &fillGetChunkMap, &ArchiveManagerHX::getChunkMap>,
     .badRequest = &replyBadParameter<ZKA_GetChunkMapResp_t, &ZKA_GetChunkMapResp_t::status>},
    {.code = 0x0D00001B,
     .requestSize = RequestFields::bytesFor(5),
     .call = &callWithArguments<GetArchGroupArgsHX_t, GetArchGroupRetHX_t, &fillGetArchGroup,
                                &ArchiveManagerHX::getArchGroup>,
     .badRequest = &replyBadParameter<ZKA_GetArchGroupResp_t, &ZKA_GetArchGroupResp_t::status>},
    {.code = 0x0D000023,
     .requestSize = RequestFields::bytesFor(1),
     .call = &callWithArguments<GetDefaultCopyArgsHX_t, GetDefaultCopyRetHX_t, &fillGetDefaultCopy,
                                &ArchiveManagerHX::getDefaultCopy>,
     .badRequest = &replyBadParameter<ZKA_GetDefaultAgroupCopyResp_t, &ZKA_GetDefaultAgroupCopyResp_t::status>},
    {.code = 0x0D000029,
     .requestSize = RequestFields::bytesFor(3),
     .call = &callWithArguments<GetAfileDataTypeArgs_t, GetAfileDataTypeRet_t, &fillGetAfileDataType,
                                &ArchiveManagerHX::getArchFileDataType>,
     .badRequest = &replyBadParameter<ZKA_GetAfileDataTypeResp_t, &ZKA_GetAfileDataTypeResp_t::status>},
    {.code = 0x0D00004C,
     .requestSize = sizeof(ZKA_GetAfileInfoReq_t),
     .call = &callWithRequest<ZKA_GetAfileInfoReq_t, &ArchiveManagerHX::getArchFileInfo>,
     .badRequest = &replyBadParameter<ZKA_GetAfileInfoResp_t, &ZKA_GetAfileInfoResp_t::status>},
    {.code = 0x0D00005A,
     .requestSize = RequestFields::bytesFor(3),
     .call = &callWithArguments<GetLastAfileByAppArgsHX_t, GetLastAfileByAppRetHX_t, &fillGetLastAfileByApp,
                                &ArchiveManagerHX::getLastAfileByApp>,
     .badRequest = &replyBadParameter<AfileInfoListMsg_t, &AfileInfoListMsg_t::field11>},
    {.code = 0x0D000061,
     .requestSize = sizeof(ZKA_GetAgroupCopyInfoReq_t),
     .call = &callWithRequest<ZKA_GetAgroupCopyInfoReq_t, &ArchiveManagerHX::getArchGroupCopyInfo>,
     .badRequest = &replyBadParameter<ZKA_GetAgroupCopyInfoResp_t, &ZKA_GetAgroupCopyInfoResp_t::status>},
    {.code = 0x0D000075,
     .requestSize = RequestFields::bytesFor(5),
     .call = &callWithArguments<GetAfileIdByNameDBCopyPrecArgs_t, GetAfileIdByNameDBCopyPrecRet_t,
                                &fillGetAfileIdByNameDBCopyPrec, &ArchiveManagerHX::getAfileIdByNameDBCopyPrec>,
     .badRequest = &replyBadParameter<ZKA_GetAfileIdByNameDBCopyPrecResp_t, &ZKA_GetAfileIdByNameDBCopyPrecResp_t::status>},
    {.code = 0x0D0000BC,
     .requestSize = sizeof(ZKA_GetCopyIdByAfileCopyPrec50Req_t),
     .call = &callWithRequest<ZKA_GetCopyIdByAfileCopyPrec50Req_t, &ArchiveManagerHX::getCopyIdByAfileCopyPrec>,
     .badRequest = &replyBadParameter<ZKA_GetCopyIdByAfileCopyPrec50Resp_t, &ZKA_GetCopyIdByAfileCopyPrec50Resp_t::status>},
    {.code = 0x0D0000DE,
     .requestSize = sizeof(ZKA_GetAfileByName61Req_t),
     .call = &callWithRequest<ZKA_GetAfileByName61Req_t, &ArchiveManagerHX::getArchFileByName>,
     .badRequest = &replyBadParameter<ZKA_GetAfileByName61Resp_t, &ZKA_GetAfileByName61Resp_t::status>},
    {.code = 0x0D0000F8,
     .requestSize = sizeof(ZKA_GetAfileChunksByNameReq_t),
     .call = &callWithRequest<ZKA_GetAfileChunksByNameReq_t, &ArchiveManagerHX::getArchFileChunksByName>,
     .badRequest = &replyBadParameter<ZKA_GetAfileChunksByNameResp_t, &ZKA_GetAfileChunksByNameResp_t::status>},
    {.code = 0x0D00013B,
     .requestSize = RequestFields::bytesFor(6),
     .call = &callWithArguments<GetLastAfileByAppArgsHX_t, GetLastAfileByAppRetHX_t, &fillGetLastAfileByApp80,
                                &ArchiveManagerHX::getLastAfileByApp>,
     .badRequest = &replyBadParameter<AfileInfoListMsg_t, &AfileInfoListMsg_t::field11>},
    {.code = 0x0D000140,
     .requestSize = sizeof(ZKA_GetAfileByName80Req_t),
     .call = &callWithRequest<ZKA_GetAfileByName80Req_t, &ArchiveManagerHX::getArchFileByName>,
     .badRequest = &replyBadName80},
    {.code = 0x0D00017B,
     .requestSize = sizeof(ZKA_GetAFileListByNamePattern100Req_t),
     .call = &callWithRequest<ZKA_GetAFileListByNamePattern100Req_t, &ArchiveManagerHX::getArchFileListByNamePattern>,
     .badRequest = &replyBadParameter<ZKA_GetAFileListByNamePattern100Resp_t,
                                      &ZKA_GetAFileListByNamePattern100Resp_t::status>},
};

}  // namespace
