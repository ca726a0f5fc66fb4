#pragma once
// The snapshot backup-copy (materialisation) property of one storage policy:
// the selection calendar that decides which snapshot backups of the policy's
// subclients are copied from the snap copy to media, the policy's current
// period, and the picking, unpicking and checking of such jobs per period.
// Periods step through the catalogue's stepping procedures (custom-calendar
// months first); updating the property keeps the policy's default backup copy
// schedule in step with its enabled flag. Writes run on the caller's
// transaction when one is given, else on one of the object's own.
#include <string>
#include <vector>

#include "Db/Tbl/archMaterializeSnapshotProp.h"
#include "retention/picker/CopyPickerProperty.h"
#include "retention/picker/PickerPropertyTexts.h"

class AMMaterializeSnapshotProp;
class ArchMaterializeSnapshotGetProp;
class DBtran;
struct ArchMaterializeSnapshotGetProp_t;
struct ArchiveJobId_t;
namespace amhx::retention::picker {
struct Candidate;
}  // namespace amhx::retention::picker

// The steps go through the catalogue's procedures; daily and hourly periods
// start on a minute of the day; the current end is its begin stepped forward
// again.
struct MaterializeSnapshotPickerTraits {
    using Picker = AMMaterializeSnapshotProp;
    using Record = ArchMaterializeSnapshotProp_t;
    using Table = ArchMaterializeSnapshotProp;
    using GetProp = ArchMaterializeSnapshotGetProp;
    using Row = ArchMaterializeSnapshotGetProp_t;
    static constexpr const char* className = "AMMaterializeSnapshotProp";
    static constexpr amhx::retention::picker::PeriodVariant variant{className, true, true, true};
    static constexpr amhx::retention::picker::PeriodVariant stepVariant = variant;
    static constexpr long long Record::*currBegin = &Record::currPeriodBegin;
    static constexpr long long Record::*currEnd = &Record::currPeriodEnd;
    static constexpr bool dailyWithoutDay = false;
    static constexpr bool calendarOffTran = false;
    static constexpr bool rewriteFillsOuter = true;
    static constexpr amhx::retention::picker::PickerTexts texts{
        "AMMaterializeSnapshotProp::lookupProp()",
        "AMMaterializeSnapshotProp::createProp()",
        "AMMaterializeSnapshotProp::updateProp()",
        "AMMaterializeSnapshotProp::verifyProp()",
        "AMMaterializeSnapshotProp::updatePeriod()",
        "AMMaterializeSnapshotProp::updateAllPeriod",
        {amhx::retention::picker::LineForm::headed, "Invalid archGroupId [%d]"},
        {amhx::retention::picker::LineForm::headed, "Error: %s"},
        {amhx::retention::picker::LineForm::headed, "Failed to call verifyProp()"},
        {amhx::retention::picker::LineForm::headed, "Error inserting into archMaterializeSnapshotProp table: %s"},
        {amhx::retention::picker::LineForm::headed, "A lookup() must be performed first."},
        {amhx::retention::picker::LineForm::headed, "verify() failed."},
        {amhx::retention::picker::LineForm::headed, "Error changing Snapshot Materialization Properties for archGroup [%d]: %s"},
        {amhx::retention::picker::LineForm::taggedHeaded, "Error retrieving calendar [%d]: %s"},
        {amhx::retention::picker::LineForm::headed, "Error updating ArchMaterializeSnapshotProp for archGroupId [%d]: %s"},
    };
    static constexpr amhx::retention::picker::PeriodWrite periodWrite{amhx::retention::pickerprop::kAdvanceWhere,
                                                                amhx::retention::pickerprop::kAdvanceSet};
    static constexpr amhx::retention::picker::RollPassForm pass{true, false, false, false};
    static void takeColumns(const Row& row, Record& prop);
    static long long bound(long long t) { return t; }
    static int rewrite(Table& table, const Record& prop) { return amhx::retention::picker::rewriteCopyColumns(table, prop); }
    static void logChanged(EvDebug& log, const char* tag, const Record& prop);
    // Keeps the policy's default backup copy schedule in step with the
    // enabled flag; its failures never change the rewrite's result.
    static void afterRewrite(Picker& picker, DBtran* tran);
};

class AMMaterializeSnapshotProp : public amhx::retention::picker::CopyPickerProperty<MaterializeSnapshotPickerTraits> {
public:
    explicit AMMaterializeSnapshotProp(DBtran* tran);
    AMMaterializeSnapshotProp(unsigned long archGroupId, DBtran* tran);

    // Rolls every due property forward (steps through the stepping
    // procedures: -1 when one gives no row or fails), at most once per clock
    // hour per process: 0 (also when skipped), 2 a failed start, read or step
    // (rolled back), else the failed commit's code.
    int updateAllPeriod(long now) { return rollAllForward(now, nullptr); }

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

private:
    friend MaterializeSnapshotPickerTraits;

    void keepScheduleInStep(DBtran* updateTran);
    void disableSchedule(int taskId, const std::string& policyName);
    void raiseScheduleEvent(const std::string& policyName, int event);
    int rollForwardBeforePicking(long long now, const char* tag);
    int pickOne(const amhx::retention::picker::Candidate& job);
    int pickForeignSubclients();
};
