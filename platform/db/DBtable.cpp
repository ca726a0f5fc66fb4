/*
 * Runs the reads, writes and procedure calls of a wrapper bound to a record in the caller's
 * memory. initFamily supplies the descriptor and the record; clauses and inputs are set next, and
 * startQuery then opens an SQL statement or runs a registered body. fetchNext fills the record
 * from whichever of the two is open, one row per call. Writes build their SQL from the same
 * descriptor. Impl holds the connection lease, the prepared statements and the state of the open
 * walk, and closeWalk must end one walk before the next begins. fail keeps the last error for
 * getErrorStr.
 */
#include "platform/db/DBtable.h"

#include <cstdarg>
#include <cstdint>
#include <cstring>
#include <unordered_map>

#include "platform/db/DBCallTimeout.h"
#include "platform/db/DBConnection.h"
#include "platform/db/DBFaults.h"
#include "platform/db/DBFormat.h"
#include "platform/db/DBMutation.h"
#include "platform/db/DBProcRegistry.h"
#include "platform/db/DBReadSnapshot.h"
#include "platform/db/DBRecord.h"
#include "platform/db/DBTextWidth.h"
#include "platform/db/DBtran.h"
#include "platform/db/ZKDBRowBase.h"
#include "platform/log/log_error.h"

using namespace zk::db;

namespace {

// Stays -1 while no body runs on this thread.
thread_local int t_runningCallTimeout = -1;

// Notes the busy time-out of a body's call while the body runs.
class RunningCall {
public:
    // The outer value is saved before it is replaced, so nested calls unwind correctly: a body
    // running with 30 that calls one with 5 sees 30 again afterwards.
    explicit RunningCall(int timeoutSeconds) : m_outer(t_runningCallTimeout) { t_runningCallTimeout = timeoutSeconds; }
    ~RunningCall() { t_runningCallTimeout = m_outer; }
    RunningCall(const RunningCall&) = delete;
    RunningCall& operator=(const RunningCall&) = delete;

private:
    int m_outer;  // the call a body runs inside of, if any
};

}  // namespace

int zk::db::runningCallTimeout() { return t_runningCallTimeout; }

bool DBtable::b_newDBBase = true;
FXCriticalSection DBtable::DBCriticalSection;

struct DBtable::Impl {
    // Declared first and so destroyed last, after the statement handles that were prepared on its
    // connection.
    ConnectionLease lease;  // wrappers without a transaction
    StatementText where;
    StatementText call;     // text-mode procedure inputs or a cursor's statement
    std::vector<std::unique_ptr<ZKDBDataTypeBase>> bound;
    std::string selectSql;  // the last select and what it was made of
    size_t selectListEnd = 0;  // where its "SELECT <every column> FROM <object>" ends
    // The clauses selectSql was built from; a difference in one of them makes the text be built
    // again.
    struct {
        std::string where;
        std::string order;
        int top = 0;
    } selectFor;
    std::string insertSql;
    // The wrapper's query and insert statements stay checked out between
    // calls (reset, so they hold no snapshot) and are bound again when the
    // same text runs on the same connection.
    StatementHandle query;
    std::string querySql;
    // Not owned. A prepared statement works only on the connection it was made on, so reuse
    // depends on this pointer matching.
    Connection* queryConn = nullptr;
    bool walking = false;  // a walk over the query is open
    StatementHandle insert;
    Connection* insertConn = nullptr;
    // A body's output: the rows it kept as values, then the query it
    // streams, read as the rows are fetched.
    std::vector<DBRowValues> bodyRows;
    size_t bodyNext = 0;
    // Set when a body has succeeded and cleared by closeWalk, so it tells an open result without
    // rows from no result at all.
    bool bodyOpen = false;
    StatementHandle bodyStream;
    bool bodyStreamStarted = false;  // its first row has been handed over

    // Ends the current read but keeps the query prepared for the next one. The reset matters: a
    // statement left in mid-walk would go on holding its read snapshot. Calling this with nothing
    // open does no harm.
    void closeWalk() {
        if (walking) sqlite3_reset(query.get());
        walking = false;
        bodyRows.clear();
        bodyNext = 0;
        bodyOpen = false;
        bodyStream.reset();
        bodyStreamStarted = false;
    }

    // The walk is closed first because closeWalk still needs the query handle. The connection
    // pointers are cleared along with the handles, so a later call prepares afresh.
    void releaseStatements() {
        closeWalk();
        query.reset();
        queryConn = nullptr;
        querySql.clear();
        insert.reset();
        insertConn = nullptr;
    }
};

DBtable::DBtable(const char* objectName, int database, DBtran* tran)
    : m_objectName(objectName ? objectName : ""), m_database(database), m_tran(tran), m_impl(std::make_unique<Impl>()) {}

