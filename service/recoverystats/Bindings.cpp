// The request codes of the entry counts that dedup-database recovery jobs report.
#include "frame/ArchiveManagerHX.h"
#include "frame/dispatch/MessageBinding.h"
#include "service/recoverystats/RecoveryStatsMsgs.h"

namespace {

// Within a row, requestSize and the template argument of callWithRequest must name the same
// request type, and the reply type given to badRequest must be the one that owns the status member
// passed with it. The two codes differ in both types, so a copied row needs every field adapted.
const MessageBindingRegistrar bindings{
    {.code = 0x0D000162,
     .requestSize = sizeof(ZKA_SetDDBRecoveryStatsReq_t),
     .call = &callWithRequest<ZKA_SetDDBRecoveryStatsReq_t, &ArchiveManagerHX::setDDBRecoveryStats>,
     .badRequest = &replyBadParameter<ZKA_SetDDBRecoveryStatsResp_t, &ZKA_SetDDBRecoveryStatsResp_t::status>},
    {.code = 0x0D000179,
     .requestSize = sizeof(ZKA_SetDDBRecoverySubStoreStatsReq_t),
     .call = &callWithRequest<ZKA_SetDDBRecoverySubStoreStatsReq_t,
                              &ArchiveManagerHX::setDDBRecoveryStatsForSubStores>,
     .badRequest = &replyBadParameter<ZKA_SetDDBRecoverySubStoreStatsResp_t,
                                      &ZKA_SetDDBRecoverySubStoreStatsResp_t::status>},
};

}  // namespace
