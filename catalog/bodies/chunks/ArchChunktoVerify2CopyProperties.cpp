// Body of the procedure archChunktoVerify2CopyProperties: the copies that a
// data-verification job covers, with their properties (CopyPropertiesRows.h:
// verification reads back what each copy holds, the primary included).
// copyLevel is the copy's number in the policy; markCopiedTime and isNasCopy
// are 0, as the catalogue keeps neither.
#include "Db/Proc/archChunktoVerify2CopyProperties.h"
#include "catalog/bodies/copies/CopyPropertiesRows.h"

namespace archmgr::catalog {
namespace {

// ?1 the job's copy (0: every copy), ?2 the policy. Rows in the output's columns.
constexpr const char* kCopiesSql = COPY_PROPERTIES_SELECT
    " C.startTime, C.type, G.flags, C.flags, C.extendedFlags, C.copy, C.delayedDays, 0, C.archCheckValidPeriod,"
    " C.archCheckValidPeriodType, C.maxMultiplex, C.dedupeFlags, C.encType, C.encKeyLen, C.isSnapCopy,"
    " C.isMirrorCopy, 0, C.isActive"
    COPY_PROPERTIES_FROM;

int archChunktoVerify2CopyPropertiesBody(zk::db::ProcCall& call) {
    return copyproperties::yieldCopyProperties(call, kCopiesSql,
                                               zkfam::ArchChunktoVerify2CopyProperties_columnCount);
}

const zk::db::ProcRegistrar registrar("archChunktoVerify2CopyProperties", &archChunktoVerify2CopyPropertiesBody,
                                      {copyproperties::kPolicySql, kCopiesSql});

}  // namespace
}  // namespace archmgr::catalog