DBtable::~DBtable() {
    // Statements are let go before the transaction forgets this wrapper. The lock is the one
    // joinTransaction holds while it enrols.
    m_impl->releaseStatements();
    if (m_tran) {
        FXCriticalSectionGuard guard(DBCriticalSection);
        m_tran->removeObject(this);
    }
}

// ---- the family's half -------------------------------------------------

// Most handlers never look at the cells, so a wrapper does not build them.
ZKDBRowBase* DBtable::getRow() const {
    // Built at the first call and kept; the result is null when the family has set no maker.
    if (!m_row && m_makeRow) m_row.reset(m_makeRow());
    return m_row.get();
}

void DBtable::initFamily(const ZKDBFamilyDesc& desc, void* record, void* indicators) {
    // Descriptor and record are kept as pointers, not copied, so both must outlive the wrapper's
    // use of them.
    m_desc = &desc;
    m_record = record;
    m_kind = desc.kind;
    m_columnList = desc.columnList;
    if (desc.kind == ZKDB_TABLE) {
        m_serialColumn = desc.serialColumn >= 0 ? desc.columns[desc.serialColumn].name : "";
        // Points into the caller's record, at its base address plus the column's byte offset.
        m_serialMember = desc.serialColumn >= 0 ? static_cast<char*>(record) + desc.columns[desc.serialColumn].offset
                                                : nullptr;
        m_serialReserved = nullptr;
    }
    m_description = desc.description;
    if (desc.kind == ZKDB_TABLE) setOrderBy(desc.order);
    dataBindClearFirstTime();
    setExtIndicatorArray(indicators);
}

void DBtable::joinTransaction(int line) {
    if (m_desc && m_desc->signature) {
        std::strncpy(m_signature, m_desc->signature, sizeof m_signature - 1);
        // strncpy writes no terminator when the source fills the space it is given.
        m_signature[sizeof m_signature - 1] = 0;
    }
    // The catch below does not rethrow, so a failing addObject still leads to the unlock at the
    // end.
    DBCriticalSection.Lock();
    if (m_tran) {
        try {
            m_tran->addObject(this);
        } catch (...) {
            // Without its transaction the wrapper would write outside the
            // caller's unit of work: it refuses every operation instead.
            log_error(m_desc ? m_desc->headerPath : "", line, "%s Constructor [0x%08x], caught an exception",
                      m_desc ? m_desc->className : m_objectName.c_str(),
                      static_cast<unsigned>(reinterpret_cast<uintptr_t>(this)));
            // Clearing m_tran alone would make connection() fall back to a lease; this flag makes
            // ensureUsable refuse before that. The cleared pointer also keeps the destructor from
            // removing an object that was never enrolled.
            m_unusable = true;
            m_tran = nullptr;
        }
    }
    DBCriticalSection.Unlock();
}

void DBtable::setOrderBy(const char* order) { m_order = order ? order : ""; }

// The select list is made when a wrapper of the family first reads (selectSql).
void DBtable::dataBindClearFirstTime() {}

void DBtable::dataBindClear() {
    m_impl->releaseStatements();
    // Without a record, startQuery and the row writes answer DB_BAD_CALL instead of touching
    // memory the caller may have freed.
    m_record = nullptr;
}

void DBtable::setExtIndicatorArray(void* indicators) {
    if (b_newDBBase) m_connObject.setExtIndicatorArray(indicators);
}

// ---- inputs --------------------------------------------------------------

void DBtable::ClearBoundInputs() {
    m_impl->bound.clear();
    m_boundInputs = false;
}

// The wrapper takes ownership of the cell and deletes it when the inputs are cleared or replaced.
void DBtable::BindInput(ZKDBDataTypeBase* cell) { m_impl->bound.emplace_back(cell); }

int DBtable::valuesClauseCheck(size_t size) {
    // The size only reserves room in advance; no limit is enforced.
    m_impl->call.sql.reserve(size);
    return DB_OK;
}

int DBtable::querySizeCheck(size_t size, bool) { return valuesClauseCheck(size); }

int DBtable::CallDBsprintfWrapper(const char* format, ...) {
    va_list args;
    va_start(args, format);
    m_impl->call = formatStatement(format, args);
    va_end(args);
    m_impl->bound.clear();
    // Text inputs replace bound cells: with the flag off, getCallInputs reads the parameters of
    // the formatted text.
    m_boundInputs = false;
    return m_impl->call.error ? fail(m_impl->call.error, m_impl->call.errorText) : DB_OK;
}

