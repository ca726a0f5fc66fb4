#pragma once
// Hands every row of one query to the caller as the procedure's output rows.
#include "platform/db/DBProcRegistry.h"

namespace archmgr::catalog {

// A failing query leaves no row of its own in the output.
inline int yieldQueryRows(zk::db::ProcCall& call, const char* sql, const zk::db::DBRowValues& params) {
    return call.yieldQuery(sql, params);
}

}  // namespace archmgr::catalog
