// Body of the procedure archUpdateSecondaryContentIndexing: records the
// content-indexing result of each archive file of the document, replacing
// the file's earlier result.
//
// Inputs: a number the caller passes through (not read here), the document
// <root><af id qdid offset success failed bytes flags reserved/>...</root>
// (every attribute a whole number). One row: o_retcode 0; a document of any
// other shape is refused and nothing is recorded.
#include "Db/Proc/archUpdateSecondaryContentIndexing.h"
#include "catalog/bodies/rows/XmlNumberRows.h"
#include "platform/db/DBProcRegistry.h"
#include "platform/db/DBResult.h"

namespace archmgr::catalog {
namespace {

using namespace zk::db;

constexpr const char* kResultSql =
    "INSERT OR REPLACE INTO archSecondaryContentIndexing (archFileId, quadrelId, success, failed, bytes, \"offset\","
    " flags, reserved) VALUES (?, ?, ?, ?, ?, ?, ?, ?)";

int archUpdateSecondaryContentIndexingBody(ProcCall& call) {
    const auto rows = readXmlNumberRows(call.textInput(1), "root", "af",
                                        {"id", "qdid", "success", "failed", "bytes", "offset", "flags", "reserved"});
    if (!rows) {
        call.setError("the update document is not a root element of af elements");
        return DB_BAD_CALL;
    }
    for (const auto& r : *rows) {
        const int rc = call.exec(kResultSql, {r[0], r[1], r[2], r[3], r[4], r[5], r[6], r[7]});
        if (rc != DB_OK) return rc;
    }
    call.yield({0LL});
    return DB_OK;
}

const ProcRegistrar registrar("archUpdateSecondaryContentIndexing", &archUpdateSecondaryContentIndexingBody,
                              {kResultSql});

}  // namespace
}  // namespace archmgr::catalog