DBRowValues DBtable::getCallInputs() const {
    if (!m_boundInputs) return m_impl->call.params;
    DBRowValues inputs;
    inputs.reserve(m_impl->bound.size());
    // Each cell kind has its own type code, so the cast follows the code
    // (every procedure call passes here: no run-time type search).
    for (const auto& cell : m_impl->bound) {
        const ZKDBDataTypeBase* c = cell.get();
        // A null still takes its place in the list, so the inputs after it keep their positions.
        if (!c || c->isNull()) {
            inputs.emplace_back();
            continue;
        }
        // The casts are unchecked and rely on the type code being true to the cell's class. A new
        // cell kind needs a case here, since an unlisted code is passed on as null.
        switch (c->getDataType()) {
            case 1: inputs.emplace_back(static_cast<long long>(static_cast<const ZKDBInt*>(c)->value())); break;
            case 2: inputs.emplace_back(static_cast<double>(static_cast<const ZKDBFloat*>(c)->value())); break;
            case 4: inputs.emplace_back(static_cast<const ZKDBInt64*>(c)->value()); break;
            case 5: inputs.emplace_back(zkdbFormatTimestamp(static_cast<const ZKDB_datetime*>(c)->value())); break;
            case 6: inputs.emplace_back(static_cast<const ZKDB_string*>(c)->value()); break;
            default: inputs.emplace_back();
        }
    }
    return inputs;
}

std::string DBtable::getCallText() const {
    // A cursor with SQL of its own is shown as that statement. Other calls are shown as the object
    // name, a space and the inputs parted by commas, such as "name 1,2".
    if (m_kind == ZKDB_CURSOR && m_desc && m_desc->sql) return renderStatement(m_impl->call);
    std::string text = m_objectName;
    if (!m_boundInputs) {
        std::string inputs = renderStatement(m_impl->call);
        // Inputs that already begin with a space are appended as they are, so no second one is
        // added.
        return inputs.empty() || inputs[0] == ' ' ? text + inputs : text + " " + inputs;
    }
    DBRowValues inputs = getCallInputs();
    for (size_t i = 0; i < inputs.size(); ++i) {
        text += i ? ',' : ' ';
        text += sqlLiteral(inputs[i]);
    }
    return text;
}

// ---- clauses ------------------------------------------------------------

namespace {
// A where or set text of a table that holds a text too long for its column is
// refused whole; the log names the text's length, never the text.
void refuseOverlongTexts(const ZKDBFamilyDesc* desc, int kind, StatementText& text) {
    // An error from formatting is kept rather than overwritten, and only tables have their texts
    // checked.
    if (text.error || kind != ZKDB_TABLE || !desc) return;
    text.error = checkTextWidths(*desc, text, text.errorText);
    if (text.error) log_error(__FILE__, __LINE__, "%s", text.errorText.c_str());
}
}  // namespace

void DBtable::setWhere(const char* format, ...) {
    va_list args;
    va_start(args, format);
    m_impl->where = formatStatement(format, args);
    va_end(args);
    // setWhere returns nothing, so an error stays in the clause until an operation that uses the
    // clause refuses to run.
    refuseOverlongTexts(m_desc, m_kind, m_impl->where);
}

// The sort order, the call inputs and the prepared query all stay; only the where text, the row
// limit and an open walk go.
void DBtable::resetClauses() {
    m_impl->closeWalk();
    m_impl->where = StatementText{};
    m_top = 0;
}

// ---- errors -------------------------------------------------------------

int DBtable::fail(int code, const std::string& text) {
    m_errorCode = code;
    m_errorText = text;
    return code;
}

const char* DBtable::getErrorStr(int code) {
    // The stored text belongs to the last failure only; asking about another code gives the
    // general text for that code.
    if (code == m_errorCode && !m_errorText.empty()) return m_errorText.c_str();
    return resultText(code);
}

int DBtable::ensureUsable() {
    if (!m_unusable) return DB_OK;
    return fail(DB_NOT_REGISTERED, std::string(m_desc ? m_desc->className : m_objectName) +
                                       " is not enrolled in its transaction; nothing is run");
}

// Picks the connection in a fixed order: the wrapper's transaction, then the current read
// snapshot, then a lease of its own. A wrapper that uses history passes over the snapshot. On
// failure it returns null with the error already recorded by fail, so callers just return the
// code.
Connection* DBtable::connection(int& code) {
    std::string error;
    Connection* conn = nullptr;
    if (m_tran) {
        conn = m_tran->connection(code, error);
    } else if (Connection* snapshot = DBReadSnapshot::current(); snapshot && !usesHistory()) {
        conn = snapshot;
    } else {
        // Taken at the first need and then held, so later calls without a transaction find the
        // same connection and can reuse their prepared statements.
        if (!m_impl->lease)
            m_impl->lease = acquireConnection(code, error, m_timeoutSeconds >= 0 ? m_timeoutSeconds : defaultQueryTimeout());
        conn = m_impl->lease.get();
    }
    // The assignment inside the condition is intended: a failed attach leaves its code and drops
    // the connection, which leads into the common error path below.
    if (conn && usesHistory() && (code = conn->attachHistory(error))) conn = nullptr;
    if (!conn) {
        fail(code, error);
        return nullptr;
    }
    // Set on each call because the connection may last have served a wrapper with another
    // time-out. A negative setting means the default.
    conn->setTimeout(m_timeoutSeconds >= 0 ? m_timeoutSeconds : defaultQueryTimeout());
    return conn;
}

