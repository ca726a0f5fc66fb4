// Body of the procedure archGetEncKeyProviderAssociations: the entities whose
// master keys a key provider holds: policy copies (type 18) and companies
// (type 61) by their key pairs, and the local deployment (type 1, id 2) when
// its reserved data or password-encryption key is under one of its keys.
#include "catalog/bodies/rows/YieldQueryRows.h"
#include "platform/db/DBProcRegistry.h"

namespace archmgr::catalog {
namespace {

constexpr const char* kAssociationsSql =
    "SELECT CopyId, 18 FROM ArchCopyEncProperties WHERE KeyProviderId = ?1"
    " UNION ALL SELECT CompanyId, 61 FROM ArchCompanyEncProperties WHERE KeyProviderId = ?1"
    " UNION ALL SELECT 2, 1 WHERE EXISTS (SELECT 1 FROM ArchDeploymentEncProperties WHERE KeyProviderId = ?1)"
    " ORDER BY 2, 1";

int providerAssociationsBody(zk::db::ProcCall& call) {
    return yieldQueryRows(call, kAssociationsSql, {call.input(0)});
}

const zk::db::ProcRegistrar registrar("archGetEncKeyProviderAssociations", &providerAssociationsBody,
                                      {kAssociationsSql});

}  // namespace
}  // namespace archmgr::catalog
