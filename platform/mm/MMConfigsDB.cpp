/*
 * Reads one number from MMConfigs by name and writes the caller's value only after a row was read,
 * so a default put there beforehand survives a failure.
 */
#include "platform/mm/MMConfigsDB.h"

#include <string>

#include "platform/db/DBQuery.h"
#include "platform/mm/MMDebug.h"

namespace {
constexpr const char* kValueSql = "SELECT value FROM MMConfigs WHERE name = ?";
}  // namespace

int MMConfigsDB::getConfigParamValue(const char* name, int& value, DBtran* tran) {
    clearError();
    zk::db::DBRowValues row;
    std::string error;
    const int rc = zk::db::queryOneRow(tran, kValueSql, {std::string(name)}, row, &error);
    if (rc != 0) {
        // A missing row (100) passes 0 as the third argument; other failures pass their own code
        // there.
        setError(rc, rc == 100 ? std::string("no setting ") + name : error, rc == 100 ? 0 : rc);
        m_debug.Debug("MMConfigsDB::getConfigParamValue", "Setting [%s] not read: [%d]", name, rc);
        return rc;
    }
    value = static_cast<int>(zk::db::asInt64(row[0]));
    return 0;
}