void DBtable::transactionGone() {
    // The statements go while the wrapper still exists but its transaction does not. Afterwards
    // the wrapper stays unusable: with m_tran merely null it would go on over a lease, outside the
    // unit of work it was made for.
    m_impl->releaseStatements();
    m_tran = nullptr;
    m_unusable = true;
}

// Unlike transactionGone, this keeps the enrolment and the prepared statements, so the wrapper can
// be used again.
void DBtable::transactionEnded() { m_impl->closeWalk(); }

// ---- reading ------------------------------------------------------------

namespace {
// "SELECT <every column> FROM <object>" of a family, made once per thread:
// handlers make a new wrapper for every request.
const std::string& selectPrefix(const ZKDBFamilyDesc& desc, const std::string& object) {
    // Being per thread, the map needs no lock. Its key is the descriptor alone, so a descriptor
    // must always come with the same object name.
    thread_local std::unordered_map<const ZKDBFamilyDesc*, std::string> prefixes;
    std::string& prefix = prefixes[&desc];
    if (prefix.empty()) {
        prefix = "SELECT ";
        for (int i = 0; i < desc.columnCount; ++i) prefix.append(i ? ", " : "").append(desc.columns[i].sqlName);
        prefix.append(" FROM ").append(object);
    }
    return prefix;
}
}  // namespace

const std::string& DBtable::selectSql() const {
    Impl& impl = *m_impl;
    // Only the clause texts are compared. Changed parameter values need no new SQL, because they
    // are bound separately.
    if (impl.selectFor.where == impl.where.sql && impl.selectFor.order == m_order && impl.selectFor.top == m_top &&
        !impl.selectSql.empty())
        return impl.selectSql;
    impl.selectFor = {impl.where.sql, m_order, m_top};
    const std::string& prefix = selectPrefix(*m_desc, m_objectName);
    std::string& sql = impl.selectSql;
    // The 40 covers the joining words and the limit: " WHERE ", " ORDER BY " and " LIMIT " take 24
    // characters and an int at most 10 digits.
    sql.reserve(prefix.size() + impl.where.sql.size() + m_order.size() + 40);
    sql = prefix;
    impl.selectListEnd = prefix.size();
    if (!impl.where.sql.empty()) sql.append(" WHERE ").append(impl.where.sql);
    if (!m_order.empty()) sql.append(" ORDER BY ").append(m_order);
    if (m_top > 0) sql.append(" LIMIT ").append(std::to_string(m_top));
    return sql;
}

// Opens the read without delivering a row; the first one comes with fetchNext. Tables and cursors
// with SQL of their own run a statement here, while other kinds go to runBody.
int DBtable::startQuery() {
    m_impl->closeWalk();
    if (int code = ensureUsable()) return code;
    if (!m_desc || !m_record) return fail(DB_BAD_CALL, m_objectName + ": no record bound");
    bool sqlCursor = m_kind == ZKDB_CURSOR && m_desc->sql;
    if (m_kind != ZKDB_TABLE && !sqlCursor) return runBody();
    const StatementText& text = sqlCursor ? m_impl->call : m_impl->where;
    if (text.error) return fail(text.error, text.errorText);
    if (sqlCursor && text.sql.empty()) return fail(DB_BAD_CALL, m_objectName + ": setValues was not called");
    int code = DB_OK;
    Connection* conn = connection(code);
    if (!conn) return code;
    std::string error;
    Impl& impl = *m_impl;
    const std::string& sql = sqlCursor ? text.sql : selectSql();
    // The number of values is compared as well, since the caller can bring the same text with a
    // different count of parameters.
    if (impl.query && impl.queryConn == conn && impl.querySql == sql &&
        sqlite3_bind_parameter_count(impl.query.get()) == int(text.params.size())) {
        if ((code = bindParams(impl.query.get(), text.params)))
            return fail(code, sqlite3_errmsg(conn->handle()));
    } else {
        // Tells how much of the statement's beginning the layer wrote itself: the select list for
        // a table, nothing for a cursor's SQL. The object must live until prepare has returned.
        const mutation::LayersOwnText layers(sqlCursor ? 0 : impl.selectListEnd);
        impl.query = prepare(conn, sql, text.params, code, error);
        if (!impl.query) {
            impl.queryConn = nullptr;
            return fail(code, error);
        }
        impl.queryConn = conn;
        impl.querySql = sql;
    }
    // Set only once the statement is bound, so a failed start leaves fetchNext nothing to step.
    impl.walking = true;
    return DB_OK;
}

