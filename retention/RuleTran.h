#pragma once
// The transaction a retention rule operation writes in: the caller's, or one
// of its own that the operation starts, commits and rolls back itself. The
// caller's transaction is never committed or rolled back here; an own one
// that was not committed is rolled back when the object goes, so no failure
// path leaves it open.
#include "platform/db/DBtran.h"

namespace retention {

class RuleTran {
public:
    explicit RuleTran(DBtran* caller) : m_caller(caller) {}

    bool own() const { return m_caller == nullptr; }
    // Starts the own transaction (0 at once with a caller's): the database code.
    int start() { return own() ? m_own.startTran() : 0; }
    // Commits the own transaction (0 at once with a caller's): the database code.
    int commit() { return own() ? m_own.commitTran() : 0; }
    void rollback() {
        if (own() && m_own.isActive()) m_own.rollbackTran();
    }
    DBtran* get() { return own() ? &m_own : m_caller; }
    const char* errorText(int code) { return get()->getErrorStr(code); }

private:
    DBtran* m_caller;
    DBtran m_own;
};

}  // namespace retention
