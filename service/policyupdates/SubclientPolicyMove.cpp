// Moving a subclient to the storage policy its properties call for goes
// through the platform's subclient-properties request, which this library
// cannot make yet: until it can, the move fails and says so.
#include "frame/ArchiveManagerHX.h"
#include "frame/records/Status.h"

int ArchiveManagerHX::tryStoragePolicyUpdateForSubclient(int clientId, int appId, int quadrelId, int policyKind,
                                                         int& newPolicyId) {
    newPolicyId = 0;
    log().Debug("tryStoragePolicyUpdateForSubclient",
                "tryStoragePolicyUpdateForSubclient is not built yet: client [%d] subclient [%d] quadrelId [%d] "
                "policy kind [%d] stays on its storage policy",
                clientId, appId, quadrelId, policyKind);
    return amhx::kStatusDatabaseError;
}
