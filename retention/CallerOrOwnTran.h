#pragma once
// The transaction an operation writes in: the caller's, or one of its own that
// it starts and commits itself. An own transaction that is not committed is
// rolled back, at the latest when the object goes, so that every failure path
// leaves the catalogue as it was; a caller's transaction is left to the caller.
#include "platform/db/DBResult.h"
#include "platform/db/DBtran.h"

class CallerOrOwnTran {
public:
    explicit CallerOrOwnTran(DBtran* caller) : m_caller(caller) {}

    DBtran* get() { return m_caller ? m_caller : &m_own; }
    int start() { return m_caller ? zk::db::DB_OK : m_own.startTran(); }
    int commit() { return m_caller ? zk::db::DB_OK : m_own.commitTran(); }
    void rollback() {
        if (!m_caller && m_own.isActive()) m_own.rollbackTran();
    }
    // The text of a start or commit failure.
    const char* errorText(int code) { return m_own.getErrorStr(code); }

private:
    DBtran* m_caller;
    DBtran m_own;
};