int DBtable::fetchNext() {
    if (int code = faults::take(faults::Point::Fetch)) {
        // The injected failure closes the walk just as a real one does further down.
        m_impl->closeWalk();
        return fail(code, "injected fault at fetch");
    }
    if (m_impl->walking) {
        sqlite3_stmt* stmt = m_impl->query.get();
        int rc = sqlite3_step(stmt);
        if (rc == SQLITE_ROW) {
            fillRecord(*m_desc, m_record, m_connObject.indicators(), stmt);
            return DB_OK;
        }
        // The message is copied before closeWalk, because resetting the statement may change what
        // the connection reports.
        std::string error = rc == SQLITE_DONE ? "" : sqlite3_errmsg(sqlite3_db_handle(stmt));
        m_impl->closeWalk();
        return rc == SQLITE_DONE ? DB_NO_DATA : fail(resultCode(rc), error);
    }
    Impl& impl = *m_impl;
    // Rows kept as values come first; the streamed query is read only when they are used up.
    if (impl.bodyOpen && impl.bodyNext < impl.bodyRows.size()) {
        fillRecord(*m_desc, m_record, m_connObject.indicators(), impl.bodyRows[impl.bodyNext++]);
        return DB_OK;
    }
    if (impl.bodyOpen && impl.bodyStream) return fetchStreamed();
    impl.closeWalk();
    return DB_NO_DATA;
}

// The streamed query comes standing on its first row; each later fetch steps
// to its next row.
int DBtable::fetchStreamed() {
    Impl& impl = *m_impl;
    sqlite3_stmt* stmt = impl.bodyStream.get();
    // Stepping at the first fetch as well would lose the row the query already stands on.
    const int rc = impl.bodyStreamStarted ? sqlite3_step(stmt) : SQLITE_ROW;
    impl.bodyStreamStarted = true;
    if (rc == SQLITE_ROW) {
        fillRecord(*m_desc, m_record, m_connObject.indicators(), stmt);
        return DB_OK;
    }
    std::string error = rc == SQLITE_DONE ? "" : sqlite3_errmsg(sqlite3_db_handle(stmt));
    impl.closeWalk();
    return rc == SQLITE_DONE ? DB_NO_DATA : fail(resultCode(rc), error);
}

int DBtable::runBody() {
    ProcBody body = findProcedure(m_objectName);
    const char* word = m_kind == ZKDB_CURSOR ? "cursor" : "procedure";
    if (!body) return fail(DB_NO_BODY, std::string("no body is registered for the ") + word + " " + m_objectName);
    // Taken before a connection is used or a transaction begun, so there is nothing to undo.
    if (int code = faults::take(faults::Point::Call, m_objectName))
        return fail(code, "injected fault in " + m_objectName);
    int code = DB_OK;
    Connection* conn = connection(code);
    if (!conn) return code;
    std::string error;
    // Outside a transaction a writing body takes the write lock up front, as a
    // transaction does: a deferred start would fail busy at its first write
    // once another writer came in between.
    const bool writes = procedureWrites(m_objectName, conn);
    // Four cases follow. A writing body outside a transaction gets its own transaction; a writing
    // body inside one gets a savepoint; a reading body outside one gets a savepoint too; a reading
    // body inside one gets neither, and undo is then null.
    const bool ownTransaction = !conn->inTransaction() && writes;
    // A reading body inside a transaction already sees one state of the
    // catalogue and has nothing to undo: it needs no savepoint of its own.
    const bool savepoint = !ownTransaction && (writes || !conn->inTransaction());
    // ROLLBACK TO undoes the work but leaves the savepoint on SQLite's stack, so a RELEASE must
    // follow it.
    const char* const undo = ownTransaction ? "ROLLBACK" : savepoint ? "ROLLBACK TO zkbody; RELEASE zkbody" : nullptr;
    // Opening and keeping run on every call: their statements are prepared once per connection.
    if (ownTransaction) code = conn->begin(error);
    else if (savepoint) code = conn->openBodySavepoint(error);
    if (code) return fail(code, error);
    ProcCall call(m_objectName, getCallInputs(), conn);
    // A reading body on a connection of its own hands its last query's rows
    // over as they are fetched; inside a transaction the caller may write
    // between fetches, which a query still running could see, so the rows
    // are kept there.
    call.allowStreaming(!writes && savepoint);
    try {
        // Lives only inside the try block, so the noted time-out is put back before the commit or
        // the undo, and also when the body throws.
        const RunningCall running(m_timeoutSeconds >= 0 ? m_timeoutSeconds : defaultQueryTimeout());
        code = body(call);
        // A body can report success although its streamed query failed; that failure counts as the
        // body's.
        if (code == DB_OK) code = call.streamFailure();
        if (code != DB_OK) error = call.error().empty() ? resultText(code) : call.error();
    } catch (const std::exception& e) {
        // Turned into a code so that a throwing body takes the same undo path as a failing one.
        code = DB_BAD_CALL;
        error = m_objectName + " failed: " + e.what();
    }
    std::string ignored;
    if (code == DB_OK && ownTransaction) code = conn->commit(error);
    else if (code == DB_OK && savepoint) code = conn->keepBodySavepoint(error);
    if (code != DB_OK) {
        // The running query is given up before the undo, so no statement still reads the state
        // being rolled back. A failed commit comes through here as well.
        call.takeStream().reset();
        // An error of the undo itself goes to ignored, so the caller sees the failure that caused
        // it.
        if (undo) conn->exec(undo, ignored);
        return fail(code, error);
    }
    // Rows and stream move into the wrapper because call ends with this method, while the fetches
    // come later.
    m_impl->bodyStream = call.takeStream();
    m_impl->bodyRows = std::move(call.rows());
    m_impl->bodyNext = 0;
    m_impl->bodyOpen = true;
    return DB_OK;
}

