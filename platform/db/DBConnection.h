#pragma once
// Internal to the layer: one SQLite connection with its cache of prepared
// statements, and the process's pool of connections per catalogue file.
#include <sqlite3.h>
#include <sys/types.h>

#include <memory>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "platform/db/DBCatalog.h"
#include "platform/db/DBValue.h"

namespace zk::db {

// A layer result code for an SQLite result code.
int resultCode(int sqliteCode);

class Connection {
public:
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // Opens the catalogue, creating its schema (and the history file's) when missing.
    static std::unique_ptr<Connection> open(const CatalogPaths& paths, int& code, std::string& error);

    sqlite3* handle() const { return m_db; }
    const std::string& mainPath() const { return m_paths.main; }
    pid_t ownerPid() const { return m_pid; }

    // The cache slot of one statement text (stable for the connection's life).
    using Slot = std::vector<sqlite3_stmt*>;
    // A prepared statement for sql, from the cache or new, and its slot; null with code and error set.
    sqlite3_stmt* checkout(const std::string& sql, Slot*& slot, int& code, std::string& error);
    // Resets the statement and keeps it in its slot for the next checkout of the same text.
    void checkin(Slot* slot, sqlite3_stmt* stmt);

    void setTimeout(int seconds);
    // Runs SQL without results (one or more statements): 0 or an error code.
    int exec(const char* sql, std::string& error);
    bool inTransaction() const { return !sqlite3_get_autocommit(m_db); }

    // Transaction control through statements prepared once per connection.
    int begin(std::string& error);  // BEGIN IMMEDIATE
    int beginRead(std::string& error);  // BEGIN (takes no lock until the first read)
    int commit(std::string& error);
    int rollback(std::string& error);
    // The savepoint around a procedure body, opened and kept the same way.
    int openBodySavepoint(std::string& error);  // SAVEPOINT zkbody
    int keepBodySavepoint(std::string& error);  // RELEASE zkbody

    // The history file is attached only while a family of the history database
    // needs it: a write transaction locks every attached file. Attaching is
    // refused inside a transaction (SQLite cannot attach there).
    int attachHistory(std::string& error);
    void detachHistory();
    bool historyAttached() const { return m_historyAttached; }

private:
    Connection() = default;
    enum Control { kBegin, kBeginRead, kCommit, kRollback, kSavepoint, kRelease, kControls };
    int control(Control which, std::string& error);

    sqlite3* m_db = nullptr;
    CatalogPaths m_paths;
    pid_t m_pid = 0;
    int m_timeoutSeconds = -1;
    bool m_historyAttached = false;
    sqlite3_stmt* m_controls[kControls] = {};
    std::unordered_map<std::string, Slot> m_idle;
    size_t m_idleCount = 0;
};

// A connection borrowed from the pool by one thread; it goes back when the
// lease ends, from whichever thread ends it.
class ConnectionLease {
public:
    ConnectionLease() = default;
    ConnectionLease(std::unique_ptr<Connection> conn, std::thread::id holder)
        : m_conn(std::move(conn)), m_holder(holder) {}
    ~ConnectionLease();
    ConnectionLease(ConnectionLease&&) = default;
    ConnectionLease& operator=(ConnectionLease&& other);

    Connection* get() const { return m_conn.get(); }
    explicit operator bool() const { return bool(m_conn); }
    void reset();

private:
    std::unique_ptr<Connection> m_conn;
    std::thread::id m_holder;  // the thread that took it
};

// A pooled connection to the catalogue of the settings. When the pool's cap
// of open connections is reached, waits up to timeoutSeconds for one to come
// back, then fails with the retryable busy code. A thread that already holds
// a connection never waits: it is given one past the cap, closed again when it
// comes back while the pool is over its cap.
ConnectionLease acquireConnection(int& code, std::string& error, int timeoutSeconds = defaultQueryTimeout());
// The connections this process holds open on catalogue files, idle or leased.
size_t openConnections();
// Run when the process exits or the layer is unloaded: closes every idle
// connection (SQLite then folds each write-ahead log into its database file
// and removes the log and its shared memory) and, from then on, each one that
// comes back from a thread or a wrapper that outlived it. A forked child lets
// its parent's connections go without closing them.
void closeConnectionsForExit();

// Binds params to stmt from position 1 on: 0 or an error code.
int bindParams(sqlite3_stmt* stmt, const DBRowValues& params, int first = 1);
// The value of result column i.
DBValue columnValue(sqlite3_stmt* stmt, int i);

// A checked-out statement that goes back to its connection's cache.
class StatementHandle {
public:
    StatementHandle() = default;
    StatementHandle(Connection* conn, Connection::Slot* slot, sqlite3_stmt* stmt)
        : m_conn(conn), m_slot(slot), m_stmt(stmt) {}
    ~StatementHandle() { reset(); }
    StatementHandle(StatementHandle&& other) noexcept { *this = std::move(other); }
    StatementHandle& operator=(StatementHandle&& other) noexcept;

    sqlite3_stmt* get() const { return m_stmt; }
    explicit operator bool() const { return m_stmt != nullptr; }
    void reset();

private:
    Connection* m_conn = nullptr;
    Connection::Slot* m_slot = nullptr;
    sqlite3_stmt* m_stmt = nullptr;
};

// A statement for sql on conn, not yet bound; an empty handle with code and error on failure.
StatementHandle checkoutStatement(Connection* conn, const std::string& sql, int& code, std::string& error);
// Prepares sql on conn and binds params; an empty handle with code and error on failure.
StatementHandle prepare(Connection* conn, const std::string& sql, const DBRowValues& params, int& code,
                        std::string& error);

}  // namespace zk::db
