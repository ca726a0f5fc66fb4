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
#include "retention/picker/CopyPickerProperty.h"

class AMDeferredCatalogProp;
class ArchDeferredCatalogGetProp;
class DBtran;
struct ArchDeferredCatalogGetProp_t;
struct ArchiveJobId_t;

// Steps are worked out in-process on a minute clock; a due row of a type
// without periods is left by the hourly roll-forward, so that it does not
// fail every pass.
struct DeferredCatalogPickerTraits {
    using Picker = AMDeferredCatalogProp;
    using Record = ArchDeferredCatalogProp_t;
    using Table = ArchDeferredCatalogProp;
    using GetProp = ArchDeferredCatalogGetProp;
    using Row = ArchDeferredCatalogGetProp_t;
    static constexpr const char* className = "AMDeferredCatalogProp";
    static constexpr amhx::retention::picker::PeriodVariant variant{className};
    static constexpr amhx::retention::picker::PeriodVariant stepVariant = variant;
    static constexpr long long Record::*currBegin = &Record::currPeriodBegin;
    static constexpr long long Record::*currEnd = &Record::currPeriodEnd;
    static constexpr bool dailyWithoutDay = false;
    static constexpr bool calendarOffTran = true;
    static constexpr bool rewriteFillsOuter = true;
    static constexpr amhx::retention::picker::PickerTexts texts{
        "AMDeferredCatalogProp::lookupProp()",
        "AMDeferredCatalogProp::createProp()",
        "AMDeferredCatalogProp::updateProp()",
        "AMDeferredCatalogProp::verifyProp()",
        "AMDeferredCatalogProp::updatePeriod()",
        "AMDeferredCatalogProp::updateAllPeriod",
        {amhx::retention::picker::LineForm::tagged, "Invalid archGroupId [%d]"},
        {amhx::retention::picker::LineForm::tagged, "Error: %s"},
        {amhx::retention::picker::LineForm::taggedHeaded, "Failed to call verifyProp()"},
        {amhx::retention::picker::LineForm::taggedHeaded, "Error inserting into ArchDeferredCatalogProp table: %s"},
        {amhx::retention::picker::LineForm::tagged, " A lookup() must be performed first."},
        {amhx::retention::picker::LineForm::taggedHeaded, "verify() failed."},
        {amhx::retention::picker::LineForm::taggedHeaded,
         "Error updating the deferred catalog properties of archGroup [%d]: %s"},
        {amhx::retention::picker::LineForm::taggedHeaded, "Error retrieving calendar [%d]: %s"},
        {amhx::retention::picker::LineForm::taggedHeaded, "Error updating ArchDeferredCatalogProp for archGroupId [%d]: %s"},
    };
    static constexpr amhx::retention::picker::PeriodWrite periodWrite{amhx::retention::pickerprop::kAdvanceWhere,
                                                                amhx::retention::pickerprop::kAdvanceSet};
    static constexpr amhx::retention::picker::RollPassForm pass{false, true, true, true};
    static void takeColumns(const Row& row, Record& prop);
    static long long bound(long long t) { return t; }
    static int rewrite(Table& table, const Record& prop) { return amhx::retention::picker::rewriteCopyColumns(table, prop); }
    static void logChanged(EvDebug& log, const char* tag, const Record& prop);
    static void afterRewrite(Picker&, DBtran*) {}
};

class AMDeferredCatalogProp : public amhx::retention::picker::CopyPickerProperty<DeferredCatalogPickerTraits> {
public:
    explicit AMDeferredCatalogProp(DBtran* tran);
    AMDeferredCatalogProp(unsigned long archGroupId, DBtran* tran);

    // Moves every property whose period ended by time on, at most once per
    // clock hour per process: 0 (also when skipped), 2, or the commit's code.
    static int updateAllPeriod(long time) { return rollAllForward(time, nullptr); }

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

private:
    int walkCandidates(long now);
};
