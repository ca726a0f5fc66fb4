// Body of the procedure archGetMediaRefreshCopyProperties: the copies that a
// media refresh job works on, with their properties, in the rows and error
// codes of the other copy-properties procedures (CopyPropertiesRows.h).
// Inputs: the copy (the transitive copy of the job's copy; 0 for the policy)
// and the storage policy. A job for the policy gets every copy that refreshes
// its media and every transitive copy that receives their data: the copies
// that the settings table names on either side. When none of them is active
// the answer is errorCode 1, as for an inactive copy of a job for one copy.
// copyLevel is the copy's number in the policy; markCopiedTime and isNasCopy
// are 0, as the catalogue keeps neither.
#include "Db/Proc/archGetMediaRefreshCopyProperties.h"
#include "catalog/bodies/copies/CopyPropertiesRows.h"
#include "catalog/values/CopyPropertiesAnswers.h"

namespace archmgr::catalog {
namespace {

enum Input { kCopy, kPolicy };
using archmgr::catalog::values::kNoActiveCopy;

// ?1 the job's copy (0: every media-refresh copy), ?2 the policy. Rows in the output's columns.
constexpr const char* kCopiesSql = COPY_PROPERTIES_SELECT
    " C.startTime, C.type, G.flags, C.flags, C.extendedFlags, C.copy, C.delayedDays, 0, C.maxMultiplex,"
    " C.dedupeFlags, C.encType, C.encKeyLen, C.isSnapCopy, C.isMirrorCopy, 0, C.isActive"
    " FROM archGroupCopy C JOIN archGroup G ON G.id = C.archGroupId"
    " WHERE C.archGroupId = ?2 AND (C.id = ?1 OR (?1 = 0 AND C.id IN (SELECT copyId FROM archCopyMediaRefreshProp"
    " UNION SELECT targetCopyId FROM archCopyMediaRefreshProp))) ORDER BY C.id";

int archGetMediaRefreshCopyPropertiesBody(zk::db::ProcCall& call) {
    return copyproperties::yieldCopyProperties(call, kCopiesSql,
                                               zkfam::ArchGetMediaRefreshCopyProperties_columnCount,
                                               {.policyInput = kPolicy, .copyInput = kCopy,
                                                .noActiveCopy = kNoActiveCopy});
}

const zk::db::ProcRegistrar registrar("archGetMediaRefreshCopyProperties", &archGetMediaRefreshCopyPropertiesBody,
                                      {copyproperties::kPolicySql, kCopiesSql});

}  // namespace
}  // namespace archmgr::catalog
