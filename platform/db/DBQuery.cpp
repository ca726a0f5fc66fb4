/*
 * Runs single SQL statements on plain values. The public functions differ only in what they hand
 * to run, which picks a connection, prepares the statement with its parameters, steps it and turns
 * SQLite's answer into a result code. A given transaction lends its own connection; otherwise one
 * is leased for the length of the call.
 */
#include "platform/db/DBQuery.h"

#include <sqlite3.h>

#include <cstdint>

#include "platform/db/DBConnection.h"
#include "platform/db/DBResult.h"
#include "platform/db/DBtran.h"

namespace zk::db {
namespace {

DBRowValues rowValues(sqlite3_stmt* stmt) {
    DBRowValues row;
    for (int i = 0; i < sqlite3_column_count(stmt); ++i) row.push_back(columnValue(stmt, i));
    return row;
}

// Runs one statement; fills row from the first result row, or rows from all of
// them, when asked.
int run(DBtran* tran, const std::string& sql, const DBRowValues& params, DBRowValues* row, std::string* error,
        int timeoutSeconds = defaultQueryTimeout(), std::vector<DBRowValues>* rows = nullptr) {
    std::string text;
    int code = DB_OK;
    // Declared before the statement handle, so on return the handle is destroyed first and the
    // connection is given up last.
    ConnectionLease lease;
    Connection* conn = nullptr;
    if (tran) {
        conn = tran->connection(code, text);
    } else {
        lease = acquireConnection(code, text, timeoutSeconds);
        conn = lease.get();
        // Set on every lease, because an earlier user may have left another wait on the
        // connection: execStatementNoWait sets 0.
        if (conn) conn->setTimeout(timeoutSeconds);
    }
    if (!conn) {
        if (error) *error = text;
        return code;
    }
    StatementHandle stmt = prepare(conn, sql, params, code, text);
    if (!stmt) {
        if (error) *error = text;
        return code;
    }
    // sqlite3_changes keeps the count of the last data change, so a statement
    // that changes nothing is told by the running total instead.
    const int64_t changesBefore = sqlite3_total_changes64(conn->handle());
    int rc = sqlite3_step(stmt.get());
    if (rows) {
        rows->clear();
        for (; rc == SQLITE_ROW; rc = sqlite3_step(stmt.get())) rows->push_back(rowValues(stmt.get()));
        if (rc == SQLITE_DONE) return DB_OK;
        // The read failed midway, so the rows collected so far are dropped and cannot pass for a
        // whole result.
        rows->clear();
    } else if (rc == SQLITE_ROW) {
        if (row) *row = rowValues(stmt.get());
        return DB_OK;
    }
    if (rc == SQLITE_DONE) {
        // A one-row read that ends here found nothing. A write goes by the total: 40 before and 40
        // after gives DB_NO_DATA, 43 after gives DB_OK.
        if (row) return DB_NO_DATA;
        return sqlite3_total_changes64(conn->handle()) > changesBefore ? DB_OK : DB_NO_DATA;
    }
    if (error) *error = sqlite3_errmsg(conn->handle());
    return resultCode(rc);
}

}  // namespace

int queryOneRow(DBtran* tran, const std::string& sql, const DBRowValues& params, DBRowValues& row, std::string* error) {
    return run(tran, sql, params, &row, error);
}

int queryRows(DBtran* tran, const std::string& sql, const DBRowValues& params, std::vector<DBRowValues>& rows,
              std::string* error) {
    return run(tran, sql, params, nullptr, error, defaultQueryTimeout(), &rows);
}

int execStatement(DBtran* tran, const std::string& sql, const DBRowValues& params, std::string* error) {
    return run(tran, sql, params, nullptr, error);
}

int execStatementNoWait(const std::string& sql, const DBRowValues& params, std::string* error) {
    return run(nullptr, sql, params, nullptr, error, 0);
}

}  // namespace zk::db
