#include "platform/db/DBProcRegistry.h"

#include <map>
#include <mutex>

#include "platform/db/DBConnection.h"

namespace zk::db {
namespace {

struct Registry {
    std::mutex lock;
    std::map<std::string, ProcBody> bodies;
};

Registry& registry() {
    static Registry* r = new Registry;  // registrars run during static initialisation
    return *r;
}

const DBValue kNull;

}  // namespace

void registerProcedure(const std::string& object, ProcBody body) {
    Registry& r = registry();
    std::lock_guard<std::mutex> guard(r.lock);
    r.bodies[object] = body;
}

ProcBody findProcedure(const std::string& object) {
    Registry& r = registry();
    std::lock_guard<std::mutex> guard(r.lock);
    auto it = r.bodies.find(object);
    return it == r.bodies.end() ? nullptr : it->second;
}

const DBValue& ProcCall::input(size_t i) const { return i < m_inputs.size() ? m_inputs[i] : kNull; }

int ProcCall::exec(const std::string& sql, const DBRowValues& params) {
    int code = DB_OK;
    StatementHandle stmt = prepare(m_conn, sql, params, code, m_error);
    if (!stmt) return code;
    int rc;
    while ((rc = sqlite3_step(stmt.get())) == SQLITE_ROW) {
    }
    if (rc == SQLITE_DONE) return DB_OK;
    m_error = sqlite3_errmsg(m_conn->handle());
    return resultCode(rc);
}

int ProcCall::query(const std::string& sql, const DBRowValues& params, std::vector<DBRowValues>& rows) {
    int code = DB_OK;
    StatementHandle stmt = prepare(m_conn, sql, params, code, m_error);
    if (!stmt) return code;
    int columns = sqlite3_column_count(stmt.get());
    int rc;
    while ((rc = sqlite3_step(stmt.get())) == SQLITE_ROW) {
        DBRowValues row;
        row.reserve(size_t(columns));
        for (int i = 0; i < columns; ++i) row.push_back(columnValue(stmt.get(), i));
        rows.push_back(std::move(row));
    }
    if (rc == SQLITE_DONE) return DB_OK;
    m_error = sqlite3_errmsg(m_conn->handle());
    return resultCode(rc);
}

int ProcCall::queryOne(const std::string& sql, const DBRowValues& params, DBRowValues& row) {
    int code = DB_OK;
    StatementHandle stmt = prepare(m_conn, sql, params, code, m_error);
    if (!stmt) return code;
    int rc = sqlite3_step(stmt.get());
    if (rc == SQLITE_DONE) return DB_NO_DATA;
    if (rc != SQLITE_ROW) {
        m_error = sqlite3_errmsg(m_conn->handle());
        return resultCode(rc);
    }
    row.clear();
    for (int i = 0; i < sqlite3_column_count(stmt.get()); ++i) row.push_back(columnValue(stmt.get(), i));
    return DB_OK;
}

long long ProcCall::changes() const { return sqlite3_changes64(m_conn->handle()); }
long long ProcCall::lastInsertId() const { return sqlite3_last_insert_rowid(m_conn->handle()); }

}  // namespace zk::db
