// Body of the procedure archClientByArchFile: the client whose subclient wrote
// an archive file and, with selector 1, the company the client belongs to. An
// archive file that does not exist gives no row.
#include "Db/Proc/archClientByArchFile.h"
#include "catalog/bodies/keys/EncryptionSettings.h"
#include "platform/db/DBProcRegistry.h"

namespace archmgr::catalog {
namespace {

using namespace zk::db;
namespace col = zkfam::ArchClientByArchFile_col;

constexpr long long kWithCompany = 1;

// Inputs: archive file, deployment.
constexpr const char* kClientSql =
    "SELECT COALESCE(A.clientId, 0) FROM archFile F LEFT JOIN APP_Application A ON A.id = F.appId"
    " WHERE F.id = ? AND F.quadrelId = ?";

int clientByArchFileBody(ProcCall& call) {
    DBRowValues client;
    int rc = call.queryOne(kClientSql, {call.input(0), call.input(1)}, client);
    if (rc == DB_NO_DATA) return DB_OK;
    if (rc != DB_OK) return rc;
    DBRowValues out(zkfam::ArchClientByArchFile_columnCount, DBValue(0LL));
    out[col::o_clientId] = client[0];
    if (call.intInput(2) == kWithCompany) {
        ClientEncryption properties;
        if ((rc = readClientEncryption(call, asInt64(client[0]), properties))) return rc;
        out[col::o_companyId] = static_cast<long long>(properties.companyId);
    }
    call.yield(std::move(out));
    return DB_OK;
}

const ProcRegistrar registrar("archClientByArchFile", &clientByArchFileBody, {kClientSql, kClientPropertiesSql});

}  // namespace
}  // namespace archmgr::catalog
