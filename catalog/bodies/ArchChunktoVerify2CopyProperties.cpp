// Body of the procedure archChunktoVerify2CopyProperties: the copies that a
// data-verification job covers, with their properties (CopyPropertiesRows.h:
// verification reads back what each copy holds, the primary included).
// srcCopyId names the primary for a copy without a source copy; copyLevel is
// the copy's number in the policy; markCopiedTime and isNasCopy are 0, as the
// catalogue keeps neither.
#include "Db/Proc/archChunktoVerify2CopyProperties.h"
#include "catalog/bodies/CopyPropertiesRows.h"

namespace archmgr::catalog {
namespace {

constexpr const char* kPolicySql = "SELECT name, defaultSnapCopy FROM archGroup WHERE id = ?";

// ?1 the job's copy (0: every copy), ?2 the policy. Rows in the output's columns.
constexpr const char* kCopiesSql =
    "SELECT 0, C.id, G.name, C.name, C.archGroupId,"
    " CASE WHEN C.sourceCopyId > 0 THEN C.sourceCopyId ELSE G.defaultCopy END,"
    " C.startTime, C.type, G.flags, C.flags, C.extendedFlags, C.copy, C.delayedDays, 0, C.archCheckValidPeriod,"
    " C.archCheckValidPeriodType, C.maxMultiplex, C.dedupeFlags, C.encType, C.encKeyLen, C.isSnapCopy,"
    " C.isMirrorCopy, 0, C.isActive"
    " FROM archGroupCopy C JOIN archGroup G ON G.id = C.archGroupId"
    " WHERE C.archGroupId = ?2 AND (?1 = 0 OR C.id = ?1) ORDER BY C.id";

int archChunktoVerify2CopyPropertiesBody(zk::db::ProcCall& call) {
    return copyproperties::yieldCopyProperties(call, kPolicySql, kCopiesSql,
                                               zkfam::ArchChunktoVerify2CopyProperties_columnCount);
}

const zk::db::ProcRegistrar registrar("archChunktoVerify2CopyProperties", &archChunktoVerify2CopyPropertiesBody,
                                      {kPolicySql, kCopiesSql});

}  // namespace
}  // namespace archmgr::catalog
