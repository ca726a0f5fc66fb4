#pragma once
// The transaction a key operation writes in: the caller's, or one of its own
// that it starts and commits itself. An own transaction that is not committed
// is rolled back when the object goes, so every failure path leaves the
// catalogue as it was; a caller's transaction is left to the caller.
#include "platform/db/DBtran.h"
#include "platform/log/EvDebug.h"

namespace masterkeys {

class TranInUse {
public:
    explicit TranInUse(DBtran* caller) : m_caller(caller) {}

    // Starts an own transaction when the caller gave none: 0, or the database
    // code after "Error starting transaction: [%d, %s]".
    int start(EvDebug& log, const char* tag) {
        if (m_caller) return 0;
        const int rc = m_own.startTran();
        if (rc != 0) log.Debug(tag, "Error starting transaction: [%d, %s]", rc, m_own.getErrorStr(rc));
        return rc;
    }
    // Commits an own transaction: 0, or the database code after "Error committing transaction: [%d, %s]".
    int commit(EvDebug& log, const char* tag) {
        if (m_caller) return 0;
        const int rc = m_own.commitTran();
        if (rc != 0) log.Debug(tag, "Error committing transaction: [%d, %s]", rc, m_own.getErrorStr(rc));
        return rc;
    }
    void rollback() {
        if (!m_caller && m_own.isActive()) m_own.rollbackTran();
    }
    DBtran* get() { return m_caller ? m_caller : &m_own; }

private:
    DBtran* m_caller;
    DBtran m_own;
};

}  // namespace masterkeys
