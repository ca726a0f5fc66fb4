// Body of the procedure archGetDFMStorageServiceInfo: the storage service of a
// copy, through the copy's relation node and its relation. One row always:
// retVal 0 with the relation's control host and external id, the node's
// external id (each also as a number, 0 when the text is not one) and the
// relation's number of nodes; retVal -1 and the rest empty when the copy is
// mapped to no node.
#include "platform/db/DBProcRegistry.h"

namespace archmgr::catalog {
namespace {

constexpr const char* kServiceSql =
    "SELECT 0, R.ControlHostId, CAST(R.ExtRelationId AS INTEGER), R.ExtRelationId, "
    "CAST(N.ExtNodeId AS INTEGER), N.ExtNodeId, "
    "(SELECT COUNT(*) FROM SMRelationNode X WHERE X.SMRelationId = N.SMRelationId) "
    "FROM SMCopyToRelationMap M "
    "JOIN SMRelationNode N ON N.SMRelationNodeId = M.SMRelationNodeId "
    "JOIN SMRelation R ON R.SMRelationId = N.SMRelationId "
    "WHERE M.ArchGroupCopyId = ?";

int archGetDFMStorageServiceInfoBody(zk::db::ProcCall& call) {
    zk::db::DBRowValues row;
    int rc = call.queryOne(kServiceSql, {call.intInput(0)}, row);
    if (rc == zk::db::DB_NO_DATA)
        row = {-1LL, 0LL, 0LL, std::string(), 0LL, std::string(), 0LL};
    else if (rc != zk::db::DB_OK)
        return rc;
    call.yield(std::move(row));
    return zk::db::DB_OK;
}

const zk::db::ProcRegistrar registrar("archGetDFMStorageServiceInfo", &archGetDFMStorageServiceInfoBody,
                                       {kServiceSql});

}  // namespace
}  // namespace archmgr::catalog
