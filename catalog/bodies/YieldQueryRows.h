#pragma once
// Hands every row of one query to the caller as the procedure's output rows.
#include <vector>

#include "platform/db/DBProcRegistry.h"

namespace archmgr::catalog {

inline int yieldQueryRows(zk::db::ProcCall& call, const char* sql, const zk::db::DBRowValues& params) {
    std::vector<zk::db::DBRowValues> rows;
    int rc = call.query(sql, params, rows);
    if (rc != zk::db::DB_OK) return rc;
    for (auto& row : rows) call.yield(std::move(row));
    return zk::db::DB_OK;
}

}  // namespace archmgr::catalog
