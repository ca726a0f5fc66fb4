#pragma once
// The transaction a catalogue change writes in: the caller's, or one
// of its own that the operation starts, commits and rolls back itself. The
// caller's transaction is never committed or rolled back here; an own one
// that was not committed is rolled back when the object goes, so no failure
// path leaves it open.
#include "platform/db/DBtran.h"
#include "platform/log/EvDebug.h"

namespace amhx {

class CallerOrOwnTran {
public:
    explicit CallerOrOwnTran(DBtran* caller) : m_caller(caller) {}

    bool own() const { return m_caller == nullptr; }
    // Start and commit of the own transaction (0 at once with a caller's):
    // the database code, for callers with log lines of their own.
    int start() { return own() ? m_own.startTran() : 0; }
    int commit() { return own() ? m_own.commitTran() : 0; }
    // Starts the own transaction (0 at once with a caller's): the database
    // code, logged as "Error [code]: text" when not 0.
    int start(EvDebug& log, const char* tag) {
        const int rc = start();
        if (rc != 0) log.Debug(tag, "Error [%d]: %s", rc, errorText(rc));
        return rc;
    }
    // Commits the own transaction (0 at once with a caller's): the database
    // code, logged as "<failure> [code]: text" when not 0.
    int commit(EvDebug& log, const char* tag, const char* failure) {
        const int rc = commit();
        if (rc != 0) log.Debug(tag, "%s [%d]: %s", failure, rc, errorText(rc));
        return rc;
    }
    void rollback() {
        if (own() && m_own.isActive()) m_own.rollbackTran();
    }
    DBtran* get() { return own() ? &m_own : m_caller; }
    const char* errorText(int code) { return get()->getErrorStr(code); }

private:
    DBtran* m_caller;
    DBtran m_own;
};

}  // namespace amhx
