// The medium of an archive file belongs to the archive-file queries, which are
// not built yet: the look-up fails with status 2 and says so.
#include "frame/ArchiveManagerHX.h"
#include "service/afilequeries/ArchFileMediaMsgs.h"

int ArchiveManagerHX::getArchFileMedia(ZKA_GetArchFileMedia61Req_t*, ZKA_GetArchFileMedia61Resp_t& resp) {
    log().Error("AMHX::getArchFileMedia", "getArchFileMedia is not built yet: the medium of an archive file is unknown");
    resp.status = 2;
    return 2;
}
