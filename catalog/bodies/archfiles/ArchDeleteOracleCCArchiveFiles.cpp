// Body of the procedure archDeleteOracleCCArchiveFiles: removes one archive
// file that a database agent's cross-check found gone from its media, with
// everything that refers to it (chunk mappings, dedup-store keys, copies).
//
// Inputs: archFileId, quadrelId, a reserved number. Output: retVal 0 with an
// empty retStr when the file was removed, 1 with a reason when the catalogue
// has no such archive file (nothing is changed then).
#include "catalog/bodies/archfiles/ArchFileRemoval.h"
#include "platform/db/DBProcRegistry.h"

namespace archmgr::catalog {
namespace {
using namespace zk::db;

constexpr const char* kFileSql = "SELECT id FROM archFile WHERE id = ? AND quadrelId = ?";

constexpr long long kNoSuchArchiveFile = 1;

int archDeleteOracleCCArchiveFilesBody(ProcCall& call) {
    const DBRowValues key = {call.intInput(0), call.intInput(1)};
    DBRowValues row;
    int rc = call.queryOne(kFileSql, key, row);
    if (rc == DB_NO_DATA) {
        call.yield({kNoSuchArchiveFile, std::string("No such archive file")});
        return DB_OK;
    }
    if (rc != DB_OK) return rc;
    if ((rc = removeArchFile(call, call.intInput(0), call.intInput(1))) != DB_OK) return rc;
    call.yield({0LL, std::string()});
    return DB_OK;
}

std::vector<std::string> statements() {
    std::vector<std::string> all = {kFileSql};
    const auto& removal = archFileRemovalStatements();
    all.insert(all.end(), removal.begin(), removal.end());
    return all;
}

const ProcRegistrar registrar("archDeleteOracleCCArchiveFiles", &archDeleteOracleCCArchiveFilesBody, statements());

}  // namespace
}  // namespace archmgr::catalog
