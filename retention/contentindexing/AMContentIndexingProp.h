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
#include "retention/picker/PickerProperty.h"

class AMContentIndexingProp;
class ArchContentIndexingGetProp;
class DBtran;
struct ArchContentIndexingGetProp_t;
struct ArchiveJobId_t;

// Every boundary is a local midnight and a daily period is whole days from
// the start's midnight; steps are worked out in-process. The hourly type
// is no content-indexing period type, though a stored hourly period rolls on.
struct ContentIndexingPickerTraits {
    using Picker = AMContentIndexingProp;
    using Record = ArchContentIndexingRules_t;
    using Table = ArchContentIndexingRules;
    using GetProp = ArchContentIndexingGetProp;
    using Row = ArchContentIndexingGetProp_t;
    static constexpr const char* className = "AMContentIndexingProp";
    static constexpr amhx::retention::picker::PeriodVariant variant{className, false, false, false};
    static constexpr amhx::retention::picker::PeriodVariant stepVariant{
        className, false, false, false, false,
        "Content Indexing selection type [%d] for archGroup [%d] is not time based."};
    static constexpr long long Record::*currBegin = &Record::startPeriod;
    static constexpr long long Record::*currEnd = &Record::nextPeriod;
    static constexpr bool dailyWithoutDay = true;
    static constexpr bool calendarOffTran = false;
    static constexpr bool rewriteFillsOuter = true;
    static constexpr amhx::retention::picker::PickerTexts texts{
        "AMContentIndexingProp::lookupProp()",
        "AMContentIndexingProp::createProp()",
        "AMContentIndexingProp::updateProp()",
        "AMContentIndexingProp::verifyProp()",
        "AMContentIndexingProp::updatePeriod()",
        "AMContentIndexingProp::updateAllPeriod",
        {amhx::retention::picker::LineForm::headed, "Invalid archGroupId [%d]"},
        {amhx::retention::picker::LineForm::headed, "Error: %s"},
        {amhx::retention::picker::LineForm::headed, "Failed to call verifyProp()"},
        {amhx::retention::picker::LineForm::headed, "Error inserting into ArchContentIndexingRules table: %s"},
        {amhx::retention::picker::LineForm::headed, "A lookup() must be performed first."},
        {amhx::retention::picker::LineForm::headed, "verify() failed."},
        {amhx::retention::picker::LineForm::headed, "Error changing Content Indexing Properties for archGroup [%d]: %s"},
        {amhx::retention::picker::LineForm::headed, "Error retrieving calendar [%d]: %s"},
        {amhx::retention::picker::LineForm::headed, "Error updating ArchContentIndexingRules ID [%d]: %s"},
    };
    static constexpr amhx::retention::picker::PeriodWrite periodWrite{
        "archGroupId = %d AND (startPeriod != %lld OR nextPeriod != %lld)",
        "startPeriod = %lld, nextPeriod = %lld, prevPeriodBegin = %lld, nextPeriodEnd = %lld"};
    static constexpr amhx::retention::picker::RollPassForm pass{false, true, false, false};
    static void takeColumns(const Row& row, Record& prop);
    static long long bound(long long t) { return t; }
    static int rewrite(Table& table, const Record& prop);
    static void logChanged(EvDebug& log, const char* tag, const Record& prop);
    static void afterRewrite(Picker&, DBtran*) {}
};

// Writes rewrite the rows of every operation type of the policy.
class AMContentIndexingProp : public amhx::retention::picker::PickerProperty<ContentIndexingPickerTraits> {
public:
    explicit AMContentIndexingProp(DBtran* tran);
    AMContentIndexingProp(unsigned long archGroupId, DBtran* tran);

    // Removes every row of the policy (archGroupId below 1: the held one):
    // 0 with status -2; -1 when no policy is known; 2 a failed start or a
    // removal that gives no answer; else the failed own commit's code.
    int deleteProp(int archGroupId);
    // Rolls every due property forward, at most once per clock hour per
    // process: 0 (also when skipped), 2 a failed start, read or step, else the
    // failed commit's code.
    int updateAllPeriod(long now) { return rollAllForward(now, nullptr); }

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

private:
    int walkCandidates(long now);
};
