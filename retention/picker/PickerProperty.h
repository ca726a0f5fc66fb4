#pragma once
// The property frame the job-property pickers share: the record of one
// storage policy's picker property with the values of the custom calendar it
// names, the look-up status, the transaction and the log; the look-up, the
// insert, the verification, the period steps, the write of the current
// period and the hourly roll-forward of every due property. What a picker
// does differently (its record and catalogue objects, its log texts, its
// period arithmetic) is data of its Traits:
//
//   Picker, Record, Table, GetProp, Row    the picker class and its catalogue types
//   className                              the class name of its log tags
//   variant                                the period arithmetic
//   stepVariant                            the arithmetic of one step, and the types with periods
//   currBegin, currEnd                     the record's current period columns
//   dailyWithoutDay                        a daily period's dayNumber is cleared
//   texts                                  tags and lines of the shared operations
//   calendarOffTran                        the calendar is read outside the transaction
//   periodWrite                            where and set texts of the current period
//   pass                                   how the hourly roll-forward runs
//   rewriteFillsOuter                      a rewrite derives the previous begin and next end
//   takeColumns(row, record)               the record columns of a procedure row
//   rewrite(table, record)                 the rewrite of every column but the key
//   logChanged(log, tag, record)           the line of a rewritten property
//   afterRewrite(picker, tran)             what follows a rewrite, before the commit
//   bound(t)                               a period time as its where/set texts bind it
#include <string>

#include "platform/base/ArchBaseError.h"
#include "platform/log/EvEvent.h"
#include "retention/picker/PickerHourStamp.h"
#include "retention/picker/PickerLogLine.h"
#include "retention/picker/PickerPeriods.h"

class DBtran;

namespace amhx::retention::picker {

// The look-up status of a property, and the refusal of its values.
inline constexpr int kPropRefused = -1;
inline constexpr int kPropNoRow = -2;
inline constexpr int kPropReadFailed = -3;
// The result of a pick pass that failed (0: it ran).
inline constexpr int kPassFailed = -1;

// Tags and lines of the shared operations.
struct PickerTexts {
    const char* lookupTag;
    const char* createTag;
    const char* updateTag;
    const char* verifyTag;
    const char* updatePeriodTag;
    const char* passTag;
    PickerLine invalidPolicy;     // (archGroupId)
    PickerLine lookupError;       // (error text)
    PickerLine createRefused;     // ()
    PickerLine insertError;       // (error text)
    PickerLine notLookedUp;       // ()
    PickerLine updateRefused;     // ()
    PickerLine updateError;       // (archGroupId, error text)
    PickerLine calendarError;     // (calendarId, error text)
    PickerLine periodWriteError;  // (archGroupId, error text)
};

// The current period's write: which rows differ (archGroupId, begin, end),
// and the four times (begin, end, previous begin, next end).
struct PeriodWrite {
    const char* where;
    const char* set;
};

// How the hourly roll-forward reads and fails.
struct RollPassForm {
    bool isolatedRead;          // the due rows are read at isolation type 4
    bool closeCursorOnFailure;  // a failed property closes the read before the rollback
    bool stepsLogToPass;        // period steps log to the pass's log (else the property's)
    // A due row of a type without periods is logged (policy and type) and
    // left; false: it fails the pass like any step.
    bool skipWithoutPeriods;
};

template <class Traits>
class PickerProperty : public ArchBaseError {
public:
    using Record = typename Traits::Record;

    ~PickerProperty() override = default;