int DBtable::openCursor() { return startQuery(); }

int DBtable::fetchCursor(bool) {
    if (int code = ensureUsable()) return code;
    return fetchNext();
}

// Joins the first column of the remaining rows into one text, so XML split over several rows comes
// out whole. The cursor must already be open; running out of rows counts as success, and on an
// error xml holds what was read so far.
int DBtable::fetchXml(std::string& xml) {
    if (int code = ensureUsable()) return code;
    if (!m_desc || m_desc->columnCount < 1) return fail(DB_BAD_CALL, m_objectName + ": no column to read XML from");
    xml.clear();
    int code = DB_OK;
    while ((code = fetchNext()) == DB_OK) xml += asText(recordValue(m_desc->columns[0], m_record));
    return code == DB_NO_DATA ? DB_OK : code;
}

int DBtable::closeCursor() {
    m_impl->closeWalk();
    return DB_OK;
}

// Looks for the second row by stepping the query directly: fetchNext would overwrite the record,
// which has to keep the first row.
int getOneRow(DBtable* table, bool, int, int) {
    if (!table) return DB_BAD_CALL;
    if (int code = table->startQuery()) return code;
    int code = table->fetchNext();
    // A one-row read of a table that meets a second row is an error, unless the
    // caller asked for the top row only.
    if (code == DB_OK && table->m_kind == ZKDB_TABLE && table->m_top != 1 && table->m_impl->walking &&
        sqlite3_step(table->m_impl->query.get()) == SQLITE_ROW)
        code = table->fail(DB_MANY_ROWS, std::string("several rows of ") + table->m_objectName + " where one was read");
    table->m_impl->closeWalk();
    return code;
}

// state is 0 before the first call and then counts the rows delivered, so it is 3 after three
// rows. The caller sets it back to 0 for a new walk. If the first fetch finds nothing it stays 0,
// and another call runs the query again.
int getNextRow(DBtable* table, int* state, int, int) {
    if (!table || !state) return DB_BAD_CALL;
    if (*state == 0) {
        if (int code = table->startQuery()) return code;
    } else if (int code = table->ensureUsable()) {
        return code;
    }
    int code = table->fetchNext();
    if (code == DB_OK) ++*state;
    return code;
}

// ---- writing ------------------------------------------------------------

int DBtable::runStatement(const std::string& sql, const DBRowValues& params, long long* changes) {
    int code = DB_OK;
    Connection* conn = connection(code);
    if (!conn) return code;
    std::string error;
    StatementHandle stmt = prepare(conn, sql, params, code, error);
    if (!stmt) return fail(code, error);
    int rc;
    // Rows the statement may return are dropped; it has to be stepped to its end to take full
    // effect.
    while ((rc = sqlite3_step(stmt.get())) == SQLITE_ROW) {
    }
    if (rc != SQLITE_DONE) return fail(resultCode(rc), sqlite3_errmsg(conn->handle()));
    // Must be read before another write runs on this connection, as SQLite keeps only the latest
    // count.
    if (changes) *changes = sqlite3_changes64(conn->handle());
    return DB_OK;
}

// Appends one "column = ?" per key, joined by AND, and pushes the values in the same order. Values
// go after those already in params, which suits an update whose SET values come first. Without a
// key it returns the code only; the message is the caller's to give.
int DBtable::keyWhere(std::string& where, DBRowValues& params) const {
    for (int k = 0; k < m_desc->keyCount; ++k) {
        for (int i = 0; i < m_desc->columnCount; ++i) {
            if (std::strcmp(m_desc->columns[i].name, m_desc->keys[k]) != 0) continue;
            if (!where.empty()) where += " AND ";
            where += std::string(m_desc->columns[i].sqlName) + " = ?";
            params.push_back(recordValue(m_desc->columns[i], m_record));
        }
    }
    return where.empty() ? DB_BAD_CALL : DB_OK;
}

