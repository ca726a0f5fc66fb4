/*
 * Joins the header's two SQL fragments into one query, built once on first call.
 */
#include "catalog/bodies/archfiles/SyntheticFullFiles.h"

namespace archmgr::catalog::syntheticfull {

const std::string& unheldFilesSql() {
    // kHeldBySource needs the alias S, and its open EXISTS is closed before ORDER BY.
    static const std::string sql = std::string("SELECT S.archFileId FROM (") + kJobFiles + ") S WHERE NOT " +
                                   kHeldBySource + ") ORDER BY S.archFileId";
    return sql;
}

}  // namespace archmgr::catalog::syntheticfull
