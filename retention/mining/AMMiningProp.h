#pragma once
// The mining property of one storage policy: the selection calendar that
// decides which full backups of the policy's subclients each mining subclient
// (a subclient with status bit 0x80000) of the policy is to process, the
// policy's current period, and the picking and unpicking of such jobs per
// period. Every period boundary is a local midnight; there are no hourly
// periods. Writes run on the caller's transaction when one is given, else on
// one of the call's own.
#include <vector>

#include "Db/Tbl/archGroupMiningProp.h"
#include "retention/mining/MiningPeriodVariant.h"
#include "retention/picker/PickerProperty.h"

class AMMiningProp;
class ArchGroupGetMiningProp;
class DBtran;
struct ArchGroupGetMiningProp_t;
struct ArchiveJobId_t;

// The table and the procedures keep period times as 32-bit seconds.
struct MiningPickerTraits {
    using Picker = AMMiningProp;
    using Record = ArchGroupMiningProp_t;
    using Table = ArchGroupMiningProp;
    using GetProp = ArchGroupGetMiningProp;
    using Row = ArchGroupGetMiningProp_t;
    static constexpr const char* className = "AMMiningProp";
    static constexpr amhx::retention::picker::PeriodVariant variant = amhx::retention::picker::kMiningVariant;
    static constexpr amhx::retention::picker::PeriodVariant stepVariant = variant;
    static constexpr long long Record::*currBegin = &Record::currPeriodBegin;
    static constexpr long long Record::*currEnd = &Record::currPeriodEnd;
    static constexpr bool dailyWithoutDay = true;
    static constexpr bool calendarOffTran = false;
    static constexpr bool rewriteFillsOuter = false;
    static constexpr amhx::retention::picker::PickerTexts texts{
        "AMMiningProp::lookupProp()",
        "AMMiningProp::createProp()",
        "AMMiningProp::updateProp()",
        "AMMiningProp::verifyProp()",
        "AMMiningProp::updatePeriod()",
        "AMMiningProp::updateAllPeriod",
        {amhx::retention::picker::LineForm::headed, "Invalid archGroupId [%d]"},
        {amhx::retention::picker::LineForm::headed, "Error: %s"},
        {amhx::retention::picker::LineForm::headed, "Failed to call verifyProp()"},
        {amhx::retention::picker::LineForm::headed, "Error inserting into archGroupMiningProp table: %s"},
        {amhx::retention::picker::LineForm::headed, "A lookup() must be performed first."},
        {amhx::retention::picker::LineForm::headed, "verify() failed."},
        {amhx::retention::picker::LineForm::headed, "Error changing Mining Properties for archGroup [%d]: %s"},
        {amhx::retention::picker::LineForm::taggedHeaded, "Error retrieving calendar [%d]: %s"},
        {amhx::retention::picker::LineForm::headed, "Error updating ArchGroupMiningProp for archGroupId [%d]: %s"},
    };
    static constexpr amhx::retention::picker::PeriodWrite periodWrite{
        "archGroupId = %d AND (currPeriodBegin != %d OR currPeriodEnd != %d)",
        "currPeriodBegin = %d, currPeriodEnd = %d, prevPeriodBegin = %d, nextPeriodEnd = %d"};
    static constexpr amhx::retention::picker::RollPassForm pass{true, true, true, false};
    static void takeColumns(const Row& row, Record& prop);
    static int bound(long long t);
    static int rewrite(Table& table, const Record& prop);
    static void logChanged(EvDebug& log, const char* tag, const Record& prop);
    static void afterRewrite(Picker&, DBtran*) {}
};

class AMMiningProp : public amhx::retention::picker::PickerProperty<MiningPickerTraits> {
public:
    explicit AMMiningProp(DBtran* callerTran);
    AMMiningProp(int archGroupId, DBtran* callerTran);

    // Takes the policy of a mining subclient and reads its property: the
    // lookupProp result; 2 (policy id unchanged) when the subclient cannot be
    // read, is not a mining subclient or has no valid storage policy.
    int initialize(int appId);
    // Rolls every due property forward, at most once per clock hour per
    // process: 0 (also when skipped), 2 a failed start, read or step (rolled
    // back), else the failed commit's code.
    int updateAllPeriod(long time) { return rollAllForward(time, nullptr); }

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

private:
    int walkCandidates(int miningAppId, long today, DBtran* callerTran);
};
