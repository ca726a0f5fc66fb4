/*
 * Keeps one process-wide, mutex-guarded map from object name to procedure body, the SQL texts that
 * body may run and a cached answer to whether they write. A ProcCall looks those texts up when it
 * is built and checks every statement against them before preparing it. Output rows gather in
 * m_rows, but a query allowed to stream is parked in m_stream on its first row. Running another
 * statement, yielding a row or asking for rows() first drains that stream into m_rows, which keeps
 * the rows in the order the body produced them.
 */
#include "platform/db/DBProcRegistry.h"

#include <algorithm>
#include <map>
#include <mutex>

#include "platform/db/DBConnection.h"

namespace zk::db {
namespace {

struct Entry {
    ProcBody body = nullptr;
    std::vector<std::string> statements;
    int writes = -1;  // -1 not known yet, else 0 or 1
};

struct Registry {
    std::mutex lock;
    std::map<std::string, Entry> entries;  // nodes stay put: calls keep pointers to their statements
    std::vector<std::string> refused;
};

Registry& registry() {
    // Never deleted, so the registry also outlives every static destructor that might still use
    // it.
    static Registry* r = new Registry;  // registrars run during static initialisation
    return *r;
}

// Static objects, because input() returns a reference and m_statements holds a pointer, and both
// must outlive the call.
const DBValue kNull;
const std::vector<std::string> kNoStatements;

bool readOnly(Connection* conn, const std::string& sql) {
    sqlite3_stmt* stmt = nullptr;
    // An SQL text holding no statement prepares to a null stmt, which also counts as not
    // read-only. Finalizing null does nothing, so each path can share the cleanup.
    bool result = sqlite3_prepare_v2(conn->handle(), sql.c_str(), -1, &stmt, nullptr) == SQLITE_OK && stmt &&
                  sqlite3_stmt_readonly(stmt);
    sqlite3_finalize(stmt);
    return result;
}

}  // namespace

bool registerProcedure(const std::string& object, ProcBody body, std::vector<std::string> statements) {
    Registry& r = registry();
    std::lock_guard<std::mutex> guard(r.lock);
    auto [it, added] = r.entries.try_emplace(object);
    if (!added) {
        r.refused.push_back(object);
        return false;
    }
    it->second.body = body;
    it->second.statements = std::move(statements);
    return true;
}

ProcBody findProcedure(const std::string& object) {
    Registry& r = registry();
    std::lock_guard<std::mutex> guard(r.lock);
    auto it = r.entries.find(object);
    return it == r.entries.end() ? nullptr : it->second.body;
}

ProcBody replaceProcedure(const std::string& object, ProcBody body) {
    Registry& r = registry();
    std::lock_guard<std::mutex> guard(r.lock);
    auto it = r.entries.find(object);
    if (it == r.entries.end()) return nullptr;
    std::swap(it->second.body, body);
    return body;
}

std::vector<std::string> registeredProcedures() {
    Registry& r = registry();
    std::lock_guard<std::mutex> guard(r.lock);
    std::vector<std::string> names;
    for (const auto& [name, entry] : r.entries) names.push_back(name);
    return names;
}

std::vector<std::string> refusedProcedures() {
    Registry& r = registry();
    std::lock_guard<std::mutex> guard(r.lock);
    return r.refused;
}

std::vector<std::string> procedureStatements(const std::string& object) {
    Registry& r = registry();
    std::lock_guard<std::mutex> guard(r.lock);
    auto it = r.entries.find(object);
    return it == r.entries.end() ? std::vector<std::string>{} : it->second.statements;
}

bool procedureWrites(const std::string& object, Connection* conn) {
    Registry& r = registry();
    std::lock_guard<std::mutex> guard(r.lock);
    auto it = r.entries.find(object);
    if (it == r.entries.end()) return false;
    Entry& entry = it->second;
    // Worked out on the first request and kept, so later calls ignore their conn. A body
    // registered without statements counts as not writing.
    if (entry.writes < 0) {
        entry.writes = 0;
        for (const std::string& sql : entry.statements)
            if (!readOnly(conn, sql)) entry.writes = 1;
    }
    return entry.writes == 1;
}

// The lookup has to use m_object, since object has been moved from. m_statements is read later
// without the lock, which relies on entries never being erased and their statements never changing
// after registration. An unregistered name keeps the empty list, so each statement it tries is
// refused.
ProcCall::ProcCall(std::string object, DBRowValues inputs, Connection* conn)
    : m_object(std::move(object)), m_inputs(std::move(inputs)), m_conn(conn), m_statements(&kNoStatements) {
    Registry& r = registry();
    std::lock_guard<std::mutex> guard(r.lock);
    auto it = r.entries.find(m_object);
    if (it != r.entries.end()) m_statements = &it->second.statements;
}

const DBValue& ProcCall::input(size_t i) const { return i < m_inputs.size() ? m_inputs[i] : kNull; }

// A statement the body did not register is refused before it runs.
StatementHandle ProcCall::prepareRegistered(const std::string& sql, const DBRowValues& params, int& code) {
    // The texts must match exactly; even one extra blank makes a different statement.
    if (std::find(m_statements->begin(), m_statements->end(), sql) == m_statements->end()) {
        code = DB_BAD_CALL;
        m_error = m_object + " runs a statement that is not registered with its body: " + sql;
        return {};
    }
    return prepare(m_conn, sql, params, code, m_error);
}

namespace {

DBRowValues rowOf(sqlite3_stmt* stmt) {
    const int columns = sqlite3_column_count(stmt);
    DBRowValues row;
    row.reserve(size_t(columns));
    for (int i = 0; i < columns; ++i) row.push_back(columnValue(stmt, i));
    return row;
}

}  // namespace

// Moves what is left of the streamed query into m_rows. On a failure the rows read so far stay
// there, and the code is kept in m_streamFailure for callers that ignore the return value.
int ProcCall::drainStream() {
    if (!m_stream) return DB_OK;
    StatementHandle stmt = std::move(m_stream);
    // The stream already stands on an unread row, so the loop copies before it steps; stepping
    // first would lose the first row.
    int rc = SQLITE_ROW;
    for (; rc == SQLITE_ROW; rc = sqlite3_step(stmt.get())) m_rows.push_back(rowOf(stmt.get()));
    if (rc == SQLITE_DONE) return DB_OK;
    m_error = sqlite3_errmsg(m_conn->handle());
    m_streamFailure = resultCode(rc);
    return m_streamFailure;
}

void ProcCall::yield(DBRowValues row) {
    // Draining first keeps the order: after a streamed query of three rows, this row becomes the
    // fourth.
    drainStream();  // a failure is kept for streamFailure
    m_rows.push_back(std::move(row));
}

std::vector<DBRowValues>& ProcCall::rows() {
    drainStream();  // a failure is kept for streamFailure
    return m_rows;
}

int ProcCall::exec(const std::string& sql, const DBRowValues& params) {
    // The stream is read to its end before the new statement runs, so that a write cannot disturb
    // a query still being read.
    if (int code = drainStream()) return code;
    int code = DB_OK;
    StatementHandle stmt = prepareRegistered(sql, params, code);
    if (!stmt) return code;
    int rc;
    // Any rows the statement returns are discarded; it has succeeded only once it reaches
    // SQLITE_DONE.
    while ((rc = sqlite3_step(stmt.get())) == SQLITE_ROW) {
    }
    if (rc == SQLITE_DONE) return DB_OK;
    m_error = sqlite3_errmsg(m_conn->handle());
    return resultCode(rc);
}

// Appends to rows without clearing it, and rows read before a failure stay in it; yieldQuery
// undoes that for its own use.
int ProcCall::query(const std::string& sql, const DBRowValues& params, std::vector<DBRowValues>& rows) {
    if (int code = drainStream()) return code;
    int code = DB_OK;
    StatementHandle stmt = prepareRegistered(sql, params, code);
    if (!stmt) return code;
    int rc;
    while ((rc = sqlite3_step(stmt.get())) == SQLITE_ROW) rows.push_back(rowOf(stmt.get()));
    if (rc == SQLITE_DONE) return DB_OK;
    m_error = sqlite3_errmsg(m_conn->handle());
    return resultCode(rc);
}

int ProcCall::queryOne(const std::string& sql, const DBRowValues& params, DBRowValues& row) {
    if (int code = drainStream()) return code;
    int code = DB_OK;
    StatementHandle stmt = prepareRegistered(sql, params, code);
    if (!stmt) return code;
    int rc = sqlite3_step(stmt.get());
    // With no row, the caller's row is left as it was.
    if (rc == SQLITE_DONE) return DB_NO_DATA;
    if (rc != SQLITE_ROW) {
        m_error = sqlite3_errmsg(m_conn->handle());
        return resultCode(rc);
    }
    row = rowOf(stmt.get());
    return DB_OK;
}

int ProcCall::yieldQuery(const std::string& sql, const DBRowValues& params) {
    if (!m_streamingAllowed) {
        const size_t before = m_rows.size();
        int rc = query(sql, params, m_rows);
        // Cuts back to the earlier size: with two rows kept before and three appended when the
        // query fails, the two remain.
        if (rc != DB_OK) m_rows.erase(m_rows.begin() + std::ptrdiff_t(before), m_rows.end());
        return rc;
    }
    if (int code = drainStream()) return code;
    int code = DB_OK;
    StatementHandle stmt = prepareRegistered(sql, params, code);
    if (!stmt) return code;
    const int rc = sqlite3_step(stmt.get());
    // Parked only when there is a row to stand on; an empty result returns DB_OK and leaves no
    // stream. An error on a later row shows up only when the stream is read on.
    if (rc == SQLITE_ROW) m_stream = std::move(stmt);
    if (rc == SQLITE_ROW || rc == SQLITE_DONE) return DB_OK;
    m_error = sqlite3_errmsg(m_conn->handle());
    return resultCode(rc);
}

// Both values belong to the connection, not to this call, so read them before anything else writes
// on it.
long long ProcCall::changes() const { return sqlite3_changes64(m_conn->handle()); }
long long ProcCall::lastInsertId() const { return sqlite3_last_insert_rowid(m_conn->handle()); }

}  // namespace zk::db