    // Reads the property of the policy (archGroupId above 0, else the held
    // one) with its calendar: 0 when found (status 0) or missing (status -2);
    // 2 for a policy id of 1 or less or a database error (status -3).
    int lookupProp(int archGroupId) { return readProp(archGroupId, tran); }
    // Replaces the whole record; status 0. The calendar stays.
    void setProp(const Record* in) {
        prop = *in;
        status = 0;
    }
    // The status when it is not 0 (out untouched), else 0 with the record copied.
    int getProp(Record& out) const;
    int getStatus() const { return status; }
    // Inserts the property: 0; -1 when verifyProp refuses it; 2 a failed start
    // or insert; else the failed own commit's code.
    int createProp();
    // Rewrites the property of a looked-up (or set) object: 0; the status
    // when it is not 0; -1 when verifyProp refuses it; 2 a failed start or
    // update; else the failed own commit's code.
    int updateProp();
    // Checks the values and derives the current period when it does not hold
    // the truncated clock: 0; -1 invalid values; 2 a calendar read or step failure.
    int verifyProp();
    // Appends the description of the selection calendar under the caller's
    // flags: the status when it is not 0 (nothing appended), else 0.
    int getString(std::string& text, int flags) const;
    // Takes the calendar values only for the property's own calendar id.
    void setCalendar(int calendarId, int calType, int beginYear, int beginMonth, int beginDate);

    // One period forward or back, the start of the custom-calendar period
    // holding t, or t moved by custom months (see PickerPeriods): 0 with t moved.
    int incrementPeriod(long& t) { return moved(t, [](PickerPeriods& p, long long& m) { return p.incrementPeriod(m); }); }
    int decrementPeriod(long& t) { return moved(t, [](PickerPeriods& p, long long& m) { return p.decrementPeriod(m); }); }
    int getMonthlyStart(long& t) { return moved(t, [](PickerPeriods& p, long long& m) { return p.getMonthlyStart(m); }); }
    int incrementMonth(long& t, int months) {
        return moved(t, [months](PickerPeriods& p, long long& m) { return p.incrementMonth(m, months); });
    }
    // Writes the current period (with the previous begin and next end derived
    // again) when the stored one differs: 0, 2 a failed start or update, else
    // the failed own commit's code.
    int updatePeriod();

    // Test hook: forget this class's hour stamps, so the next hourly pass runs.
    static void resetHourStamps() {
        updateAllStamp().reset();
        pickLastFullStamp().reset();
    }

protected:
    explicit PickerProperty(DBtran* tran) : tran(tran) { setClassName(Traits::className); }

    static HourStamp& updateAllStamp() {
        static HourStamp stamp;
        return stamp;
    }
    static HourStamp& pickLastFullStamp() {
        static HourStamp stamp;
        return stamp;
    }

    // A column: the status when it is not 0; or 0 for a missing row as well.
    long long column(long long value) const { return status == 0 ? value : status; }
    long long columnOrZero(long long value) const { return status == kPropNoRow ? 0 : column(value); }

    // lookupProp on the given transaction (or none).
    int readProp(int archGroupId, DBtran* on);
    PeriodCalendar calendar() const;
    PeriodTimes periodTimes() const;
    void setPeriodTimes(const PeriodTimes& times);
    PickerPeriods engine(const PeriodCalendar& cal) { return PickerPeriods(cal, Traits::variant, tran, log); }
    PickerPeriods engine(const PeriodCalendar& cal, DBtran* on, EvEvent& to) {
        return PickerPeriods(cal, Traits::variant, on, to);
    }
    void fillOuterPeriods();
    // Rolls every property whose period ended by now forward, at most once
    // per clock hour per process, on the caller's transaction when one is
    // given (a pass of its own would wait for the caller's write lock) or on
    // its own: 0 (also when skipped), 2 a failed start, read or step (rolled
    // back), else the failed commit's code.
    static int rollAllForward(long now, DBtran* callerTran);

    Record prop;
    int calType = 0;
    int beginYear = 1970;
    int beginMonth = 1;
    int beginDate = 1;
    DBtran* tran;
    mutable EvEvent log;
    int status = -1;  // -1 not looked up, 0 present, -2 no row, -3 error

private:
    template <class Step>
    int moved(long& t, Step step) {
        const PeriodCalendar cal = calendar();
        PickerPeriods periods(cal, Traits::stepVariant, tran, log);
        long long m = t;
        const int rc = step(periods, m);
        t = static_cast<long>(m);
        return rc;
    }
    void takeRow(const typename Traits::Row& row);
    int readCalendar();
    // One due property on the pass's transaction: set up afresh without
    // periods, else moved on past now. 0, or 2 when its period cannot be moved on.
    int rollRowForward(long now, EvEvent& passLog);
};

}  // namespace amhx::retention::picker
