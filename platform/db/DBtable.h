#pragma once
// A table, stored procedure or cursor of the catalogue, reached through its
// generated family. Results: 0 a row or success, 100 no (more) rows, else an
// error code whose text getErrorStr gives (platform/db/DBResult.h).
//
// Statement texts (setWhere, rowUpdate, CallDBsprintfWrapper) are printf-style;
// every number and every quoted text becomes a bound value (DBFormat.h).
#include <memory>
#include <string>
#include <vector>

#include "platform/db/DBResult.h"
#include "platform/db/DBValue.h"
#include "platform/db/ZKDBDataType.h"
#include "platform/db/ZKDBFamilyDesc.h"
#include "platform/sync/FXCriticalSection.h"

class DBtran;
class ZKDBRowBase;

namespace zk::db {
class Connection;
}

// The wrapper's link to its connection: the indicator array that fetches fill
// (-1 for a null column, else 0).
class ZKSimpleDBConnObject {
public:
    void setExtIndicatorArray(void* indicators) { m_indicators = static_cast<int*>(indicators); }
    int* indicators() const { return m_indicators; }

private:
    int* m_indicators = nullptr;
};

class DBtable {
public:
    // database: 0 the catalogue, 5 the history database (attached to the same connection).
    DBtable(const char* objectName, int database, DBtran* tran);
    virtual ~DBtable();
    DBtable(const DBtable&) = delete;
    DBtable& operator=(const DBtable&) = delete;

    const char* getTableName() const { return m_objectName.c_str(); }

    // Set: procedure inputs are bound as value cells; clear: printed as text.
    static bool b_newDBBase;
    // Guards DBtran::addObject for every wrapper of the process.
    static FXCriticalSection DBCriticalSection;

    // The layer's half of a family.
    void setOrderBy(const char* order);
    void dataBindClearFirstTime();
    void dataBindClear();
    void setExtIndicatorArray(void* indicators);

    // Inputs of a procedure: bound mode.
    void ClearBoundInputs();
    void BindInput(ZKDBDataTypeBase* cell);  // the layer owns the cell
    // Text mode: room for the call text, then the inputs printed with a format.
    int valuesClauseCheck(size_t size);
    int querySizeCheck(size_t size, bool);
    int CallDBsprintfWrapper(const char* format, ...);

    void setWhere(const char* format, ...) __attribute__((format(printf, 2, 3)));
    void setTop(int rows) { m_top = rows; }
    // Every read sees committed data (its own transaction's writes included);
    // the type is kept as the caller's wish, SQLite has no dirty reads.
    void setIsolationType(int type) { m_isolation = type; }
    // Busy time-out of this wrapper's statements, in seconds.
    void setQueryTimeout(int seconds) { m_timeoutSeconds = seconds; }
    // Forgets the where text and the top; the order stays.
    void resetClauses();
    // The catalogue has no per-user rights: accepted and kept.
    void SetAdminAccess() { m_adminAccess = true; }

    int openCursor();
    int fetchCursor(bool);
    // The XML result of an open procedure: the first column of every row
    // left, joined in order (a document may come cut over several rows).
    // 0 (also for no row, leaving xml empty), or the fetch's error.
    int fetchXml(std::string& xml);
    int closeCursor();

    int rowInsert(bool);
    // A set text for the rows of the where text; null writes the whole record
    // back to the row of its key (or of the where text for a table without key).
    int rowUpdate(const char* format, ...) __attribute__((format(printf, 2, 3)));
    // Deletes the rows of the where text; without one, the row of the record's key.
    int rowDelete();
    // The number of rows of the where text; *status 0 or an error code.
    int getRowsInTable(int* status, bool);

    const char* getErrorStr(int code);

    // The procedure call or cursor statement with its inputs as literals (logs, tests).
    std::string getCallText() const;
    // The inputs that the next call passes to a procedure body.
    zk::db::DBRowValues getCallInputs() const;
    bool hasBoundInputs() const { return m_boundInputs; }
    // The row of value cells, made on first use by a wrapper of bound mode.
    ZKDBRowBase* getRow() const;
    DBtran* getTran() const { return m_tran; }
    bool usesHistory() const { return m_database == ZKDB_HISTORY; }
    int getKind() const { return m_kind; }

    // Called by the transaction.
    void transactionGone();
    void transactionEnded();

    friend int getOneRow(DBtable* table, bool, int, int);
    friend int getNextRow(DBtable* table, int* state, int, int);

protected:
    // Steps of a family wrapper's constructor (ZKDBFamily.h).
    void initFamily(const ZKDBFamilyDesc& desc, void* record, void* indicators);
    void joinTransaction(int line);

    // Members that the family wrappers set.
    int m_kind = 0;
    const char* m_columnList = nullptr;
    const char* m_description = nullptr;
    const char* m_serialColumn = nullptr;
    void* m_serialMember = nullptr;
    void* m_serialReserved = nullptr;
    char m_signature[21] = "";
    // Makes the family's row; set by wrappers built in bound mode.
    ZKDBRowBase* (*m_makeRow)() = nullptr;
    bool m_boundInputs = false;

private:
    struct Impl;

    int fail(int code, const std::string& text);
    int ensureUsable();
    zk::db::Connection* connection(int& code);
    int startQuery();
    int fetchNext();
    int runStatement(const std::string& sql, const zk::db::DBRowValues& params, long long* changes);
    int runBody();
    int fetchStreamed();
    const std::string& selectSql() const;
    int keyWhere(std::string& where, zk::db::DBRowValues& params) const;
    int insertRecord();
    int allocateSerial(zk::db::Connection* conn);
    int stepInsert(zk::db::Connection* conn);

    std::string m_objectName;
    int m_database;
    DBtran* m_tran;
    const ZKDBFamilyDesc* m_desc = nullptr;
    void* m_record = nullptr;
    ZKSimpleDBConnObject m_connObject;
    int m_top = 0;
    int m_isolation = 0;
    int m_timeoutSeconds = -1;
    bool m_adminAccess = false;
    bool m_unusable = false;
    std::string m_order;
    mutable std::unique_ptr<ZKDBRowBase> m_row;
    std::unique_ptr<Impl> m_impl;
    std::string m_errorText;
    int m_errorCode = 0;
};

int getOneRow(DBtable* table, bool, int, int);
int getNextRow(DBtable* table, int* state, int, int);
inline int getOneRow(DBtable& table, bool b, int timeout, int flags) { return getOneRow(&table, b, timeout, flags); }
inline int getNextRow(DBtable& table, int* state, int timeout, int flags) {
    return getNextRow(&table, state, timeout, flags);
}
