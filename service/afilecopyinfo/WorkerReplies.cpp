// The two requests that their in-process workers answer: the medium of an
// archive-file copy and the archive file ids of a subclient by dedup store.
#include <cstdlib>

#include "frame/ArchiveManagerHX.h"
#include "service/afilequeries/AfileIdsByAppMsgs.h"
#include "service/afilequeries/ArchFileMediaMsgs.h"

int ArchiveManagerHX::getArchFileMedia(ZKA_GetArchFileMedia61Req_t* req) {
    ZKA_GetArchFileMedia61Resp_t reply;
    getArchFileMedia(req, reply);
    return sendRequestReply(&reply, sizeof(reply));
}

int ArchiveManagerHX::listAfileIdByAppId(ZKA_ListAfileIdByAppIdReq_t* req) {
    ZKA_ListAfileIdByAppIdResp_t reply;
    const int rc = listAfileIdByAppId(req, reply);
    const int sent = sendRequestReply(&reply, sizeof(reply));
    std::free(reply.archFileIds);
    return rc == 0 ? 0 : sent;
}
