#pragma once
// The deferred-catalog property of one storage policy: whether the policy's
// snapshot jobs are picked for a later (deferred) catalog, by which selection
// calendar (the first or the last full backup of each period), and the
// current, previous and next period of that calendar. The object reads,
// checks and writes the property row, keeps its periods current, and picks,
// unpicks and checks jobs through the catalogue's deferred-catalog procedures.
//
// Callers build it on the stack with their transaction or none: with one, it
// never starts, commits or rolls it back; without one, writes run in its own
// transaction, rolled back on every failure.
#include <string>
#include <vector>

#include "Db/Tbl/ArchDeferredCatalogProp.h"
#include "platform/base/ArchBaseError.h"
#include "platform/log/EvEvent.h"
#include "retention/PickerHourStamp.h"
#include "retention/PickerPeriods.h"

class DBtran;
struct ArchiveJobId_t;

class AMDeferredCatalogProp : public ArchBaseError {
public:
    explicit AMDeferredCatalogProp(DBtran* tran);
    AMDeferredCatalogProp(unsigned long archGroupId, DBtran* tran);
    ~AMDeferredCatalogProp() override = default;

    // --- The property ---

    // Reads the property of the policy (archGroupId above 0, else the one
    // held): 0 when found (status 0) or missing (status -2); 2 for a policy id
    // of 1 or less or a database error (status -3).
    int lookupProp(int archGroupId);
    // status when it is not 0 (out untouched), else 0 with the record copied.
    int getProp(ArchDeferredCatalogProp_t& out) const;
    // Takes the whole record (status 0); the calendar stays.
    void setProp(const ArchDeferredCatalogProp_t* in);
    // Inserts the property after verifying it: 0; -1 refused; 2 the start or
    // the insert failed; or the commit's code.
    int createProp();
    // Rewrites the looked-up property: 0; status when it is not 0; -1 refused;
    // 2 the start or the update failed (no row included); or the commit's code.
    int updateProp();
    // Checks the values and derives the periods when the stored ones do not
    // hold the current time: 0; -1 a value out of range; 2 the calendar cannot
    // be read or the periods cannot be derived. Writes nothing.
    int verifyProp();
    // Appends a description of the selection calendar (flags: the caller's
    // selection flags): status when it is not 0, else 0.
    int getString(std::string& text, int flags) const;
    int getStatus() const { return status; }

    // 0 for a missing row, status for another failed look-up, else the column.
    long getType() const;
    long getFlags() const;
    long getStartTime() const;
    long getSourceCopyId() const;
    // status while it is not 0, else the column.
    long getNumPeriod() const;
    long getDayNumber() const;
    long getCurrPeriodBegin() const;
    long getCurrPeriodEnd() const;
    long getPrevPeriodBegin() const;
    long getNextPeriodEnd() const;
    long getNumOfReaders() const;

    void setType(unsigned long value);
    void setFlags(unsigned long value);
    void setSourceCopyId(unsigned long value);
    void setNumPeriod(unsigned long value);
    void setDayNumber(unsigned long value);
    void setNumOfReaders(unsigned long value);
    void setStartTime(long value);
    void setCurrPeriodBegin(long value);
    void setCurrPeriodEnd(long value);
    void setPrevPeriodBegin(long value);
    void setNextPeriodEnd(long value);
    // Takes the calendar values only for the property's own calendar id.
    void setCalendar(int calendarId, int calType, int beginYear, int beginMonth, int beginDate);

    // --- Periods ---

    // One period forward or back: 0; -1 a type without periods (time
    // unchanged); 2 the custom month cannot be read.
    int incrementPeriod(long& time);
    int decrementPeriod(long& time);
    // Start of the custom-calendar period holding time: 0, 32 no month, 2.
    int getMonthlyStart(long& time);
    // time moved by monthIncr custom months: 0, 32 no month, 2.
    int incrementMonth(long& time, int monthIncr);
    // Writes the current period with the previous begin and next end stepped
    // from it, when it differs from the row's: 0, 2, or the commit's code.
    int updatePeriod();
    // Moves every property whose period ended by time on, at most once per
    // clock hour per process: 0 (also when skipped), 2, or the commit's code.
    static int updateAllPeriod(long time);

    // --- Picking ---

    // Picks or unpicks the listed jobs of the policy: the procedure's retVal,
    // or the run's failure. Picking runs outside any transaction; unpicking
    // runs on tran (null: in the procedure's own). The two values go to the
    // catalogue as unpick reason and flags.
    int pickJobs(int archGroupId, std::vector<ArchiveJobId_t>& jobs);
    int unpickJobs(int archGroupId, std::vector<ArchiveJobId_t>& jobs, int unpickReason, int unpickFlags,
                   DBtran* tran);
    // Unpicks the policy's jobs started at or after time: 0, or the start, run
    // or commit status.
    int unpickJobsByTime(int archGroupId, long time, int unpickReason, DBtran* tran);
    // Withdraws the subclient's jobs older than jobId that still wait for their
    // catalog, on the object's transaction or its own: 0, 100 none matched, or
    // the start, update or commit status. The transaction argument is unused.
    int unpickOldJobs(int appId, int jobId, DBtran* unused);
    // Offers a finished job (rolling the periods forward first for full and
    // incremental levels 1, 2 and 64): 0, or the start, run or commit status.
    int pickNewJob(int jobId, int appId, int appType, long startDate, int backupLevel, int fullCycleNum,
                   DBtran* tran);
    // Picks the first or last full backup of each period for every subclient of
    // the held policy: 0; -1 the property or the candidates cannot be read or
    // the periods cannot be stepped; else the first failed pick.
    int pickJobsByPolicy();
    // The hourly pick of every policy that picks the last full of its periods
    // or copies from another than its default snapshot copy, at most once per
    // clock hour per process: 0, or -1 when any policy failed.
    int pickLastFullOfPeriod(long time);
    // The procedure's retVal (80: the policy has no snapshot copy), or -1.
    int checkPickedJobs(int archGroupId, DBtran* tran);
    // Whether the subclient's newest job of this deployment is catalogued (no
    // job counts as catalogued), with its policy: 0, or 1 on a database error.
    int hasLastSnapJobMovedToTape(int appId, bool& moved, int& archGroupId);

    // Test hook: the next hourly passes run whatever the clock says.
    static void resetHourStamps();

private:
    retention::picker::PeriodCalendar periodCalendar() const;
    int readCalendar(const char* tag);
    int checkRanges(const char* tag);
    int stepBy(long& time, int (retention::picker::PickerPeriods::*step)(long long&));
    // The property columns of a property procedure row.
    static ArchDeferredCatalogProp_t fromPropertyRow(const struct ArchDeferredCatalogGetProp_t& row);
    static int rollAllForward(long time, DBtran* callerTran);
    static int rollPropertyForward(DBtran& tran, const struct ArchDeferredCatalogGetProp_t& row, long time,
                                   EvEvent& passLog);
    int walkCandidates(long now);

    static retention::picker::HourStamp s_periodHour;
    static retention::picker::HourStamp s_pickHour;

    ArchDeferredCatalogProp_t prop;
    int calType = 0;
    int beginYear = 1970;
    int beginMonth = 1;
    int beginDate = 1;
    DBtran* tran;
    mutable EvEvent log;
    int status = -1;  // -1 not looked up, 0 present, -2 no row, -3 the look-up failed
};
