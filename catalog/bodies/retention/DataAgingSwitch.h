#pragma once
// The operator's data-aging switch: global parameter "DisableDataAging" above
// 0 stops every body that ages or prunes data; such a body answers -1000.
#include <cstdlib>
#include <string>

#include "catalog/values/ExtraChunkAnswers.h"
#include "platform/db/DBProcRegistry.h"

namespace archmgr::catalog {

using archmgr::catalog::values::kDataAgingDisabled;
constexpr const char* kAgingSwitchSql = "SELECT value FROM NBGlobalParam WHERE name = ?";

// Reads the switch (no row: aging is on). Returns 0 or the read's error code.
inline int dataAgingDisabled(zk::db::ProcCall& call, bool& disabled) {
    zk::db::DBRowValues row;
    const int rc = call.queryOne(kAgingSwitchSql, {zk::db::DBValue(std::string("DisableDataAging"))}, row);
    disabled = rc == zk::db::DB_OK && std::atoll(zk::db::asText(row[0]).c_str()) > 0;
    return rc == zk::db::DB_NO_DATA ? zk::db::DB_OK : rc;
}

}  // namespace archmgr::catalog
