#pragma once
// Bodies of stored procedures and body-backed cursors, registered by database
// object name. A body runs SQL on the caller's connection and transaction
// (inside a savepoint, undone when the body fails) and yields rows of the
// family's output columns, in column order.
//
//   static int archFooBody(zk::db::ProcCall& call) {
//       zk::db::DBRowValues row;
//       int rc = call.queryOne("SELECT a, b FROM t WHERE id = ?", {call.input(0)}, row);
//       if (rc == zk::db::DB_OK) call.yield(std::move(row));
//       return rc == zk::db::DB_NO_DATA ? zk::db::DB_OK : rc;
//   }
//   static const zk::db::ProcRegistrar archFooRegistrar("archFoo", &archFooBody);
#include <string>
#include <vector>

#include "platform/db/DBResult.h"
#include "platform/db/DBValue.h"

namespace zk::db {

class Connection;

class ProcCall {
public:
    ProcCall(std::string object, DBRowValues inputs, Connection* conn)
        : m_object(std::move(object)), m_inputs(std::move(inputs)), m_conn(conn) {}

    const std::string& object() const { return m_object; }
    const DBRowValues& inputs() const { return m_inputs; }
    // Input i (from 0); a null value past the end.
    const DBValue& input(size_t i) const;
    long long intInput(size_t i) const { return asInt64(input(i)); }
    std::string textInput(size_t i) const { return asText(input(i)); }

    // Runs one statement: 0, or an error code (its text kept for the caller).
    int exec(const std::string& sql, const DBRowValues& params = {});
    // Every row of a query into rows: 0 (also for no rows) or an error code.
    int query(const std::string& sql, const DBRowValues& params, std::vector<DBRowValues>& rows);
    // The first row: 0, 100 when there is none, or an error code.
    int queryOne(const std::string& sql, const DBRowValues& params, DBRowValues& row);
    // Rows changed by the last exec and the rowid of the last insert.
    long long changes() const;
    long long lastInsertId() const;

    // Adds one output row, values in the family's output column order.
    void yield(DBRowValues row) { m_rows.push_back(std::move(row)); }
    std::vector<DBRowValues>& rows() { return m_rows; }

    // Sets the text that getErrorStr gives for the body's failure.
    void setError(std::string text) { m_error = std::move(text); }
    const std::string& error() const { return m_error; }

private:
    std::string m_object;
    DBRowValues m_inputs;
    Connection* m_conn;
    std::vector<DBRowValues> m_rows;
    std::string m_error;
};

// 0 on success or an error code; rows go through call.yield.
using ProcBody = int (*)(ProcCall& call);

// Registers body under object; a second registration of one name replaces the first.
void registerProcedure(const std::string& object, ProcBody body);
// The body of object, or null.
ProcBody findProcedure(const std::string& object);

struct ProcRegistrar {
    ProcRegistrar(const char* object, ProcBody body) { registerProcedure(object, body); }
};

}  // namespace zk::db
