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

#include "platform/db/DBConnection.h"
#include "platform/db/DBResult.h"
#include "platform/db/DBValue.h"

namespace zk::db {

class ProcCall {
public:
    ProcCall(std::string object, DBRowValues inputs, Connection* conn);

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
    // Adds every row of a query as output rows (values in the family's output
    // column order): 0 (also for no rows) or an error code, nothing added on
    // an error. A body that only reads hands the query's rows to the caller as
    // the caller fetches them, instead of keeping them all: the query's first
    // row is read here, so that it reads the state the body saw.
    int yieldQuery(const std::string& sql, const DBRowValues& params);
    // Rows changed by the last exec and the rowid of the last insert.
    long long changes() const;
    long long lastInsertId() const;

    // Adds one output row, values in the family's output column order.
    void yield(DBRowValues row);
    // The streamed query, standing on its first row, whose rows follow the
    // rows kept as values; taken by the caller once the body has run.
    StatementHandle takeStream() { return std::move(m_stream); }
    // The output rows kept as values (a query still streaming is kept first).
    std::vector<DBRowValues>& rows();
    // The error of a streamed query whose rows failed to be kept when the body
    // went on past it; 0 when none.
    int streamFailure() const { return m_streamFailure; }
    // Whether the body's last query may be read as the caller fetches it: set
    // for bodies that only read.
    void allowStreaming(bool allowed) { m_streamingAllowed = allowed; }

    // Sets the text that getErrorStr gives for the body's failure.
    void setError(std::string text) { m_error = std::move(text); }
    const std::string& error() const { return m_error; }

private:
    StatementHandle prepareRegistered(const std::string& sql, const DBRowValues& params, int& code);
    // Keeps the rows of a streamed query that is followed by more of the body's work.
    int drainStream();

    std::string m_object;
    DBRowValues m_inputs;
    Connection* m_conn;
    std::vector<DBRowValues> m_rows;
    StatementHandle m_stream;  // stands on its first row
    bool m_streamingAllowed = false;
    int m_streamFailure = DB_OK;
    std::string m_error;
    const std::vector<std::string>* m_statements;
};

// 0 on success or an error code; rows go through call.yield.
using ProcBody = int (*)(ProcCall& call);

// Registers body under object with the statements it runs. A second body for
// one name is refused: false, the first stays, and the name is listed by
// refusedProcedures.
bool registerProcedure(const std::string& object, ProcBody body, std::vector<std::string> statements = {});
// The body of object, or null.
ProcBody findProcedure(const std::string& object);
// Puts body in place of the registered body of object and gives the one it
// replaces (tests stand in a misbehaving body this way); null when none is registered.
ProcBody replaceProcedure(const std::string& object, ProcBody body);

// The names that have a body; the names whose second body was refused.
std::vector<std::string> registeredProcedures();
std::vector<std::string> refusedProcedures();
// The statements registered with the body of object.
std::vector<std::string> procedureStatements(const std::string& object);
// Whether a statement of the body of object writes (one that does not prepare
// on conn counts as writing).
bool procedureWrites(const std::string& object, Connection* conn);

struct ProcRegistrar {
    ProcRegistrar(const char* object, ProcBody body, std::vector<std::string> statements = {}) {
        registerProcedure(object, body, std::move(statements));
    }
};

}  // namespace zk::db
