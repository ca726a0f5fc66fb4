// Body of the procedure ArchDeleteArchiveFiles: removes every archive file of
// the prune list, each with its chunk mappings, dedup-store keys and copies.
//
// Inputs: the prune list (<NimbraOperations_PruneArchiveFiles> holding
// <archFileInfo archFileId=".." quadreld=".." /> elements), a flag word and a
// reserved number, neither of which changes what is removed here. Output: one
// row, retVal 0 with an empty retStr. Callers take any row for success, so a
// list that cannot be read is a database error, never a row: nothing of it is
// removed.
#include "catalog/bodies/archfiles/ArchFileRemoval.h"
#include "catalog/bodies/rows/XmlNumberRows.h"
#include "platform/db/DBProcRegistry.h"

namespace archmgr::catalog {
namespace {
using namespace zk::db;

int archDeleteArchiveFilesBody(ProcCall& call) {
    const auto keys = readXmlNumberRows(call.textInput(0), "NimbraOperations_PruneArchiveFiles", "archFileInfo",
                                        {"archFileId", "quadreld"});
    if (!keys) {
        call.setError("ArchDeleteArchiveFiles: the prune list is not a list of archive-file keys");
        return DB_BAD_CALL;
    }
    for (const auto& key : *keys)
        if (const int rc = removeArchFile(call, key[0], key[1]); rc != DB_OK) return rc;
    call.yield({0LL, std::string()});
    return DB_OK;
}

const ProcRegistrar registrar("ArchDeleteArchiveFiles", &archDeleteArchiveFilesBody, archFileRemovalStatements());

}  // namespace
}  // namespace archmgr::catalog
