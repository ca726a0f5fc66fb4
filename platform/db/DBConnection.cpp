#include "platform/db/DBConnection.h"

#include <pthread.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <set>
#include <vector>

#include "platform/db/DBResult.h"
#include "platform/db/DBSchema.h"
#include "platform/settings/Settings.h"
#include "platform/settings/DataFolder.h"

namespace zk::db {
namespace {

// Statements kept per connection; past this a returned statement is finalized.
constexpr size_t kMaxIdleStatements = 512;

struct Schema {
    std::mutex lock;
    std::string main;
    std::string history;
    int version = 0;
    std::string platformTables;  // of the platform's own stand-ins, in the catalogue file
};

Schema& schema() {
    static Schema* s = new Schema;  // the fork handlers may run during exit
    return *s;
}

std::atomic<int> g_defaultTimeout{30};

struct Pool {
    std::mutex lock;
    std::unordered_map<std::string, std::vector<std::unique_ptr<Connection>>> idle;
};

// History files this process has already opened and given their schema.
struct PreparedHistory {
    std::mutex lock;
    std::set<std::pair<pid_t, std::string>> paths;
};

PreparedHistory& preparedHistory() {
    static PreparedHistory* p = new PreparedHistory;
    return *p;
}

Pool& pool();

// A fork while another thread holds one of these locks would leave it locked
// in the child forever: all are taken around the fork (none is ever held
// while another is taken, so their order does not matter).
void lockForFork() {
    pool().lock.lock();
    preparedHistory().lock.lock();
    schema().lock.lock();
}
void unlockAfterFork() {
    schema().lock.unlock();
    preparedHistory().lock.unlock();
    pool().lock.unlock();
}

Pool& pool() {
    static Pool* p = [] {
        auto* made = new Pool;  // outlives every static wrapper
        pthread_atfork(lockForFork, unlockAfterFork, unlockAfterFork);
        return made;
    }();
    return *p;
}

void makeParentFolder(const std::string& path) {
    std::error_code ignored;
    std::filesystem::path parent = std::filesystem::path(path).parent_path();
    if (!parent.empty()) std::filesystem::create_directories(parent, ignored);
}

std::string errorOf(sqlite3* db, int rc) { return db ? sqlite3_errmsg(db) : sqlite3_errstr(rc); }

int execOn(sqlite3* db, const char* sql, std::string& error) {
    char* message = nullptr;
    int rc = sqlite3_exec(db, sql, nullptr, nullptr, &message);
    if (rc == SQLITE_OK) return DB_OK;
    error = message ? message : sqlite3_errstr(rc);
    sqlite3_free(message);
    return resultCode(rc);
}

// Opens one file in WAL mode with the busy time-out.
sqlite3* openFile(const std::string& path, int& code, std::string& error) {
    makeParentFolder(path);
    sqlite3* db = nullptr;
    int rc = sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX,
                             nullptr);
    if (rc != SQLITE_OK) {
        error = "cannot open the catalogue " + path + ": " + errorOf(db, rc);
        code = DB_NO_CATALOG;
        sqlite3_close_v2(db);
        return nullptr;
    }
    sqlite3_extended_result_codes(db, 1);
    sqlite3_busy_timeout(db, defaultQueryTimeout() * 1000);
    code = execOn(db, "PRAGMA journal_mode = WAL; PRAGMA synchronous = NORMAL", error);
    if (code != DB_OK) {
        sqlite3_close_v2(db);
        return nullptr;
    }
    return db;
}

int prepareHistory(const std::string& path, const std::string& ddl, int version, std::string& error) {
    PreparedHistory& prepared = preparedHistory();
    {
        std::lock_guard<std::mutex> guard(prepared.lock);
        if (prepared.paths.count({getpid(), path})) return DB_OK;
    }
    int code = DB_OK;
    sqlite3* db = openFile(path, code, error);
    if (!db) return code;
    code = ensureSchema(db, ddl, version, error);
    sqlite3_close_v2(db);
    if (code == DB_OK) {
        std::lock_guard<std::mutex> guard(prepared.lock);
        prepared.paths.insert({getpid(), path});
    }
    return code;
}

}  // namespace

int resultCode(int sqliteCode) {
    switch (sqliteCode & 0xff) {
        case SQLITE_OK:
        case SQLITE_ROW:
        case SQLITE_DONE: return DB_OK;
        case SQLITE_BUSY:
        case SQLITE_LOCKED: return DB_BUSY;
        default: return DB_SQLITE_BASE + (sqliteCode & 0xff);
    }
}

CatalogPaths catalogPaths() {
    CatalogPaths paths;
    auto main = settings::get("Database", "CATALOG_PATH");
    auto history = settings::get("Database", "HISTORY_PATH");
    paths.main = main && !main->empty() ? *main : zk::settings::dataFolder() + "/catalog.db";
    if (history && !history->empty())
        paths.history = *history;
    else
        paths.history = (std::filesystem::path(paths.main).parent_path() / "history.db").string();
    return paths;
}

