#pragma once
// The content-indexing property of one storage policy: the selection calendar
// that decides which full backups of the policy's subclients are content
// indexed (the first or the last full backup of each period), the policy's
// current period, and the picking of such jobs, which sets flag 16 on their
// archive files. Every period boundary and clock reading is a local midnight;
// there are no hourly periods. Beside the picking stand the content-indexing
// clients, entity ids and the pruning of jobs' content-index entries. Writes
// run on the caller's transaction when one is given, else on one of the
// object's own.
#include <cstdint>
#include <string>
#include <vector>

#include "Db/Tbl/archContentIndexingRules.h"
#include "platform/base/ArchBaseError.h"
#include "platform/log/EvEvent.h"
#include "retention/PickerPeriods.h"

class DBtran;
struct ArchContentIndexingGetProp_t;
struct ArchiveJobId_t;
namespace retention::picker {
class HourStamp;
struct Candidate;
}  // namespace retention::picker

class AMContentIndexingProp : public ArchBaseError {
public:
    explicit AMContentIndexingProp(DBtran* tran);
    AMContentIndexingProp(unsigned long archGroupId, DBtran* tran);
    ~AMContentIndexingProp() override = default;

    // Reads the property of the policy (archGroupId above 0, else the held
    // one) with its calendar: 0 when found (status 0) or missing (status -2);
    // 2 for a policy id of 1 or less or a database error (status -3).
    int lookupProp(int archGroupId);
    // Replaces the whole row (texts copied); status 0. The calendar stays.
    void setProp(const ArchContentIndexingRules_t* prop);
    // The status when it is not 0 (out untouched), else 0 with the row copied.
    int getProp(ArchContentIndexingRules_t& out) const;
    int getStatus() const { return status; }
    // Inserts the whole row: 0; -1 when verifyProp refuses it; 2 a failed
    // start or insert; else the failed own commit's code.
    int createProp();
    // Removes every row of the policy (archGroupId below 1: the held one):
    // 0 with status -2; -1 when no policy is known; 2 a failed start or a
    // removal that gives no answer; else the failed own commit's code.
    int deleteProp(int archGroupId);
    // Rewrites the rows of every operation type of a looked-up (or set)
    // policy: 0; the status when it is not 0; -1 when verifyProp refuses it;
    // 2 a failed start or update; else the failed own commit's code.
    int updateProp();
    // Checks the values (a daily period's dayNumber becomes 0) and derives the
    // current period when it does not hold today's midnight: 0; -1 invalid
    // values; 2 a calendar read or step failure.
    int verifyProp();
    // Appends the description of the selection calendar under the caller's
    // flags: the status when it is not 0 (nothing appended), else 0.
    int getString(std::string& text, int flags) const;

    // One period forward or back, at midnight: 0 with t moved; -1 when the
    // type has no periods (t unchanged); 2 a custom month that cannot be read.
    int incrementPeriod(long& t);
    int decrementPeriod(long& t);
    // The start of the custom-calendar period holding t, or t moved by months
    // of the custom calendar: 0 with t moved, 32 when the calendar has no
    // month for it, 2 on a database error (or a month step the wrong way).
    int getMonthlyStart(long& t);
    int incrementMonth(long& t, int months);
    // Writes the current period (with the previous begin and next end derived
    // again) of every operation type's row when the stored one differs: 0, 2
    // a failed start or update, else the failed own commit's code.
    int updatePeriod();
    // Rolls every due property forward, at most once per clock hour per
    // process: 0 (also when skipped), 2 a failed start, read or step, else the
    // failed commit's code.
    int updateAllPeriod(long now);

    // Accessors: getType, getFlags, getCloudId, getStartTime, getSourceCopyId,
    // getDeferredDays and getRetentionDays give 0 when the policy has no row
    // (status -2) and the status when it is another non-zero value; the others
    // give the status whenever it is not 0.
    int64_t getType() const;
    int64_t getFlags() const;
    int64_t getCloudId() const;
    int64_t getStartTime() const;
    int64_t getSourceCopyId() const;
    int64_t getDeferredDays() const;
    int64_t getRetentionDays() const;
    int64_t getNumPeriod() const;
    int64_t getDayNumber() const;
    int64_t getStartPeriod() const;
    int64_t getNextPeriod() const;
    int64_t getPrevPeriodBegin() const;
    int64_t getNextPeriodEnd() const;
    void setType(unsigned long v) { prop.type = static_cast<int>(v); }
    void setFlags(unsigned long v) { prop.flags = static_cast<int>(v); }
    void setCloudId(unsigned long v) { prop.cloudId = static_cast<int>(v); }
    void setSourceCopyId(unsigned long v) { prop.sourceCopyId = static_cast<int>(v); }
    void setDeferredDays(unsigned long v) { prop.deferredDays = static_cast<int>(v); }
    void setRetentionDays(unsigned long v) { prop.retentionDays = static_cast<int>(v); }
    void setNumPeriod(unsigned long v) { prop.numPeriod = static_cast<int>(v); }
    void setDayNumber(unsigned long v) { prop.dayNumber = static_cast<int>(v); }
    void setStartTime(long t) { prop.startTime = t; }
    void setStartPeriod(long t) { prop.startPeriod = t; }
    void setNextPeriod(long t) { prop.nextPeriod = t; }
    void setPrevPeriodBegin(long t) { prop.prevPeriodBegin = t; }
    void setNextPeriodEnd(long t) { prop.nextPeriodEnd = t; }
    // Takes the calendar values only for the property's own calendar id.
    void setCalendar(int calendarId, int calType, int beginYear, int beginMonth, int beginDate);

