// The exported, in-process form of the mangled listing of a client's data
// interface pairs.
#include "frame/records/Status.h"
#include "service/policycreation/InProcessService.h"
#include "service/policycreation/StoragePolicyExports.h"

extern "C" int32_t zkaGetMangledDIPList(ZKA_GetMangledDIPListReq_t* req, ZKA_GetMangledDIPListResp_t* resp) {
    const auto hx = amhx::policycreation::inProcessService("zkaGetMangledDIPList");
    if (!hx) return amhx::kStatusOutOfMemory;
    return hx->getMangledDIPList2(req, resp);
}