void setSchema(std::string mainDDL, std::string historyDDL, int version) {
    Schema& s = schema();
    std::lock_guard<std::mutex> guard(s.lock);
    s.main = std::move(mainDDL);
    s.history = std::move(historyDDL);
    s.version = version;
}

void addPlatformTables(const std::string& ddl) {
    Schema& s = schema();
    std::lock_guard<std::mutex> guard(s.lock);
    s.platformTables += ddl + "\n";
}

void setDefaultQueryTimeout(int seconds) { g_defaultTimeout = seconds < 0 ? 0 : seconds; }
int defaultQueryTimeout() { return g_defaultTimeout; }

std::unique_ptr<Connection> Connection::open(const CatalogPaths& paths, int& code, std::string& error) {
    std::string mainDDL, historyDDL;
    int version = 0;
    {
        Schema& s = schema();
        std::lock_guard<std::mutex> guard(s.lock);
        if (!s.main.empty()) mainDDL = s.main + "\n" + s.platformTables;
        historyDDL = s.history;
        version = s.version;
    }
    code = prepareHistory(paths.history, historyDDL, version, error);
    if (code != DB_OK) return nullptr;
    std::unique_ptr<Connection> conn(new Connection);
    conn->m_paths = paths;
    conn->m_pid = getpid();
    conn->m_db = openFile(paths.main, code, error);
    if (!conn->m_db) return nullptr;
    conn->m_timeoutSeconds = defaultQueryTimeout();
    code = ensureSchema(conn->m_db, mainDDL, version, error);
    if (code != DB_OK) return nullptr;
    StatementHandle attach = prepare(conn.get(), "ATTACH DATABASE ? AS history", {DBValue(paths.history)}, code, error);
    if (!attach) return nullptr;
    int rc = sqlite3_step(attach.get());
    if (rc != SQLITE_DONE) {
        code = resultCode(rc);
        error = errorOf(conn->m_db, rc);
        return nullptr;
    }
    return conn;
}

Connection::~Connection() {
    for (auto& [sql, slot] : m_idle)
        for (sqlite3_stmt* stmt : slot) sqlite3_finalize(stmt);
    sqlite3_close_v2(m_db);
}

sqlite3_stmt* Connection::checkout(const std::string& sql, Slot*& slot, int& code, std::string& error) {
    slot = &m_idle[sql];
    if (!slot->empty()) {
        sqlite3_stmt* stmt = slot->back();
        slot->pop_back();
        --m_idleCount;
        return stmt;
    }
    sqlite3_stmt* stmt = nullptr;
    int rc = sqlite3_prepare_v3(m_db, sql.c_str(), int(sql.size()), SQLITE_PREPARE_PERSISTENT, &stmt, nullptr);
    if (rc != SQLITE_OK) {
        code = resultCode(rc);
        error = errorOf(m_db, rc);
        sqlite3_finalize(stmt);
        return nullptr;
    }
    return stmt;
}

// Every checkout binds all parameters again, so the old values need no clearing.
void Connection::checkin(Slot* slot, sqlite3_stmt* stmt) {
    sqlite3_reset(stmt);
    if (m_idleCount >= kMaxIdleStatements) {
        sqlite3_finalize(stmt);
        return;
    }
    slot->push_back(stmt);
    ++m_idleCount;
}

void Connection::setTimeout(int seconds) {
    if (seconds == m_timeoutSeconds) return;
    sqlite3_busy_timeout(m_db, seconds * 1000);
    m_timeoutSeconds = seconds;
}

int Connection::exec(const char* sql, std::string& error) { return execOn(m_db, sql, error); }

ConnectionLease::~ConnectionLease() { reset(); }

ConnectionLease& ConnectionLease::operator=(ConnectionLease&& other) {
    if (this != &other) {
        reset();
        m_conn = std::move(other.m_conn);
    }
    return *this;
}

// A connection goes back to the pool only when it is clean: no open
// transaction (a caller that forgot to end one loses it here) and owned by
// this process.
void ConnectionLease::reset() {
    if (!m_conn) return;
    if (m_conn->ownerPid() != getpid()) {
        (void)m_conn.release();  // a fork's copy: closing it would disturb the parent's locks
        return;
    }
    if (m_conn->inTransaction()) {
        std::string ignored;
        m_conn->exec("ROLLBACK", ignored);
    }
    m_conn->setTimeout(defaultQueryTimeout());
    Pool& p = pool();
    std::lock_guard<std::mutex> guard(p.lock);
    p.idle[m_conn->mainPath()].push_back(std::move(m_conn));
}

