#pragma once
// Hands every row of one query to the caller as the procedure's output rows.
#include <cstddef>
#include <vector>

#include "platform/db/DBProcRegistry.h"

namespace archmgr::catalog {

// The rows go straight into the call's output rather than through a second
// vector; a failing query leaves no row of its own there.
inline int yieldQueryRows(zk::db::ProcCall& call, const char* sql, const zk::db::DBRowValues& params) {
    std::vector<zk::db::DBRowValues>& rows = call.rows();
    const size_t before = rows.size();
    int rc = call.query(sql, params, rows);
    if (rc != zk::db::DB_OK) rows.erase(rows.begin() + std::ptrdiff_t(before), rows.end());
    return rc;
}

}  // namespace archmgr::catalog
