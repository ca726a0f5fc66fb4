#pragma once
// The basic retention rule of one copy: its archAgingRule row (days and full
// cycles to keep, flags, period starts, archiver retention days, retention
// jobs). The object works in the caller's transaction when it is given one,
// and leaves committing and rolling back to the caller; without one, each
// operation runs in a transaction of its own.
#include <cstdint>

#include "platform/base/ArchBaseError.h"

class DBtran;

class AMAgingRule : public ArchBaseError {
public:
    AMAgingRule();
    AMAgingRule(unsigned long copyId, DBtran* tran);
    AMAgingRule(const AMAgingRule& other) = default;

    void initialize(unsigned long copyId, DBtran* tran);
    // Puts every value back to a new rule's; the copy and transaction stay.
    void initRule();

    // Days and cycles of -2 are unset; the flag value 4 makes a rule complete
    // without either. A rule that is not ready is never written.
    int isReady() const;

    int64_t getCopyId() const { return static_cast<int64_t>(m_copyId); }
    int64_t getCycles() const { return m_cycles; }
    int64_t getDays() const { return m_days; }
    int64_t getFlags() const { return m_flags; }
    int64_t getWeekStart() const { return m_weekStart; }
    int64_t getMonthStart() const { return m_monthStart; }
    int64_t getYearStart() const { return m_yearStart; }

    // Each stores the value and marks the object as not yet written.
    void setCycles(int64_t cycles) { set(m_cycles, cycles); }
    void setDays(int64_t days) { set(m_days, days); }
    void setFlags(int64_t flags) { set(m_flags, flags); }
    void setWeekStart(int64_t weekStart) { set(m_weekStart, weekStart); }
    void setMonthStart(int64_t monthStart) { set(m_monthStart, monthStart); }
    void setYearStart(int64_t yearStart) { set(m_yearStart, yearStart); }
    void setMinutesSinceDayStarts(int64_t minutes) { set(m_minutesSinceDayStarts, minutes); }
    void setArchiverRetDays(int64_t days) { set(m_archiverRetDays, days); }
    void setJobs(int64_t jobs) { set(m_jobs, jobs); }

    // Inserts the copy's rule (the stored flags get the value 2): 0, or 2 when
    // the rule is not ready or a statement fails.
    int createAgingRule();
    // 0 with the row's values loaded (or at once when the object holds what
    // the row holds); 1 when the copy has no rule and -3 on a database error,
    // both leaving the defaults of a new rule; 2 when the own commit fails.
    int lookupAgingRule();
    // Rewrites the copy's rule (the flags get the value 2) and drops the copy's
    // archive files waiting to be aged: 0, or 2 when the rule is not ready, the
    // copy has no rule or a statement fails.
    int updateAgingRule();
    // Removes the copy's rule and resets the values: 0, or 2 when the copy has
    // no rule or a statement fails.
    int deleteAgingRule();

private:
    void set(int64_t& member, int64_t value) {
        member = value;
        m_done = false;
    }

    bool m_done = false;  // the object holds exactly what the row holds
    unsigned long m_copyId = 0;
    int64_t m_cycles = 0;
    int64_t m_days = 0;
    int64_t m_flags = 0;
    int64_t m_minutesSinceDayStarts = 0;
    int64_t m_weekStart = 0;
    int64_t m_monthStart = 0;
    int64_t m_yearStart = 0;
    int64_t m_archiverRetDays = 0;
    DBtran* m_tran = nullptr;
    int64_t m_jobs = 0;
};
