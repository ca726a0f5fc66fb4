// The listing of a subclient's archive file ids by dedup store belongs to the
// restore and browse listings, which are not built yet: the listing fails with
// status 2 and says so.
#include "frame/ArchiveManagerHX.h"
#include "service/afilequeries/AfileIdsByAppMsgs.h"

int ArchiveManagerHX::listAfileIdByAppId(ZKA_ListAfileIdByAppIdReq_t*, ZKA_ListAfileIdByAppIdResp_t& resp) {
    log().Error("AMHX::listAfileIdByAppId", "listAfileIdByAppId is not built yet: no archive file ids are listed");
    resp = ZKA_ListAfileIdByAppIdResp_t{};
    resp.status = 2;
    return 2;
}
