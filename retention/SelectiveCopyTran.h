#pragma once
// The transaction a selective-copy write runs in: the caller's, which it never
// commits or rolls back, or one of its own, rolled back on every path that does
// not commit it. Failures to start or commit are logged under the operation's tag.
#include "platform/db/DBtran.h"
#include "platform/log/EvEvent.h"

class SelectiveCopyTran {
public:
    SelectiveCopyTran(DBtran* caller, EvEvent& log, const char* tag) : m_caller(caller), m_log(log), m_tag(tag) {}
    ~SelectiveCopyTran() { rollback(); }
    SelectiveCopyTran(const SelectiveCopyTran&) = delete;
    SelectiveCopyTran& operator=(const SelectiveCopyTran&) = delete;

    bool isOwn() const { return m_caller == nullptr; }
    DBtran* get() { return m_caller ? m_caller : &m_own; }

    // 0, or the start's failure code (logged).
    int start() {
        const int rc = m_caller ? 0 : m_own.startTran();
        if (rc != 0) m_log.Debug(m_tag, "%s: Error starting transaction: %s", m_tag, m_own.getErrorStr(rc));
        return rc;
    }
    // 0, or the commit's failure code (logged).
    int commit() {
        const int rc = m_caller ? 0 : m_own.commitTran();
        if (rc != 0)
            m_log.Debug(m_tag, "%s: Error committing transaction: [%d, %s]", m_tag, rc, m_own.getErrorStr(rc));
        return rc;
    }
    void rollback() {
        if (!m_caller && m_own.isActive()) m_own.rollbackTran();
    }

private:
    DBtran* m_caller;
    DBtran m_own;
    EvEvent& m_log;
    const char* m_tag;
};
