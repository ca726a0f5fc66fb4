#pragma once
// The snapshot backup-copy (materialisation) property of one storage policy:
// the selection calendar that decides which snapshot backups of the policy's
// subclients are copied from the snap copy to media, the policy's current
// period, and the picking, unpicking and checking of such jobs per period.
// Periods step through the catalogue's stepping procedures (custom-calendar
// months first); updating the property keeps the policy's default backup copy
// schedule in step with its enabled flag. Writes run on the caller's
// transaction when one is given, else on one of the object's own.
#include <cstdint>
#include <string>
#include <vector>

#include "Db/Tbl/archMaterializeSnapshotProp.h"
#include "platform/base/ArchBaseError.h"
#include "platform/log/EvEvent.h"
#include "retention/PickerPeriods.h"

class ArchiveManagerHX;
class DBtran;
struct ArchMaterializeSnapshotGetProp_t;
struct ArchiveJobId_t;
namespace retention::picker {
class HourStamp;
struct Candidate;
}  // namespace retention::picker

class AMMaterializeSnapshotProp : public ArchBaseError {
public:
    explicit AMMaterializeSnapshotProp(DBtran* tran);
    AMMaterializeSnapshotProp(unsigned long archGroupId, DBtran* tran);
    ~AMMaterializeSnapshotProp() override = default;

    // Reads the property of the policy (archGroupId above 0, else the held
    // one) with its calendar: 0 when found (status 0) or missing (status -2);
    // 2 for a policy id of 1 or less or a database error (status -3).
    int lookupProp(int archGroupId);
    // Replaces the whole record; status 0. The calendar stays.
    void setProp(const ArchMaterializeSnapshotProp_t* prop);
    // The status when it is not 0 (out untouched), else 0 with the record copied.
    int getProp(ArchMaterializeSnapshotProp_t& out) const;
    int getStatus() const { return status; }
    // Inserts the property: 0; -1 when verifyProp refuses it; 2 a failed start
    // or insert; else the failed own commit's code.
    int createProp();
    // Rewrites the property of a looked-up (or set) object and keeps the
    // policy's default backup copy schedule in step: 0; the status when it is
    // not 0; -1 when verifyProp refuses it; 2 a failed start or update; else
    // the failed own commit's code. The schedule upkeep never changes it.
    int updateProp();
    // Checks the values and derives the current period when it does not hold
    // now: 0; -1 invalid values; 2 a calendar read or step failure, or a step
    // that does not move the period on.
    int verifyProp();
    // Appends the description of the selection calendar under the caller's
    // flags: the status when it is not 0 (nothing appended), else 0.
    int getString(std::string& text, int flags) const;

    // One period forward or back: 0 with t moved; -1 when the stepping
    // procedure gives no row or fails; 2 a custom month that cannot be read.
    int incrementPeriod(long& t);
    int decrementPeriod(long& t);
    // The start of the custom-calendar period holding t, or t moved by months
    // of the custom calendar: 0 with t moved, 32 when the calendar has no
    // month for it, 2 on a database error (or a month step the wrong way).
    int getMonthlyStart(long& t);
    int incrementMonth(long& t, int months);
    // Writes the current period (with the previous begin and next end derived
    // again) when the stored one differs: 0, 2 a failed start or update, else
    // the failed own commit's code.
    int updatePeriod();
    // Rolls every due property forward, at most once per clock hour per
    // process: 0 (also when skipped), 2 a failed start, read or step (rolled
    // back), else the failed commit's code.
    int updateAllPeriod(long now);

    // Accessors: getType, getFlags, getStartTime and getSourceCopyId give 0
    // when the policy has no row (status -2) and the status when it is another
    // non-zero value; the others give the status whenever it is not 0.
    int64_t getType() const;
    int64_t getFlags() const;
    int64_t getStartTime() const;
    int64_t getSourceCopyId() const;
    int64_t getNumPeriod() const;
    int64_t getDayNumber() const;
    int64_t getCurrPeriodBegin() const;
    int64_t getCurrPeriodEnd() const;
    int64_t getPrevPeriodBegin() const;
    int64_t getNextPeriodEnd() const;
    int64_t getNumOfReaders() const;
    void setType(unsigned long v) { prop.type = static_cast<int>(v); }
    void setFlags(unsigned long v) { prop.flags = static_cast<int>(v); }
    void setSourceCopyId(unsigned long v) { prop.sourceCopyId = static_cast<int>(v); }
    void setNumPeriod(unsigned long v) { prop.numPeriod = static_cast<int>(v); }
    void setDayNumber(unsigned long v) { prop.dayNumber = static_cast<int>(v); }
    void setNumOfReaders(unsigned long v) { prop.numOfReaders = static_cast<int>(v); }
    void setStartTime(long t) { prop.startTime = t; }
    void setCurrPeriodBegin(long t) { prop.currPeriodBegin = t; }
    void setCurrPeriodEnd(long t) { prop.currPeriodEnd = t; }
    void setPrevPeriodBegin(long t) { prop.prevPeriodBegin = t; }
    void setNextPeriodEnd(long t) { prop.nextPeriodEnd = t; }
    // Takes the calendar values only for the property's own calendar id.
    void setCalendar(int calendarId, int calType, int beginYear, int beginMonth, int beginDate);

