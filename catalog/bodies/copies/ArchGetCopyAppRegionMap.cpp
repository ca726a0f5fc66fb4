// Body of the procedure archGetCopyAppRegionMap: the regions between which a
// copy maps a subclient's data, from one source region or, with source region
// 0 (or less), from every source region of the subclient on the copy, in
// source region order. A region without a row of its own has an empty name
// and code.
#include "catalog/bodies/rows/YieldQueryRows.h"
#include "platform/db/DBProcRegistry.h"

namespace archmgr::catalog {
namespace {

constexpr const char* kRegionMapSql =
    "SELECT M.SrcRegionId, COALESCE(S.name, ''), COALESCE(S.code, ''), M.DestRegionId, COALESCE(D.name, ''),"
    " COALESCE(D.code, '') FROM ArchCopyAppRegionMap M"
    " LEFT JOIN App_CloudVendorRegion S ON S.id = M.SrcRegionId"
    " LEFT JOIN App_CloudVendorRegion D ON D.id = M.DestRegionId"
    " WHERE M.CopyId = ?1 AND M.AppId = ?2 AND (?3 <= 0 OR M.SrcRegionId = ?3) ORDER BY M.SrcRegionId";

int copyAppRegionMapBody(zk::db::ProcCall& call) {
    return yieldQueryRows(call, kRegionMapSql, {call.intInput(0), call.intInput(1), call.intInput(2)});
}

const zk::db::ProcRegistrar registrar("archGetCopyAppRegionMap", &copyAppRegionMapBody, {kRegionMapSql});

}  // namespace
}  // namespace archmgr::catalog