int DBtable::allocateSerial(Connection* conn) {
    const ZKDBColumn& serial = m_desc->columns[m_desc->serialColumn];
    int code = DB_OK;
    std::string error;
    // The highest number in the whole table plus one: 8 after 7, and 1 for an empty table, where
    // MAX is null and COALESCE makes it 0. Two writers could compute the same number, so the
    // caller must already hold the write lock.
    StatementHandle stmt = prepare(
        conn, "SELECT COALESCE(MAX(" + std::string(serial.sqlName) + "), 0) + 1 FROM " + m_objectName, {}, code, error);
    if (!stmt) return fail(code, error);
    int rc = sqlite3_step(stmt.get());
    if (rc != SQLITE_ROW) return fail(resultCode(rc), sqlite3_errmsg(conn->handle()));
    long long id = sqlite3_column_int64(stmt.get(), 0);
    // Written into the record, from which stepInsert then binds it like the other columns.
    storeInteger(serial, m_record, id);
    return DB_OK;
}

int DBtable::insertRecord() {
    // Serial columns come in two kinds. One that is SQLite's row id is left out of the INSERT and
    // numbered by SQLite; the other is numbered by allocateSerial and inserted like a plain
    // column.
    bool allocated = m_desc->serialColumn >= 0 && !m_desc->serialIsRowId;
    int skip = m_desc->serialColumn >= 0 && m_desc->serialIsRowId ? m_desc->serialColumn : -1;
    // The text depends only on the object name and the descriptor, so it is built once per
    // wrapper.
    if (m_impl->insertSql.empty()) {
        std::string columns, marks;
        for (int i = 0; i < m_desc->columnCount; ++i) {
            if (i == skip) continue;
            columns += (columns.empty() ? "" : ", ") + std::string(m_desc->columns[i].sqlName);
            marks += marks.empty() ? "?" : ", ?";
        }
        m_impl->insertSql = "INSERT INTO " + m_objectName + " (" + columns + ") VALUES (" + marks + ")";
    }
    int code = DB_OK;
    Connection* conn = connection(code);
    if (!conn) return code;
    // A serial column inside a composite key is numbered by the layer: the next
    // number is taken under the write lock, in the caller's transaction or in
    // one of the insert's own.
    bool own = allocated && !conn->inTransaction();
    std::string error;
    if (own && (code = conn->begin(error))) return fail(code, error);
    if (allocated) code = allocateSerial(conn);
    if (code == DB_OK) code = stepInsert(conn);
    if (own) {
        std::string ignored;
        // A failed commit leaves its code here, so the next line rolls the transaction back as it
        // does after a failed insert.
        if (code == DB_OK && (code = conn->commit(error))) fail(code, error);
        if (code != DB_OK) conn->rollback(ignored);
    }
    // The id SQLite chose goes back into the record, read from the same connection before another
    // insert can replace it.
    if (code == DB_OK && skip >= 0)
        storeInteger(m_desc->columns[skip], m_record, sqlite3_last_insert_rowid(conn->handle()));
    return code;
}

int DBtable::stepInsert(Connection* conn) {
    Impl& impl = *m_impl;
    if (!impl.insert || impl.insertConn != conn) {
        int code = DB_OK;
        std::string error;
        // The whole INSERT text is the layer's own, hence its full length.
        const mutation::LayersOwnText layers(impl.insertSql.size());
        impl.insert = checkoutStatement(conn, impl.insertSql, code, error);
        impl.insertConn = impl.insert ? conn : nullptr;
        if (!impl.insert) return fail(code, error);
    }
    sqlite3_stmt* stmt = impl.insert.get();
    // Has to name the same column insertRecord left out, or the values would shift against the
    // question marks.
    int skip = m_desc->serialIsRowId ? m_desc->serialColumn : -1;
    int rc = bindRecord(*m_desc, m_record, skip, stmt);
    if (rc == SQLITE_OK) rc = sqlite3_step(stmt);
    std::string error = rc == SQLITE_DONE ? "" : sqlite3_errmsg(conn->handle());
    // Reset after success and failure alike, so the kept statement holds no lock and can be bound
    // again. The message was copied first for that reason.
    sqlite3_reset(stmt);
    return rc == SQLITE_DONE ? DB_OK : fail(resultCode(rc), error);
}

int DBtable::rowInsert(bool) {
    if (int code = ensureUsable()) return code;
    if (m_kind != ZKDB_TABLE || !m_desc || !m_record) return fail(DB_BAD_CALL, m_objectName + " is not a table");
    return insertRecord();
}