    // Picks the listed jobs for the policy (one procedure run, no
    // transaction): the database code, else the procedure's retVal (logged
    // when not 0).
    int pickJobs(int archGroupId, std::vector<ArchiveJobId_t>& jobs);
    // Unpicks the listed jobs, handing the two numbers on (no transaction):
    // the database code, else retVal.
    int unpickJobs(int archGroupId, std::vector<ArchiveJobId_t>& jobs, int unpickReason, int unpickOption);
    // Unpicks the policy's jobs picked before t, on tran or an own
    // transaction: 0, or the start, run or commit code.
    int unpickJobsByTime(int archGroupId, long t, int unpickReason, DBtran* tran);
    // Withdraws the subclient's older jobs still waiting for their copy
    // (disabled bit 1), on the object's transaction or an own one (the third
    // argument is not used): 0, or the start, update (100 when none) or commit code.
    int unpickOldJobs(int appId, int jobId, DBtran* unused);
    // Records a new snapshot job (the hourly roll-forward first for backup
    // levels 1, 2 and 64), on tran or an own transaction: 0, the failed
    // roll-forward's code, or the start, run or commit code.
    int pickNewJob(int jobId, int appId, int appType, long startDate, int backupLevel, int fullCycleNum, DBtran* tran);
    // Whether the policy's picked jobs have a snap copy to come from: retVal
    // (80 logged: none), or -1 on a database error or no answer.
    int checkPickedJobs(int archGroupId, DBtran* tran);
    // Whether the subclient's newest job of the local deployment is copied
    // (true also when it has none), with the policy it is recorded under (0
    // when none): 0, or 1 on a database error.
    int hasLastSnapJobMovedToTape(int appId, bool& moved, int& archGroupId);

    // Re-reads the property and picks, per subclient of the policy, the first
    // (or with flag 0x1000 the last) full backup of each period, then the jobs
    // of the policy's foreign subclients: 0; -1 when the roll-forward, the
    // property or the candidates cannot be read or the periods cannot be
    // stepped back; else the first failed pick (foreign subclients then skipped).
    int pickJobsByPolicy();
    // Picks, for the object's policy, the jobs of one foreign subclient (one
    // that backs up into this policy) along the policy's periods: 0, -1 when
    // the roll-forward, the property or the candidates cannot be read, or the
    // failed pick's code.
    int pickForeignJobs(int appId);
    // The hourly pass: every enabled time-based property that picks the last
    // full backup (or copies from another source than the default snap copy),
    // at most once per clock hour per process: 0, or -1 when any failed.
    int pickLastFullOfPeriod(long now);

    // Test hook: forget this class's hour stamps, so the next hourly pass runs.
    static void resetHourStamps();

private:
    static retention::picker::HourStamp& updateAllStamp();
    static retention::picker::HourStamp& pickLastFullStamp();

    void takeRow(const ArchMaterializeSnapshotGetProp_t& row);
    int readCalendar();
    retention::picker::PickerPeriods engine(const retention::picker::PeriodCalendar& cal);
    retention::picker::PeriodCalendar calendar() const;
    retention::picker::PeriodTimes periodTimes() const;
    void setPeriodTimes(const retention::picker::PeriodTimes& times);
    void fillOuterPeriods();
    int stepPeriod(long& t, bool forward);
    int rollRowForward(long now);
    void keepScheduleInStep(DBtran* updateTran);
    void disableSchedule(ArchiveManagerHX& hx, int taskId, const std::string& policyName);
    void raiseScheduleEvent(const std::string& policyName, int event);
    int rollForwardBeforePicking(long long now, const char* tag);
    int pickOne(const retention::picker::Candidate& job);
    int pickForeignSubclients();

    ArchMaterializeSnapshotProp_t prop;
    int calType = 0;
    int beginYear = 1970;
    int beginMonth = 1;
    int beginDate = 1;
    DBtran* tran;
    EvEvent log;
    int status = -1;  // -1 not looked up, 0 present, -2 no row, -3 error
};
