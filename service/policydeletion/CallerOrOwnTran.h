#pragma once
// The transaction a deletion runs on: the caller's, which it never starts,
// commits or rolls back, or one of its own. An own transaction that was not
// committed is rolled back when this object goes, so every early return of a
// failed deletion leaves the catalogue as it was.
#include "platform/db/DBtran.h"

namespace amhx {

class CallerOrOwnTran {
public:
    explicit CallerOrOwnTran(DBtran* callerTran) : m_caller(callerTran) {}

    // 0, or the database code of the own start that failed.
    int start() { return m_caller ? 0 : m_own.startTran(); }
    // 0, or the database code of the own commit that failed.
    int commit() { return m_caller ? 0 : m_own.commitTran(); }
    DBtran* inUse() { return m_caller ? m_caller : &m_own; }
    // The text of a failed start or commit.
    const char* errorText(int code) { return m_own.getErrorStr(code); }

private:
    DBtran* m_caller;
    DBtran m_own;
};

}  // namespace amhx
