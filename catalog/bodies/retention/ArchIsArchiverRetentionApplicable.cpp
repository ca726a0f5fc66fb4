// Body of the procedure ArchIsArchiverRetentionApplicable: the archiver
// retention of a rule governs the data of a storage policy's default
// (primary) copy, the copy that archiving jobs write; flag is 1 for such a
// copy and 0 for any other copy, a missing one included.
#include "catalog/bodies/rows/YieldQueryRows.h"
#include "platform/db/DBProcRegistry.h"

namespace archmgr::catalog {
namespace {

constexpr const char* kIsDefaultCopySql =
    "SELECT CASE WHEN EXISTS (SELECT 1 FROM archGroupCopy C JOIN archGroup G ON G.id = C.archGroupId"
    " WHERE C.id = ?1 AND G.defaultCopy = C.id) THEN 1 ELSE 0 END";

int archiverRetentionApplicableBody(zk::db::ProcCall& call) {
    return yieldQueryRows(call, kIsDefaultCopySql, {call.intInput(0)});
}

const zk::db::ProcRegistrar registrar("ArchIsArchiverRetentionApplicable", &archiverRetentionApplicableBody,
                                      {kIsDefaultCopySql});

}  // namespace
}  // namespace archmgr::catalog
