#pragma once
// The transaction a selective-copy write runs in: the caller's, which it never
// commits or rolls back, or one of its own, rolled back on every path that does
// not commit it.
#include "platform/db/DBtran.h"

class SelectiveCopyTran {
public:
    explicit SelectiveCopyTran(DBtran* caller) : m_caller(caller) {}
    ~SelectiveCopyTran() { rollback(); }
    SelectiveCopyTran(const SelectiveCopyTran&) = delete;
    SelectiveCopyTran& operator=(const SelectiveCopyTran&) = delete;

    bool isOwn() const { return m_caller == nullptr; }
    DBtran* get() { return m_caller ? m_caller : &m_own; }
    int start() { return m_caller ? 0 : m_own.startTran(); }
    int commit() { return m_caller ? 0 : m_own.commitTran(); }
    void rollback() {
        if (!m_caller && m_own.isActive()) m_own.rollbackTran();
    }
    const char* errorText(int code) { return get()->getErrorStr(code); }

private:
    DBtran* m_caller;
    DBtran m_own;
};
