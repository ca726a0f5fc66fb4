// Body that hands a space-reclamation job its archive files. The input
// document lists them:
//   <AFileList><AFile archFileId="10" quadrelId="2"/>...</AFileList>
//
// Each listed archive file that the catalogue holds is recorded for the job
// (the two job words as given) with the request's flags; a file listed again
// keeps one row and takes the latest flags. Archive files the catalogue no
// longer holds (pruned since the job listed them) are passed over: there is
// nothing of theirs to reclaim. The list is recorded whole or not at all.
// Result: 0, or 2 when the document cannot be read (nothing is recorded).
#include "catalog/bodies/rows/XmlNumberRows.h"
#include "platform/db/DBProcRegistry.h"

namespace archmgr::catalog {
namespace {

using namespace zk::db;

constexpr long long kUnreadableDocument = 2;

constexpr const char* kRecordSql =
    "INSERT INTO archSpaceReclamationArchFile (reclamationJobWord1, reclamationJobWord2, archFileId, quadrelId, flags)"
    " SELECT ?, ?, id, quadrelId, ? FROM archFile WHERE id = ? AND quadrelId = ?"
    " ON CONFLICT (reclamationJobWord1, reclamationJobWord2, archFileId, quadrelId) DO UPDATE SET flags = "
    "excluded.flags";

// Inputs: job word 1, job word 2, flags, document. Output: r_retCode.
int populateSpaceReclamationArchFilesBody(ProcCall& call) {
    const auto afiles = readXmlNumberRows(call.textInput(3), "AFileList", "AFile", {"archFileId", "quadrelId"});
    if (!afiles) {
        call.yield({DBValue(kUnreadableDocument)});
        return DB_OK;
    }
    for (const std::vector<long long>& afile : *afiles) {
        const int rc =
            call.exec(kRecordSql, {call.input(0), call.input(1), call.input(2), DBValue(afile[0]), DBValue(afile[1])});
        if (rc != DB_OK) return rc;
    }
    call.yield({DBValue(0LL)});
    return DB_OK;
}

const ProcRegistrar registrar("ArchPopulateSpaceReclamationArchFiles", &populateSpaceReclamationArchFilesBody,
                              {kRecordSql});

}  // namespace
}  // namespace archmgr::catalog
