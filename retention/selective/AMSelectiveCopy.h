#pragma once
// The selection calendar of a selective copy: a copy that takes only the first
// or last full backup of each period of its calendar (or the most recent or
// hand-picked fulls). The object holds the copy's archSelectiveCopy row
// (selection type, units per period, day number, the boundaries of the
// previous, current and next period) with the copy's start time, flags and
// calendar; it checks a calendar, computes its first boundaries, steps
// boundaries through the catalogue's stepping procedures, and stores, reads and
// removes the row. Writes run on the caller's transaction when one is given,
// else on one of the object's own that it commits or rolls back itself.
#include <cstdint>
#include <string>

#include "Db/Tbl/archSelectiveCopy.h"
#include "platform/base/ArchBaseError.h"
#include "platform/log/EvEvent.h"

class DBtran;
struct ArchCopySelective_t;

class AMSelectiveCopy : public ArchBaseError {
public:
    // Lookup status: what the object holds.
    static constexpr int kNotLookedUp = -1;
    static constexpr int kHoldsCalendar = 0;
    static constexpr int kNoSuchCopy = -2;
    static constexpr int kLookupFailed = -3;

    AMSelectiveCopy(unsigned long copyId, DBtran* tran);
    explicit AMSelectiveCopy(DBtran* tran);
    ~AMSelectiveCopy() override = default;

    // The type is 0 for status -2; each getter gives the status while it is
    // not 0, so a boundary read after a failed look-up is -1, -2 or -3.
    long getSelectionType() const;
    long getNumPeriod() const;
    long getDayNumber() const;
    long getStartPeriod() const;
    long getNextPeriod() const;
    long getPrevPeriodBegin() const;
    long getNextPeriodEnd() const;

    // None of the setters touches the status.
    void setSelectionType(unsigned long type);
    void setNumPeriod(unsigned long numPeriod);
    void setDayNumber(unsigned long dayNumber);
    void setStartPeriod(long t);
    void setNextPeriod(long t);
    void setPrevPeriodBegin(long t);
    void setNextPeriodEnd(long t);
    void setCopyProp(long startTime, int flags);
    void setCalendar(int calendarId, int calendarType, int beginYear, int beginMonth, int beginDate);

    // Takes the whole row; the object then holds a usable calendar (status 0).
    void setSelectiveCopy(const ArchSelectiveCopy_t& row);
    // 0 with the row copied out, or the status while it is not 0.
    int getSelectiveCopy(ArchSelectiveCopy_t& row) const;

    // Checks the values and computes current boundaries when the stored ones
    // are not: 0, -1 a value out of range, 2 the copy cannot be read or a step
    // failed. Writes nothing.
    int verifySelectiveCopy();
    // 0, -1 refused by verification, 2 a database error, or the commit result.
    int createSelectiveCopy();
    // 0 with the status telling found (0) from not found (-2); 2 or the commit
    // result on a database error (status -3).
    int lookupSelectiveCopy();
    // 0; the status when no calendar was looked up; -1 refused; 2 a database
    // error; or the commit result.
    int updateSelectiveCopy();
    // Stores the current boundaries (with the previous and next period derived
    // from them) when they differ from the row's: 0, 2 or the commit result.
    int updatePeriod();
    // 0 (deleted, or no such copy), 2, or the commit result.
    int deleteSelectiveCopy();

    // One period forward or back: 0 with t moved; -1 with t unchanged when the
    // stepping procedure fails; 2 when a custom month step fails.
    int incrementPeriod(long long& t);
    int decrementPeriod(long long& t);
    // Whole months of the copy's custom calendar: 0 with t moved; 2 on a
    // database error or a step in the wrong direction; 32 when the calendar
    // has no month for t or the target (the caller uses the standard calendar).
    int incrementMonth(long long& t, int months);
    // The custom calendar's period start for t: 0 with t moved, or 2.
    int getMonthlyStart(long long& t);

    // The hourly pass over all selective copies whose current period ended by
    // now: at most once per clock hour per process. 0 (also when this hour was
    // done), 2 (its transaction rolled back), or the commit result. With a
    // caller's transaction the pass writes in it (a transaction of its own
    // would wait for the caller's write lock) and leaves it to the caller.
    static int updateAllPeriod(long now, DBtran* callerTran = nullptr);
    // Moves the current period by shift periods and re-anchors it on the
    // current day (weekly, daily and monthly calendars): 0 or -1.
    int UpdatePeriodStartTime(int shift);
    // Appends the rule text of the calendar: 0, or the status while it is not 0.
    int getString(std::string& text, int copyFlags) const;

private:
    int readCopyProperties();
    int firstCandidate(long long& nextPeriod, long long& reference);
    int stepPastReference(long long reference);
    void deriveOuterBoundaries();
    int stepThroughProcedure(long long& t, bool forward);
    int shiftedStart(int shift, long long& t);
    void takeCopyProperties(const ArchCopySelective_t& row);

    ArchSelectiveCopy_t m_row;
    long long m_copyStartTime = 0;
    int m_copyFlags = 0;
    int m_calendarId = 0;
    int m_calendarType = 0;
    int m_beginYear = 1970;
    int m_beginMonth = 1;
    int m_beginDate = 1;
    DBtran* m_tran;
    EvEvent m_log;
    int m_status = kNotLookedUp;
};
