#include "platform/db/DBConnection.h"

#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <mutex>
#include <set>
#include <vector>

#include "platform/db/DBBusyWait.h"
#include "platform/db/DBMutation.h"
#include "platform/db/DBResult.h"
#include "platform/db/DBSchema.h"
#include "platform/db/DBSqlFunctions.h"
#include "platform/files/PrivateFolder.h"
#include "platform/seams/Seams.h"
#include "platform/settings/DataFolder.h"
#include "platform/settings/SettingValue.h"
#include "platform/settings/KeptSetting.h"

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

struct IdleConnection {
    std::unique_ptr<Connection> conn;
    uint64_t since;  // monotonic milliseconds
};

// A thread waiting in line for a connection.
struct Waiter {
    std::condition_variable wake;
};

// The process's connections: at most a cap of threads hold connections at
// once, so that many sessions cannot use up the descriptors; the others wait
// in line, first come first served. A connection left idle past a time is
// closed.
//
// A thread that holds a connection and asks for another (a handler reading a
// second table while a first one's cursor is open) is never made to wait: were
// it to wait, a cap's worth of such threads would each hold one and wait for
// one another forever. Up to the cap of such second connections are kept open
// for the next ones; past twice the cap a connection that comes back is
// closed, so the pool stays within the descriptor limit that the default cap
// is a sixteenth of.
struct Pool {
    std::mutex lock;
    size_t open = 0;  // this process's own connections, idle or leased
    std::unordered_map<std::thread::id, int> leased;  // per thread that took them
    std::deque<Waiter*> waiting;  // threads that hold none, in the order they came
    std::unordered_map<std::string, std::deque<IdleConnection>> idle;  // per catalogue file, oldest first
    bool exiting = false;  // the process is ending: a connection that comes back is closed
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

// The process id, asked of the system once and again in a forked child only:
// every lease compares it with its connection's owner.
std::atomic<pid_t> g_pid{0};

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
void unlockInChild() {
    g_pid.store(getpid(), std::memory_order_relaxed);
    pool().open = 0;  // the parent's connections are never used here
    pool().leased.clear();
    pool().waiting.clear();
    unlockAfterFork();
}

Pool& pool() {
    static Pool* p = [] {
        auto* made = new Pool;  // outlives every static wrapper
        g_pid.store(getpid(), std::memory_order_relaxed);
        pthread_atfork(lockForFork, unlockAfterFork, unlockInChild);
        return made;
    }();
    return *p;
}

pid_t processId() {
    pool();  // registers the fork handler that keeps the id current
    return g_pid.load(std::memory_order_relaxed);
}

// The catalogue's files are the server's alone: their folder is made 0700 and
// a missing file is made 0600 before SQLite opens it, since SQLite would make
// it 0644 and gives the WAL and shared-memory files the mode of the database.
void makePrivateFile(const std::string& path) {
    std::string ignored;
    std::string parent = std::filesystem::path(path).parent_path().string();
    if (!parent.empty()) zk::files::makePrivateFolders(parent, ignored);
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return;
    ::fchmod(fd, 0600);
    ::close(fd);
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
    makePrivateFile(path);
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
    setBusyWait(db, defaultQueryTimeout() * 1000);
    // Temporary files in memory: a savepoint's journal then grows in small
    // pieces. On disk-backed settings it takes one 64 KiB block, and freeing
    // that block at each release made the allocator hand pages back to the
    // system mid-transaction, which stalls every other stream's thread.
    code = execOn(db, "PRAGMA journal_mode = WAL; PRAGMA synchronous = NORMAL; PRAGMA temp_store = MEMORY", error);
    if (code == DB_OK && registerSqlFunctions(db) != SQLITE_OK) {
        error = errorOf(db, SQLITE_ERROR);
        code = resultCode(SQLITE_ERROR);
    }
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
        if (prepared.paths.count({processId(), path})) return DB_OK;
    }
    int code = DB_OK;
    sqlite3* db = openFile(path, code, error);
    if (!db) return code;
    code = ensureSchema(db, ddl, version, error);
    sqlite3_close_v2(db);
    if (code == DB_OK) {
        std::lock_guard<std::mutex> guard(prepared.lock);
        prepared.paths.insert({processId(), path});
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

namespace {
// Every lease asks for the path: the setting is read again only after the
// settings changed.
const std::string& mainCatalogPath() {
    thread_local settings::KeptSetting setting("Database", "CATALOG_PATH");
    thread_local std::string defaultPath;
    if (const auto& set = setting.get(); set && !set->empty()) return *set;
    defaultPath = zk::settings::dataFolder() + "/catalog.db";
    return defaultPath;
}
}  // namespace

CatalogPaths catalogPaths() {
    CatalogPaths paths;
    paths.main = mainCatalogPath();
    auto history = settings::get("Database", "HISTORY_PATH");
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
        mainDDL = s.main + "\n" + s.platformTables;
        if (mainDDL == "\n") mainDDL.clear();
        historyDDL = s.history;
        version = s.version;
    }
    code = prepareHistory(paths.history, historyDDL, version, error);
    if (code != DB_OK) return nullptr;
    std::unique_ptr<Connection> conn(new Connection);
    conn->m_paths = paths;
    conn->m_pid = processId();
    conn->m_db = openFile(paths.main, code, error);
    if (!conn->m_db) return nullptr;
    conn->m_timeoutSeconds = defaultQueryTimeout();
    code = ensureSchema(conn->m_db, mainDDL, version, error);
    if (code != DB_OK) return nullptr;
    return conn;
}

Connection::~Connection() {
    for (auto& [sql, slot] : m_idle)
        for (sqlite3_stmt* stmt : slot) sqlite3_finalize(stmt);
    for (sqlite3_stmt* stmt : m_controls) sqlite3_finalize(stmt);
    sqlite3_close_v2(m_db);
}

int Connection::control(Control which, std::string& error) {
    static const char* const kSql[kControls] = {"BEGIN IMMEDIATE", "BEGIN", "COMMIT", "ROLLBACK",
                                                "SAVEPOINT zkbody", "RELEASE zkbody"};
    sqlite3_stmt*& stmt = m_controls[which];
    int rc = stmt ? SQLITE_OK : sqlite3_prepare_v3(m_db, kSql[which], -1, SQLITE_PREPARE_PERSISTENT, &stmt, nullptr);
    const bool writing = sqlite3_txn_state(m_db, nullptr) == SQLITE_TXN_WRITE;
    if (rc == SQLITE_OK) rc = sqlite3_step(stmt);
    if (stmt) sqlite3_reset(stmt);
    if (writing && sqlite3_get_autocommit(m_db)) writeTransactionEnded();
    if (rc == SQLITE_DONE || rc == SQLITE_OK) return DB_OK;
    error = errorOf(m_db, rc);
    return resultCode(rc);
}

int Connection::begin(std::string& error) { return control(kBegin, error); }
int Connection::beginRead(std::string& error) { return control(kBeginRead, error); }
int Connection::commit(std::string& error) { return control(kCommit, error); }
int Connection::rollback(std::string& error) { return control(kRollback, error); }
int Connection::openBodySavepoint(std::string& error) { return control(kSavepoint, error); }
int Connection::keepBodySavepoint(std::string& error) { return control(kRelease, error); }

int Connection::attachHistory(std::string& error) {
    if (m_historyAttached) return DB_OK;
    if (inTransaction()) {
        error = "the history database cannot join a transaction that has begun; make its wrappers before the start";
        return DB_BAD_CALL;
    }
    int code = DB_OK;
    StatementHandle attach = prepare(this, "ATTACH DATABASE ? AS history", {DBValue(m_paths.history)}, code, error);
    if (!attach) return code;
    int rc = sqlite3_step(attach.get());
    if (rc != SQLITE_DONE) {
        error = errorOf(m_db, rc);
        return resultCode(rc);
    }
    m_historyAttached = true;
    return DB_OK;
}

void Connection::detachHistory() {
    std::string ignored;
    if (m_historyAttached && !inTransaction() && execOn(m_db, "DETACH DATABASE history", ignored) == DB_OK)
        m_historyAttached = false;
}

sqlite3_stmt* Connection::checkout(const std::string& sql, Slot*& slot, int& code, std::string& error) {
    const std::string& text = mutation::atCheckout(m_db, sql);  // sql itself but in a mutation pass
    slot = &m_idle[sql];
    if (!slot->empty()) {
        sqlite3_stmt* stmt = slot->back();
        slot->pop_back();
        --m_idleCount;
        return stmt;
    }
    sqlite3_stmt* stmt = nullptr;
    int rc = sqlite3_prepare_v3(m_db, text.c_str(), int(text.size()), SQLITE_PREPARE_PERSISTENT, &stmt, nullptr);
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
    setBusyWait(m_db, seconds * 1000);
    m_timeoutSeconds = seconds;
}

int Connection::exec(const char* sql, std::string& error) { return execOn(m_db, sql, error); }

ConnectionLease::~ConnectionLease() { reset(); }

ConnectionLease& ConnectionLease::operator=(ConnectionLease&& other) {
    if (this != &other) {
        reset();
        m_conn = std::move(other.m_conn);
        m_holder = other.m_holder;
    }
    return *this;
}

namespace {

// Default cap: a sixteenth of the descriptor limit (a connection holds three
// or four descriptors, six with the history file), between 4 and 64.
size_t defaultConnectionCap() {
    rlimit limit{};
    rlim_t files = getrlimit(RLIMIT_NOFILE, &limit) == 0 ? limit.rlim_cur : 1024;
    return size_t(std::clamp<rlim_t>(files / 16, 4, 64));
}

unsigned long long numberSetting(const char* key, unsigned long long fallback) {
    auto text = settings::get("Database", key);
    unsigned long long value = 0;
    return text && settings::parseNumber(*text, value) ? value : fallback;
}

size_t connectionCap() {
    static settings::OncePerProcess<size_t> cap;
    return cap.get([] { return size_t(std::max(1ULL, numberSetting("MAX_CONNECTIONS", defaultConnectionCap()))); });
}

uint64_t idleMillis() {
    static settings::OncePerProcess<uint64_t> idle;
    return idle.get([] { return uint64_t(numberSetting("CONNECTION_IDLE_SECONDS", 60)) * 1000; });
}

// Moves a connection out of the pool's list into closing (closed after the
// pool's lock is let go); a fork's copy is let go unclosed and uncounted.
void dropIdle(Pool& p, IdleConnection& idle, std::vector<std::unique_ptr<Connection>>& closing) {
    if (idle.conn->ownerPid() != processId()) {
        (void)idle.conn.release();
        return;
    }
    --p.open;
    closing.push_back(std::move(idle.conn));
}

// A thread reads the clock before it takes the pool's lock, so a connection
// put back meanwhile by another thread may be stamped later than now: it has
// not been idle at all (a difference taken the other way round would wrap).
void closeStale(Pool& p, uint64_t now, std::vector<std::unique_ptr<Connection>>& closing) {
    const uint64_t limit = idleMillis();
    for (auto& [path, list] : p.idle)
        while (!list.empty() && now >= list.front().since + limit) {
            dropIdle(p, list.front(), closing);
            list.pop_front();
        }
}

// The most recently used idle connection of this process for path, or null.
std::unique_ptr<Connection> takeIdle(Pool& p, const std::string& path, std::vector<std::unique_ptr<Connection>>& closing) {
    auto& list = p.idle[path];
    while (!list.empty()) {
        IdleConnection idle = std::move(list.back());
        list.pop_back();
        if (idle.conn->ownerPid() == processId()) return std::move(idle.conn);
        dropIdle(p, idle, closing);
    }
    return nullptr;
}

void countLease(Pool& p, std::thread::id holder) { ++p.leased[holder]; }

void uncountLease(Pool& p, std::thread::id holder) {
    auto it = p.leased.find(holder);
    if (it != p.leased.end() && --it->second <= 0) p.leased.erase(it);
}

bool roomForAnotherHolder(const Pool& p) { return p.leased.size() < connectionCap(); }

// Wakes the first thread in line once there is room for it.
void wakeNext(Pool& p) {
    if (!p.waiting.empty() && roomForAnotherHolder(p)) p.waiting.front()->wake.notify_one();
}

// For a thread that holds no connection: waits its turn in line until fewer
// threads than the cap hold one. False when the deadline passed first.
bool waitForTurn(Pool& p, std::unique_lock<std::mutex>& guard, std::chrono::steady_clock::time_point deadline) {
    if (p.waiting.empty() && roomForAnotherHolder(p)) return true;
    Waiter me;
    p.waiting.push_back(&me);
    const auto myTurn = [&] { return p.waiting.front() == &me && roomForAnotherHolder(p); };
    while (!myTurn()) {
        if (me.wake.wait_until(guard, deadline) == std::cv_status::timeout && !myTurn()) {
            p.waiting.erase(std::find(p.waiting.begin(), p.waiting.end(), &me));
            wakeNext(p);
            return false;
        }
    }
    p.waiting.pop_front();
    return true;
}

// Connections kept open for reuse: the cap's, and as many for threads that hold two.
size_t connectionsKept() { return 2 * connectionCap(); }

// At the cap, an idle connection of another catalogue file makes room.
void makeRoom(Pool& p, const std::string& path, std::vector<std::unique_ptr<Connection>>& closing) {
    for (auto& [other, list] : p.idle)
        if (other != path && !list.empty() && p.open >= connectionCap()) {
            dropIdle(p, list.front(), closing);
            list.pop_front();
        }
}

}  // namespace

// A connection goes back to the pool only when it is clean: no open
// transaction (a caller that forgot to end one loses it here), the history
// file detached, and owned by this process.
void ConnectionLease::reset() {
    if (!m_conn) return;
    if (m_conn->ownerPid() != processId()) {
        (void)m_conn.release();  // a fork's copy: closing it would disturb the parent's locks
        return;
    }
    if (m_conn->inTransaction()) {
        std::string ignored;
        m_conn->rollback(ignored);
    }
    m_conn->detachHistory();
    m_conn->setTimeout(defaultQueryTimeout());
    std::vector<std::unique_ptr<Connection>> closing;
    Pool& p = pool();
    {
        const uint64_t now = seams::monotonicMillis();
        std::lock_guard<std::mutex> guard(p.lock);
        closeStale(p, now, closing);
        uncountLease(p, m_holder);
        if (p.exiting || p.open > connectionsKept()) {
            --p.open;
            closing.push_back(std::move(m_conn));
        } else {
            p.idle[m_conn->mainPath()].push_back({std::move(m_conn), now});
        }
        wakeNext(p);
    }
}

ConnectionLease acquireConnection(int& code, std::string& error, int timeoutSeconds) {
    const std::string& path = mainCatalogPath();  // the history path is needed only to open one
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(std::max(timeoutSeconds, 0));
    const std::thread::id self = std::this_thread::get_id();
    std::vector<std::unique_ptr<Connection>> closing;  // closed once the pool's lock is let go
    Pool& p = pool();
    {
        std::unique_lock<std::mutex> guard(p.lock);
        if (!p.leased.count(self) && !waitForTurn(p, guard, deadline)) {
            code = DB_BUSY;
            error = "no catalogue connection came free within " + std::to_string(std::max(timeoutSeconds, 0)) +
                    " s (all " + std::to_string(connectionCap()) + " are in use)";
            return {};
        }
        countLease(p, self);
        wakeNext(p);  // several may have come back at once
        closeStale(p, seams::monotonicMillis(), closing);
        if (std::unique_ptr<Connection> conn = takeIdle(p, path, closing)) return ConnectionLease(std::move(conn), self);
        makeRoom(p, path, closing);
        ++p.open;  // counted before opening, so that another thread sees it while this one opens it
    }
    CatalogPaths paths = catalogPaths();
    paths.main = path;
    std::unique_ptr<Connection> conn = Connection::open(paths, code, error);
    if (conn) return ConnectionLease(std::move(conn), self);
    std::lock_guard<std::mutex> guard(p.lock);
    --p.open;
    uncountLease(p, self);
    wakeNext(p);
    return {};
}

size_t openConnections() {
    Pool& p = pool();
    std::lock_guard<std::mutex> guard(p.lock);
    return p.open;
}

namespace {
// Closes every idle connection, of every catalogue file; for good also each
// one that comes back afterwards.
void closeAllIdle(bool forGood) {
    std::vector<std::unique_ptr<Connection>> closing;
    Pool& p = pool();
    {
        std::lock_guard<std::mutex> guard(p.lock);
        p.exiting = p.exiting || forGood;
        for (auto& [path, list] : p.idle)
            for (IdleConnection& idle : list) dropIdle(p, idle, closing);
        p.idle.clear();
    }
}

// Destroyed when the process exits or the layer is unloaded: after the static
// objects of the library and the programs built on the layer, so that the
// wrappers they keep have given their connections back.
struct ClosedAtExit {
    ~ClosedAtExit() { closeConnectionsForExit(); }
} g_closedAtExit;
}  // namespace

void closeIdleConnections() { closeAllIdle(false); }
void closeConnectionsForExit() { closeAllIdle(true); }

int createCatalog(const CatalogPaths& paths, std::string* error) {
    closeIdleConnections();
    {
        PreparedHistory& prepared = preparedHistory();
        std::lock_guard<std::mutex> guard(prepared.lock);
        prepared.paths.erase({processId(), paths.history});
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