// With a format, the caller's SET text is applied to the rows of the current where text, or to the
// whole table when that is empty. Without one, the record's columns are written back, apart from
// the serial column.
int DBtable::rowUpdate(const char* format, ...) {
    if (int code = ensureUsable()) return code;
    if (m_kind != ZKDB_TABLE || !m_desc || !m_record) return fail(DB_BAD_CALL, m_objectName + " is not a table");
    std::string sql = "UPDATE " + m_objectName + " SET ";
    DBRowValues params;
    std::string where;
    size_t layersOwn = 0;  // the whole record's SET list, which the layer writes
    if (format) {
        va_list args;
        va_start(args, format);
        StatementText set = formatStatement(format, args);
        va_end(args);
        refuseOverlongTexts(m_desc, m_kind, set);
        if (set.error) return fail(set.error, set.errorText);
        if (m_impl->where.error) return fail(m_impl->where.error, m_impl->where.errorText);
        sql += set.sql;
        params = std::move(set.params);
        where = m_impl->where.sql;
        // Values are bound by position: those of SET come first, then those of WHERE, as their
        // marks stand in the statement.
        params.insert(params.end(), m_impl->where.params.begin(), m_impl->where.params.end());
    } else {
        // The whole record goes back to its own row: by key, or by the where
        // text for a table without one; never to every row.
        for (int i = 0, n = 0; i < m_desc->columnCount; ++i) {
            // n counts the columns written rather than those visited, so skipping the serial
            // column leaves no stray comma.
            if (i == m_desc->serialColumn) continue;
            sql += (n++ ? ", " : "") + std::string(m_desc->columns[i].sqlName) + " = ?";
            params.push_back(recordValue(m_desc->columns[i], m_record));
        }
        // Measured before WHERE is added, since that part may be the caller's text. In the format
        // branch it stays 0.
        layersOwn = sql.size();
        if (m_desc->keyCount > 0) {
            keyWhere(where, params);
        } else if (!m_impl->where.sql.empty() && !m_impl->where.error) {
            where = m_impl->where.sql;
            params.insert(params.end(), m_impl->where.params.begin(), m_impl->where.params.end());
        } else {
            return fail(DB_BAD_CALL, m_objectName + ": a whole-record update needs a key or a where text");
        }
    }
    if (!where.empty()) sql += " WHERE " + where;
    long long changes = 0;
    const mutation::LayersOwnText layers(layersOwn);
    if (int code = runStatement(sql, params, &changes)) return code;
    // SQLite counts a matched row even when its values do not change, so 0 means that no row was
    // found.
    return changes == 0 ? DB_NO_DATA : DB_OK;
}

int DBtable::rowDelete() {
    if (int code = ensureUsable()) return code;
    if (m_kind != ZKDB_TABLE || !m_desc || !m_record) return fail(DB_BAD_CALL, m_objectName + " is not a table");
    if (m_impl->where.error) return fail(m_impl->where.error, m_impl->where.errorText);
    std::string where = m_impl->where.sql;
    DBRowValues params = m_impl->where.params;
    // The where text wins and the key is only the fallback; with neither, the delete is refused,
    // so the statement always carries a WHERE.
    if (where.empty() && keyWhere(where, params) != DB_OK)
        return fail(DB_BAD_CALL, m_objectName + ": a delete needs a where text or a key");
    long long changes = 0;
    if (int code = runStatement("DELETE FROM " + m_objectName + " WHERE " + where, params, &changes)) return code;
    return changes == 0 ? DB_NO_DATA : DB_OK;
}

// Counts the rows matching the where text; sort order and row limit play no part. A failure also
// returns 0, so only status tells it from an empty result.
int DBtable::getRowsInTable(int* status, bool) {
    int ignored = 0;
    // Binding to a local lets the rest of the method write the code without testing status for
    // null again.
    int& result = status ? *status : ignored;
    if ((result = ensureUsable())) return 0;
    if (m_impl->where.error) {
        result = fail(m_impl->where.error, m_impl->where.errorText);
        return 0;
    }
    std::string sql = "SELECT COUNT(*) FROM " + m_objectName;
    if (!m_impl->where.sql.empty()) sql += " WHERE " + m_impl->where.sql;
    int code = DB_OK;
    Connection* conn = connection(code);
    if (!conn) {
        result = code;
        return 0;
    }
    std::string error;
    StatementHandle stmt = prepare(conn, sql, m_impl->where.params, code, error);
    if (!stmt) {
        result = fail(code, error);
        return 0;
    }
    int rc = sqlite3_step(stmt.get());
    if (rc != SQLITE_ROW) {
        result = fail(resultCode(rc), sqlite3_errmsg(conn->handle()));
        return 0;
    }
    result = DB_OK;
    return sqlite3_column_int(stmt.get(), 0);
}