    // Sets a content-indexing flag on a job, on tran or an own transaction:
    // 0, or the start, run or commit code.
    int setContentIndexingFlag(int jobId, int quadrelId, int flag, DBtran* tran);
    // Clears the content-indexing bits (16 to 256) of the policy's data
    // archive files created before t that carry flag 16, on tran or an own
    // transaction: 0, or the start, update (100 when none) or commit code.
    int disallowJobsByTime(int archGroupId, long t, DBtran* tran);
    // Hands a new job of a content-indexable application type to the
    // catalogue (the hourly roll-forward first for full backups), on tran or
    // an own transaction: 0 (also when the job is not one to index), or the
    // start, run or commit code.
    int pickNewJob(int jobId, int appId, int appType, long startDate, int backupLevel, int fullCycleNum, DBtran* tran);
    // Re-reads the property and picks, per subclient of the policy, the first
    // (or with flag 0x1000 the last) full backup of each period: 0; -1 when
    // the property or the candidates cannot be read or the periods cannot be
    // stepped back; else the first failed pick.
    int pickJobsByPolicy();
    // Picks for every enabled, started property (other than manual selection)
    // of the policies the client's subclients back up into: 0, or -1 when any
    // failed.
    int pickJobsByClient(int clientId);
    // The hourly pass: every enabled time-based property that picks the last
    // full backup, at most once per clock hour per process: 0, or -1 when any
    // failed.
    int pickLastFullOfPeriod(long now);

    // Whether content indexing of the job is done on one of its archive
    // files (flag 64): 0 with done set; 2 on a database error.
    int isContentIndexingDoneOnAF(int64_t jobId, int quadrelId, bool& done);
    // Prunes the content-index entries of the jobs in batches of 50, all in
    // one own transaction: 0; 2 when a batch fails (everything rolled back);
    // else the failed start's or commit's code.
    int pruneContentIndex(std::vector<ArchiveJobId_t>& jobs, int pruneType);
    // Appends the clients of content indexing to text, comma separated: 0;
    // 62 when text is empty at the end; 2 when the list fails; the list's own
    // (positive) error code, text untouched.
    static int getContentIndexClients(int cloudId, std::string& text);
    // The same by operation type; ids appended before a list error stay.
    static int getContentIndexClientsByOperationType(int cloudId, int enabledOnly, std::string& text,
                                                     int operationType);
    // Appends every entity's id and message id, in id order: 0; 2 on a
    // database error (rows read so far stay).
    int getAllEntityIds(std::vector<int>& ids, std::vector<int>& msgIds);

    // Test hook: forget this class's hour stamps, so the next hourly pass runs.
    static void resetHourStamps();

private:
    static retention::picker::HourStamp& updateAllStamp();
    static retention::picker::HourStamp& pickLastFullStamp();

    void takeRow(const ArchContentIndexingGetProp_t& row);
    int readCalendar();
    retention::picker::PickerPeriods engine(const retention::picker::PeriodCalendar& cal);
    retention::picker::PeriodCalendar calendar() const;
    retention::picker::PeriodTimes periodTimes() const;
    void setPeriodTimes(const retention::picker::PeriodTimes& times);
    void fillOuterPeriods();
    int stepPeriod(long& t, bool forward);
    int rollRowForward(long now);
    int rollAllForward(long now, DBtran* callerTran);
    int walkCandidates(long now);
    int pickEachProperty(ArchContentIndexingRules& properties, const char* operation);

    ArchContentIndexingRules_t prop;
    int calType = 0;
    int beginYear = 1970;
    int beginMonth = 1;
    int beginDate = 1;
    DBtran* tran;
    EvEvent log;
    int status = -1;  // -1 not looked up, 0 present, -2 no row, -3 error
};
