/*
 * Queues a task by inserting one row into MMTask and returns the id that the database gave it.
 * insertTask first takes any failure armed by failNextInsert, and an armed one skips the database
 * altogether. Both kinds of failure then leave through one branch that sets the error state, logs
 * and returns -1.
 */
#include "platform/mm/MMTaskDB.h"

#include <mutex>

#include "platform/db/DBCatalog.h"
#include "platform/db/DBQuery.h"
#include "platform/mm/MMDebug.h"
#include "platform/seams/Seams.h"

namespace {

// Tasks queued for the media manager's task runner.
const zk::db::PlatformTables kTables(R"(
CREATE TABLE IF NOT EXISTS MMTask (
    TaskId INTEGER PRIMARY KEY AUTOINCREMENT,
    TaskType INTEGER NOT NULL DEFAULT 0,
    TaskText TEXT NOT NULL DEFAULT '',
    Flags INTEGER NOT NULL DEFAULT 0,
    Created BIGINT NOT NULL DEFAULT 0
);
)");

// RETURNING brings the new id back with the insert itself, so no second query has to look for it.
constexpr const char* kInsertSql =
    "INSERT INTO MMTask (TaskType, TaskText, Flags, Created) VALUES (?, ?, ?, ?) RETURNING TaskId";

struct InsertFault {
    std::mutex lock;
    int code = 0;
    std::string text;
};

InsertFault& insertFault() {
    static InsertFault fault;
    return fault;
}

// The failure the test hook set for this call, if any (code 0 when none).
int takeInsertFault(std::string& text) {
    InsertFault& fault = insertFault();
    std::lock_guard<std::mutex> hold(fault.lock);
    const int code = fault.code;
    text = fault.text;
    // Cleared under the same lock that read it, so two concurrent inserts cannot both take one
    // failure.
    fault.code = 0;
    return code;
}

}  // namespace

int MMTaskDB::insertTask(int taskType, const std::string& text, int flags, DBtran* tran) {
    clearError();
    std::string error;
    int rc = takeInsertFault(error);
    std::vector<zk::db::DBRowValues> rows;
    if (rc == 0)
        rc = zk::db::queryRows(tran, kInsertSql,
                               {taskType, text, flags, static_cast<long long>(zk::seams::nowSeconds())}, rows, &error);
    // Success means exactly one returned row. If the database answers 0 without one, the error
    // code becomes 100 while the database code stays 0.
    if (rc != 0 || rows.size() != 1) {
        setError(rc != 0 ? rc : 100, error, rc);
        m_debug.Debug("MMTaskDB::insertTask", "Task of type [%d] not queued: [%d]", taskType, getErrorCode());
        return -1;
    }
    return static_cast<int>(zk::db::asInt64(rows[0][0]));
}

void MMTaskDB::failNextInsert(int code, const std::string& text) {
    InsertFault& fault = insertFault();
    std::lock_guard<std::mutex> hold(fault.lock);
    fault.code = code;
    fault.text = text;
}
