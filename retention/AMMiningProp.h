#pragma once
// The mining property of one storage policy: the selection calendar that
// decides which full backups of the policy's subclients each mining subclient
// (a subclient with status bit 0x80000) of the policy is to process, the
// policy's current period, and the picking and unpicking of such jobs per
// period. Every period boundary is a local midnight; there are no hourly
// periods. Writes run on the caller's transaction when one is given, else on
// one of the call's own.
#include <cstdint>
#include <string>
#include <vector>

#include "Db/Tbl/archGroupMiningProp.h"
#include "platform/base/ArchBaseError.h"
#include "platform/log/EvEvent.h"
#include "retention/PickerPeriods.h"

class DBtran;
struct ArchGroupGetMiningProp_t;
struct ArchiveJobId_t;
namespace retention::picker {
class HourStamp;
struct Candidate;
}  // namespace retention::picker

class AMMiningProp : public ArchBaseError {
public:
    explicit AMMiningProp(DBtran* callerTran);
    AMMiningProp(int archGroupId, DBtran* callerTran);
    ~AMMiningProp() override = default;

    // Takes the policy of a mining subclient and reads its property: the
    // lookupProp result; 2 (policy id unchanged) when the subclient cannot be
    // read, is not a mining subclient or has no valid storage policy.
    int initialize(int appId);
    // Reads the property of the policy (archGroupId above 0, else the held
    // one) with its calendar: 0 when found (status 0) or missing (status -2);
    // 2 for a policy id of 1 or less or a database error (status -3).
    int lookupProp(int archGroupId);
    // Replaces the whole record; status 0. The calendar stays.
    void setProp(const ArchGroupMiningProp_t* prop);
    // The status when it is not 0 (out untouched), else 0 with the record copied.
    int getProp(ArchGroupMiningProp_t& out) const;
    int getStatus() const { return status; }
    // Inserts the property: 0; -1 when verifyProp refuses it; 2 a failed start
    // or insert; else the failed own commit's code.
    int createProp();
    // Rewrites the property of a looked-up (or set) object: 0; the status when
    // it is not 0; -1 when verifyProp refuses it; 2 a failed start or update;
    // else the failed own commit's code.
    int updateProp();
    // Checks the values (a daily dayNumber becomes 0) and derives the current
    // period when it does not hold today: 0; -1 invalid values; 2 a calendar
    // read or step failure.
    int verifyProp();
    // Appends the description of the selection calendar under the caller's
    // flags: the status when it is not 0 (nothing appended), else 0.
    int getString(std::string& text, int flags) const;

    // One period forward or back: 0 with t moved; -1 (t unchanged) for a type
    // that is not time based; 2 a custom month that cannot be read.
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
    int updateAllPeriod(long time);

    // Accessors: getType, getFlags and getStartTime give 0 when the policy has
    // no row (status -2) and the status when it is another non-zero value; the
    // others give the status whenever it is not 0.
    int getType() const;
    int getFlags() const;
    long getStartTime() const;
    int getNumPeriod() const;
    int getDayNumber() const;
    long getCurrPeriodBegin() const;
    long getCurrPeriodEnd() const;
    long getPrevPeriodBegin() const;
    long getNextPeriodEnd() const;
    void setType(int v) { prop.type = v; }
    void setFlags(int v) { prop.flags = v; }
    void setStartTime(long t) { prop.startTime = t; }
    void setNumPeriod(int v) { prop.numPeriod = v; }
    void setDayNumber(int v) { prop.dayNumber = v; }
    void setCurrPeriodBegin(long t) { prop.currPeriodBegin = t; }
    void setCurrPeriodEnd(long t) { prop.currPeriodEnd = t; }
    void setPrevPeriodBegin(long t) { prop.prevPeriodBegin = t; }
    void setNextPeriodEnd(long t) { prop.nextPeriodEnd = t; }
    // Takes the calendar values only for the property's own calendar id.
    void setCalendar(int calendarId, int calType, int beginYear, int beginMonth, int beginDate);

    // Picks the listed jobs for the mining subclient, on tran or an own
    // transaction: the start, run or commit code, else the procedure's retVal.
    int pickJobs(int miningAppId, std::vector<ArchiveJobId_t>& jobs, DBtran* callerTran);
    // Unpicks the listed jobs, or the jobs started before time, on tran or an
    // own transaction: 0, or the start, run or commit code.
    int unpickJobs(int id, std::vector<ArchiveJobId_t>& jobs, DBtran* callerTran);
    int unpickJobsByTime(int id, long time, DBtran* callerTran);
    // Offers a completed job of subclient appId to the picking procedure (the
    // hourly roll-forward first for backup levels 1 and 64), on tran or an own
    // transaction: 0, or the start, run or commit code.
    int pickNewJob(int jobId, int appId, int appType, long startDate, int backupLevel, int fullCycleNum, DBtran* callerTran);

    // Re-reads the property and picks, per subclient, the first (or with flag
    // 0x1000 the last) full backup of each period for the mining subclient,
    // each pick on tran (or committed on its own): 0; -1 when the property or
    // the candidates cannot be read or the periods cannot be stepped back;
    // else the failed pick's code (earlier picks stay).
    int pickJobsByMiningAppId(int miningAppId, DBtran* callerTran);
    // Picks for every mining subclient of the policy: 0, or -1 when any failed.
    int pickJobsByPolicy();
    // The hourly pass: every enabled last-full daily, weekly or monthly
    // property that has started, at most once per clock hour per process: 0,
    // or -1 when any failed.
    int pickLastFullOfPeriod(long time);
    // The jobs the mining subclient's mining job may process, on an own
    // transaction: 0; -1 when it cannot start or the list cannot be read (the
    // jobs read before stay); else the failed commit's code.
    int getMinableJobs(int miningAppId, std::vector<ArchiveJobId_t>& jobs, int jobId);

    // Test hook: forget this class's hour stamps, so the next hourly pass runs.
    static void resetHourStamps();

private:
    static retention::picker::HourStamp& updateAllStamp();
    static retention::picker::HourStamp& pickLastFullStamp();

    // lookupProp on the given transaction (or none).
    int readProp(int archGroupId, DBtran* on);
    void takeRow(const ArchGroupGetMiningProp_t& row);
    int readCalendar();
    retention::picker::PickerPeriods engine(const retention::picker::PeriodCalendar& cal, DBtran* on, EvEvent& to);
    retention::picker::PeriodCalendar calendar() const;
    retention::picker::PeriodTimes periodTimes() const;
    void setPeriodTimes(const retention::picker::PeriodTimes& times);
    void fillOuterPeriods();
    int stepPeriod(long& t, bool forward);
    int rollRowForward(long time, EvEvent& passLog);
    int rollAllForward(long time, DBtran* callerTran);
    int walkCandidates(int miningAppId, long today, DBtran* callerTran);

    ArchGroupMiningProp_t prop;
    int calType = 0;
    int beginYear = 1970;
    int beginMonth = 1;
    int beginDate = 1;
    DBtran* tran;
    EvEvent log;
    int status = -1;  // -1 not looked up, 0 present, -2 no row, -3 error
};
