// Body of the procedure archChunktoRecoverDDBCopyProperties: the copies that a
// dedup-database recovery job reads from, with their properties
// (CopyPropertiesRows.h); a job whose task names a store asks for the copy
// that feeds it. copyLevel is the copy's number in the policy; markCopiedTime
// and isNasCopy are 0, as the catalogue keeps neither.
#include "Db/Proc/archChunktoRecoverDDBCopyProperties.h"
#include "catalog/bodies/copies/CopyPropertiesRows.h"

namespace archmgr::catalog {
namespace {

// ?1 the job's copy (0: every copy), ?2 the policy. Rows in the output's columns.
constexpr const char* kCopiesSql = COPY_PROPERTIES_SELECT
    " C.startTime, C.type, G.flags, C.flags, C.extendedFlags, C.copy, C.delayedDays, 0, C.maxMultiplex,"
    " C.SIDBStoreId, C.dedupeFlags, C.encType, C.encKeyLen, C.isSnapCopy, C.isMirrorCopy, 0, C.isActive"
    COPY_PROPERTIES_FROM;

int archChunktoRecoverDDBCopyPropertiesBody(zk::db::ProcCall& call) {
    return copyproperties::yieldCopyProperties(call, kCopiesSql,
                                               zkfam::ArchChunktoRecoverDDBCopyProperties_columnCount);
}

const zk::db::ProcRegistrar registrar("archChunktoRecoverDDBCopyProperties", &archChunktoRecoverDDBCopyPropertiesBody,
                                      {copyproperties::kPolicySql, kCopiesSql});

}  // namespace
}  // namespace archmgr::catalog