ConnectionLease acquireConnection(int& code, std::string& error) {
    CatalogPaths paths = catalogPaths();
    {
        Pool& p = pool();
        std::lock_guard<std::mutex> guard(p.lock);
        auto& idle = p.idle[paths.main];
        while (!idle.empty()) {
            std::unique_ptr<Connection> conn = std::move(idle.back());
            idle.pop_back();
            if (conn->ownerPid() == getpid()) return ConnectionLease(std::move(conn));
            (void)conn.release();  // inherited across fork: never touch it
        }
    }
    std::unique_ptr<Connection> conn = Connection::open(paths, code, error);
    return conn ? ConnectionLease(std::move(conn)) : ConnectionLease();
}

void closeIdleConnections() {
    std::unordered_map<std::string, std::vector<std::unique_ptr<Connection>>> closing;
    {
        Pool& p = pool();
        std::lock_guard<std::mutex> guard(p.lock);
        closing.swap(p.idle);
    }
    for (auto& [path, conns] : closing)
        for (auto& conn : conns)
            if (conn->ownerPid() != getpid()) (void)conn.release();
}

int createCatalog(const CatalogPaths& paths, std::string* error) {
    closeIdleConnections();
    {
        PreparedHistory& prepared = preparedHistory();
        std::lock_guard<std::mutex> guard(prepared.lock);
        prepared.paths.erase({getpid(), paths.history});
    }
    for (const std::string& file : {paths.main, paths.history})
        for (const char* suffix : {"", "-wal", "-shm", "-journal"}) std::remove((file + suffix).c_str());
    int code = DB_OK;
    std::string text;
    std::unique_ptr<Connection> conn = Connection::open(paths, code, text);
    if (error) *error = text;
    return conn ? DB_OK : code;
}

StatementHandle& StatementHandle::operator=(StatementHandle&& other) noexcept {
    if (this != &other) {
        reset();
        m_conn = other.m_conn;
        m_slot = other.m_slot;
        m_stmt = other.m_stmt;
        other.m_stmt = nullptr;
        other.m_conn = nullptr;
    }
    return *this;
}

void StatementHandle::reset() {
    if (m_stmt && m_conn) m_conn->checkin(m_slot, m_stmt);
    m_stmt = nullptr;
    m_conn = nullptr;
}

int bindParams(sqlite3_stmt* stmt, const DBRowValues& params, int first) {
    int index = first;
    for (const DBValue& value : params) {
        int rc = SQLITE_OK;
        if (auto* i = std::get_if<long long>(&value))
            rc = sqlite3_bind_int64(stmt, index, *i);
        else if (auto* d = std::get_if<double>(&value))
            rc = sqlite3_bind_double(stmt, index, *d);
        else if (auto* s = std::get_if<std::string>(&value))
            rc = sqlite3_bind_text(stmt, index, s->data(), int(s->size()), SQLITE_TRANSIENT);
        else
            rc = sqlite3_bind_null(stmt, index);
        if (rc != SQLITE_OK) return resultCode(rc);
        ++index;
    }
    return DB_OK;
}

DBValue columnValue(sqlite3_stmt* stmt, int i) {
    switch (sqlite3_column_type(stmt, i)) {
        case SQLITE_INTEGER: return DBValue(static_cast<long long>(sqlite3_column_int64(stmt, i)));
        case SQLITE_FLOAT: return DBValue(sqlite3_column_double(stmt, i));
        case SQLITE_NULL: return DBValue();
        default: {
            const unsigned char* text = sqlite3_column_text(stmt, i);
            return DBValue(std::string(reinterpret_cast<const char*>(text), size_t(sqlite3_column_bytes(stmt, i))));
        }
    }
}

StatementHandle checkoutStatement(Connection* conn, const std::string& sql, int& code, std::string& error) {
    Connection::Slot* slot = nullptr;
    sqlite3_stmt* stmt = conn->checkout(sql, slot, code, error);
    return stmt ? StatementHandle(conn, slot, stmt) : StatementHandle();
}

StatementHandle prepare(Connection* conn, const std::string& sql, const DBRowValues& params, int& code,
                        std::string& error) {
    StatementHandle handle = checkoutStatement(conn, sql, code, error);
    if (!handle) return {};
    sqlite3_stmt* stmt = handle.get();
    if (int rc = bindParams(stmt, params); rc != DB_OK) {
        code = rc;
        error = sqlite3_errmsg(conn->handle());
        return {};
    }
    if (sqlite3_bind_parameter_count(stmt) != int(params.size())) {
        code = DB_BAD_CALL;
        error = "the statement takes " + std::to_string(sqlite3_bind_parameter_count(stmt)) + " values, " +
                std::to_string(params.size()) + " given: " + sql;
        return {};
    }
    return handle;
}

}  // namespace zk::db
