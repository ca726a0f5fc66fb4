#pragma once
// The basic retention rule of one copy: its archAgingRule row (days and full
// cycles to keep, flags, period starts, archiver retention days, retention
// jobs). The object works in the transaction it is given and never starts,
// commits or rolls one back: the caller decides.
#include <cstdint>

#include "platform/base/ArchBaseError.h"

class DBtran;

class AMAgingRule : public ArchBaseError {
public:
    AMAgingRule(unsigned long copyId, DBtran* tran);

    // Days and cycles of -2 are unset; the flag value 4 makes a rule complete
    // without either. A rule that is not ready is never written.
    bool isReady() const;

    // Each stores the value and marks the object as not yet written.
    void setDays(long days);
    void setCycles(long cycles);
    void setFlags(long flags);

    // 0 with the row's values loaded (or at once when the object holds what
    // the row holds); 1 when the copy has no rule, -3 on a database error,
    // both leaving the defaults of a new rule in the object.
    int lookupAgingRule();
    // Inserts the copy's rule (the stored flags get the value 2): 0, or 2 when
    // the rule is not ready or the insert fails.
    int createAgingRule();
    // Rewrites the copy's rule (the flags get the value 2) and drops the copy's
    // archive files waiting to be aged: 0, or 2 when the rule is not ready, the
    // copy has no rule or a statement fails.
    int updateAgingRule();

private:
    void initRule();

    bool m_done = false;  // the object holds exactly what the row holds
    unsigned long m_copyId;
    DBtran* m_tran;
    int64_t m_cycles = 0;
    int64_t m_days = 0;
    int64_t m_flags = 0;
    int64_t m_minutesSinceDayStarts = 0;
    int64_t m_weekStart = 0;
    int64_t m_monthStart = 0;
    int64_t m_yearStart = 0;
    int64_t m_archiverRetDays = 0;
    int64_t m_jobs = 0;
};
