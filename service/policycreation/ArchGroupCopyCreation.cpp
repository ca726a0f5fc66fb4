// A new copy of a storage policy: the checks against the policy's existing
// copies, the copy's row with its derived defaults, and everything a new copy
// needs, all in one transaction (the caller's, or one of the creation's own):
// streams, the store-sealing task of a dedup copy, the prerequisites of the
// policy's first snapshot copy, the selection calendar, the precedence of the
// first snapshot copy, the transitive copy of media refresh, the default
// auto-copy schedule and the copy's key pair.
#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "Db/Cursor/ArchAdjustNewSnapshotCopyPrecendence.h"
#include "Db/Proc/ArchSetBackupCopyFallenBehindInfo.h"
#include "Db/Proc/TM_AddEntityToTask.h"
#include "Db/Proc/archTransitiveCopyCreate.h"
#include "Db/Tbl/archGroup.h"
#include "Db/Tbl/archGroupCopy.h"
#include "catalog/access/Bits32.h"
#include "catalog/access/CallerOrOwnTran.h"
#include "catalog/access/CatalogReads.h"
#include "catalog/access/ColumnText.h"
#include "catalog/values/CopyFlags.h"
#include "frame/ArchiveManagerHX.h"
#include "frame/records/EventIds.h"
#include "platform/db/DBResult.h"
#include "platform/jobs/EvTask.h"
#include "platform/log/EvEvent.h"
#include "platform/mm/MMDataMoverLookups.h"
#include "platform/mm/MMDebug.h"
#include "platform/seams/Seams.h"
#include "retention/LocalTime.h"
#include "retention/materialize/AMMaterializeSnapshotProp.h"
#include "retention/selective/AMSelectiveCopy.h"
#include "service/common/WholeLineLog.h"
#include "service/policycreation/CopyCreationRecords.h"
#include "service/policycreation/CopyEncryptionRules.h"
#include "service/policycreation/CopyStreamRecords.h"

namespace {

using zk::db::DB_NO_DATA;
using zk::db::DB_OK;

constexpr const char* kTag = "ArchiveManagerHX::createArchGroupCopy";

// These values go back to the caller of createArchGroupCopy as its result, so each refusal can be
// told apart. kKeyPairExists is the exception: keyPair compares it with a status it receives and
// treats it as success.
enum Status : int {
    kFailed = 2,
    kNameTaken = 7,
    kMultiplexWithDedup = 74,
    kNoPrimarySnapCopy = 83,
    kMirrorWithoutPrimarySnap = 84,
    kReplicaWithoutPrimarySnap = 145,
    kDefaultReplicaExists = 210,
    kDefaultMirrorExists = 211,
    kChainTooDeep = 226,
    kSourceInUse = 227,
    kKeyPairExists = 172,
};

// Only kSelective changes the course of the creation, through its own calendar and a refusal as
// first snapshot copy. kThirdKind is accepted and stored as given, while a type outside these
// three becomes kSynchronous.
constexpr int kSynchronous = 1, kSelective = 2, kThirdKind = 9;
// With this option a snapshot copy can be made without a primary one: firstSnapshotCopy then
// returns at once, with no materialize property, alert or backup copy schedule.
constexpr uint64_t kSnapWithoutPrimaryOption = 0x800;
// Copy flags.
using archmgr::catalog::values::kOwnStreamCount;
// Keeps the caller's dedup flags on a copy without single instancing; such a copy otherwise gets 0
// in that column.
constexpr uint64_t kDedupeFlagsAsGiven = 0x80000;
constexpr uint64_t kTransitiveCopy = 0x2000000;
// Dedup flags.
using archmgr::catalog::values::kSingleInstancing;
// Lifts the ban on multiplexing a dedup copy that insertRow enforces.
constexpr uint64_t kMultiplexAllowed = 0x200000;
constexpr uint64_t kSilosInCache = 0x400000;
using archmgr::catalog::values::kNoEncryptionDedupe;
using archmgr::catalog::values::kGlobalDedupDependent;
// Extended flags.
constexpr uint64_t kReplicaOrVault = 0x100;
// One bit serves replicas and mirrors alike; isMirrorCopy tells which of the two defaults a copy
// is.
constexpr uint64_t kDefaultReplicaOrMirror = 0x80000;
// Two bits, 0x1000 and 0x1. Either is enough to make a copy dependent, because the test asks for a
// non-zero result and not for the full mask.
constexpr uint64_t kDependentExtended = 0x1001;
using archmgr::catalog::values::kNoEncryptionExtended;
constexpr uint64_t kStorageAutoCopy = 0x200000;
// Policy flags.
constexpr int kDedupBlockSizeSet = 0x20;

constexpr int kBlockSizeKB = 128, kCloudBlockSizeKB = 512, kCloudMountPath = 7;
constexpr int kAutoCopySchedule = 1024, kStorageAutoCopySchedule = 0x400000;

// Matches when the source already ends a chain of three snapshot copies, so the new copy would be
// the fourth. With 3 made from 2 and 2 made from 1, source 3 matches, while source 2 does not,
// because copy 1 has no source of its own.
constexpr const char* kChainTooDeepWhere =
    " id = %d AND isSnapCopy = 1 AND sourceCopyId > 0 AND EXISTS(SELECT 1 FROM archGroupCopy PV INNER JOIN "
    "archGroupCopy PVV ON PVV.id = PV.sourceCopyId AND PV.isSnapCopy = 1 AND PVV.isSnapCopy = 1 WHERE PV.id = "
    "archGroupCopy.sourceCopyId AND PV.sourceCopyId > 0 ) ";
// Matches a source that already feeds another snapshot copy, unless it is its policy's default
// snapshot copy. That one may feed several, while every later link of a chain has at most one
// successor.
constexpr const char* kSourceInUseWhere =
    " id = %d AND isSnapCopy = 1  AND NOT EXISTS(SELECT 1 FROM archGroup AG WHERE AG.id = archGroupCopy.archGroupId "
    "AND AG.defaultSnapCopy = archGroupCopy.id)  AND EXISTS(SELECT 1 FROM archGroupCopy QD WHERE QD.sourceCopyId = "
    "archGroupCopy.Id AND QD.isSnapCopy = 1) ";

using amhx::bits32;

// What the scan of the policy's copies found.
struct ExistingCopies {
    int count = 0;
    // One above the highest copy number found, or 1 for a policy without copies. Gaps are not
    // filled: copies 1 and 4 give 5.
    int nextCopy = 1;
    int sourceCopyId = 0;  // the requested source when it is a copy of the policy
    // True only for the copy the policy names as its default snapshot copy, provided it is neither
    // a mirror nor a replica.
    bool primarySnapExists = false;
    bool defaultReplicaExists = false;
    bool defaultMirrorExists = false;
};

// Makes one copy for one call of createArchGroupCopy and is used once. The early steps check the
// request and collect facts in the members, fillRow turns them into m_row, and the later steps
// work from that row and the id its insert yields. Each step returns 0 or a status that ends the
// run; the transaction belongs to the caller, which rolls it back on failure.
class CopyCreation {
public:
    // Arguments and result are held by reference and must outlive the object. The caller's
    // arguments are changed on the way: the copy name, type, extended flags and key provider name
    // may all be filled in or corrected.
    CopyCreation(ArchiveManagerHX& hx, CreateArchGroupCopyArgs_t& args, CreateArchGroupCopyRet_t& ret, DBtran* tran)
        : m_hx(hx), m_log(hx.log()), m_args(args), m_ret(ret), m_tran(tran) {}

    // Every step up to the key pair: 0 or the failure's status.
    int run(const std::string& scheduleText, bool skipBackupCopySchedule);

private:
    // As a member function it has a hidden first parameter, so the format is the third argument
    // for the compiler's check and the values start at the fourth.
    int fail(int status, const char* format, ...) __attribute__((format(printf, 3, 4)));
    const char* copyName() const { return m_args.copyName.c_str(); }
    // Filled by readPolicy, so messages of earlier steps cannot name the policy.
    const char* policyName() const { return m_ret.policyName.c_str(); }
    // Reads the dedup flags from m_row, so it gives a full answer only after fillRow has run.
    bool dependent() const {
        return (m_row.dedupeFlags & kGlobalDedupDependent) || (m_args.extendedFlags & kDependentExtended);
    }

    void normaliseArgs();
    int fitDataPath();
    int readPolicy();
    int scanCopies();
    void noteCopy(const ArchGroupCopy_t& copy);
    int setDedupBlockSize();
    int firstSnapshotCopy(const std::string& scheduleText, bool skipBackupCopySchedule);
    int createMaterializeProp();
    void backupCopySchedule(const std::string& scheduleText);
    int replicaCopyChecks();
    bool sourceMatches(const char* where);
    int sealStoreTask();
    void fillRow();
    int encryptionRules();
    int insertRow();
    int createStreams();
    int selectiveCalendar();
    int adjustPrecedence();
    int transitiveCopy();
    int autoCopySchedule();
    int keyPair();

    ArchiveManagerHX& m_hx;
    EvDebug& m_log;
    CreateArchGroupCopyArgs_t& m_args;
    CreateArchGroupCopyRet_t& m_ret;
    DBtran* m_tran;
    // The policy as read at the start. Later writes to its row do not show here, so tests on its
    // flags or default snapshot copy speak of the state before this creation.
    ArchGroup_t m_policy;
    ExistingCopies m_copies;
    // Set once after the scan; it steers the encryption rules and keeps the copy off the auto-copy
    // schedule.
    bool m_primary = false;
    int64_t m_midnight = 0;
    // Stays 0 for a copy without single instancing, and is stored like that in the row.
    int m_sealStoreTaskId = 0;
    int m_directMedia = 0;
    int m_drivePoolId = 0;
    int m_spareMediaGroupId = 0;
    // The row under construction: filled by fillRow, adjusted by encryptionRules, and given its id
    // by insertRow. Steps that need the copy's id must come after the insert.
    ArchGroupCopy_t m_row;
};

// Returns the status it was given, so that a step can log its failure and leave in a single
// statement.
int CopyCreation::fail(int status, const char* format, ...) {
    va_list args;
    va_start(args, format);
    amhx::common::logWholeLine(m_log, kTag, format, args);
    va_end(args);
    return status;
}

int CopyCreation::run(const std::string& scheduleText, bool skipBackupCopySchedule) {
    normaliseArgs();
    if (int rc = fitDataPath(); rc != 0) return rc;
    if (int rc = readPolicy(); rc != 0) return rc;
    if (int rc = scanCopies(); rc != 0) return rc;
    // The new copy is primary when the policy is empty or holds nothing but its primary snapshot
    // copy. With two copies present it is not, whatever their kind. This needs the finished scan,
    // since the count is complete only then.
    m_primary = m_copies.count == 0 || (m_copies.count == 1 && m_copies.primarySnapExists);
    if (int rc = setDedupBlockSize(); rc != 0) return rc;
    // Taken once, before the first step that uses it, so that the materialize property and the
    // copy's row carry the same start of day.
    m_midnight = amhx::retention::localMidnight(zk::seams::nowSeconds());
    if (int rc = firstSnapshotCopy(scheduleText, skipBackupCopySchedule); rc != 0) return rc;
    if (int rc = replicaCopyChecks(); rc != 0) return rc;
    if (int rc = sealStoreTask(); rc != 0) return rc;
    // Comes after replicaCopyChecks, which may add the default bit to the extended flags, and
    // after sealStoreTask, whose task id goes into the row.
    fillRow();
    // The order matters: the encryption rules must change the row before it is inserted, and every
    // step after insertRow uses the new copy's id. The first failing step ends the loop with its
    // status.
    for (auto step : {&CopyCreation::encryptionRules, &CopyCreation::insertRow, &CopyCreation::createStreams,
                      &CopyCreation::selectiveCalendar, &CopyCreation::adjustPrecedence,
                      &CopyCreation::transitiveCopy, &CopyCreation::autoCopySchedule, &CopyCreation::keyPair})
        if (int rc = (this->*step)(); rc != 0) return rc;
    return 0;
}

void CopyCreation::normaliseArgs() {
    // The substitute takes part in the duplicate check like any other name, so a policy takes one
    // unnamed copy and refuses a second with kNameTaken.
    if (m_args.copyName.empty()) m_args.copyName = "N/A";
    if (m_args.type != kSynchronous && m_args.type != kSelective && m_args.type != kThirdKind)
        m_args.type = kSynchronous;
}

// The streams' media groups name the drive pool: one too wide for its column
// names no pool, and a copy whose streams name none cannot be made.
int CopyCreation::fitDataPath() {
    const auto ids = amhx::columns32(m_args.drivePoolId, m_args.spareMediaGroupId);
    if (!ids)
        return fail(kFailed, "Drive pool [%llu] or spare media group [%llu] of new copy [%s] names none",
                    static_cast<unsigned long long>(m_args.drivePoolId),
                    static_cast<unsigned long long>(m_args.spareMediaGroupId), copyName());
    m_drivePoolId = (*ids)[0];
    m_spareMediaGroupId = (*ids)[1];
    return 0;
}

// A policy too wide for its column names no policy (looked up whole).
int CopyCreation::readPolicy() {
    ArchGroup policy(m_tran);
    policy.setWhere("id = %lld", amhx::idValue(m_args.archGroupId));
    if (int rc = getOneRow(policy, false, -1, 0); rc != DB_OK)
        return fail(kFailed, "Error fetching cursor for archive group table in ArMgrHX::createArchGroupCopy() - %s",
                    policy.getErrorStr(rc));
    m_policy = *policy.getDataPtr();
    // The result gets the policy's name and type here, so the caller has them even when a later
    // step fails.
    m_ret.policyName = m_policy.name;
    m_ret.policyType = m_policy.type;
    return 0;
}

// One pass over the policy's copies both looks for the name and gathers what later steps ask
// about. The name has to be unique within this policy only.
int CopyCreation::scanCopies() {
    ArchGroupCopy copies(m_tran);
    copies.setWhere("archGroupId = %d", m_policy.id);
    copies.setOrderBy("copy DESC");
    int state = 0;
    int rc;
    while ((rc = getNextRow(copies, &state, -1, 0)) == DB_OK) {
        const ArchGroupCopy_t& copy = *copies.getDataPtr();
        if (m_args.copyName == copy.name) {
            // The listing is left half read here, so its cursor is closed before the function
            // returns.
            copies.closeCursor();
            return fail(kNameTaken, "Duplicate Storage Policy Copy name [%s] detected", copyName());
        }
        noteCopy(copy);
    }
    copies.closeCursor();
    // DB_NO_DATA is the normal end of the listing. Any other code means the tally may be
    // incomplete, and the copy number and the primary test built on it could be wrong, so the
    // creation stops.
    if (rc != DB_NO_DATA)
        return fail(kFailed, "Error fetching cursor in ArMgrHX::createArchGroupCopy(): %s", copies.getErrorStr(rc));
    return 0;
}

void CopyCreation::noteCopy(const ArchGroupCopy_t& copy) {
    ++m_copies.count;
    if (copy.copy + 1 > m_copies.nextCopy) m_copies.nextCopy = copy.copy + 1;
    // Compared at full width, so a requested id too large for the column cannot match by
    // truncation. A source that is no copy of this policy leaves the found id at 0, and the new
    // row then records no source.
    if (m_args.sourceCopyId != 0 && m_args.sourceCopyId == static_cast<uint64_t>(copy.id))
        m_copies.sourceCopyId = copy.id;
    const bool replicaKind = copy.extendedFlags & kReplicaOrVault;
    if (copy.id == m_policy.defaultSnapCopy && copy.isSnapCopy == 1 && copy.isMirrorCopy == 0 && !replicaKind)
        m_copies.primarySnapExists = true;
    // A flagged replica or mirror counts as the default only when it is made straight from the
    // policy's default snapshot copy; one further down a chain does not.
    const bool defaultOfSnap = copy.isSnapCopy == 1 && replicaKind && (copy.extendedFlags & kDefaultReplicaOrMirror) &&
                               copy.sourceCopyId == m_policy.defaultSnapCopy;
    if (defaultOfSnap && copy.isMirrorCopy == 0) m_copies.defaultReplicaExists = true;
    if (defaultOfSnap && copy.isMirrorCopy == 1) m_copies.defaultMirrorExists = true;
}

// A dedup copy fixes the policy's block size: larger for cloud storage.
int CopyCreation::setDedupBlockSize() {
    // Only the first dedup copy sets the size. The policy flag records that, and later copies
    // leave the size alone even if their storage is of another type.
    if (!(m_args.dedupeFlags & kSingleInstancing) || (m_policy.flags & kDedupBlockSizeSet)) return 0;
    int blockSizeKB = kBlockSizeKB;
    MMDebug mmLog;
    MMMountPath_t mountPath;
    // When no mount path is found for the drive pool, the smaller size of 128 KB stays.
    if (MMMountPathDB(mmLog).getMountPathByDrivePool(m_drivePoolId, mountPath, nullptr) == 0 &&
        mountPath.mountPathTypeId == kCloudMountPath)
        blockSizeKB = kCloudBlockSizeKB;
    ArchGroup policy(m_tran);
    policy.setWhere("id = %d", m_policy.id);
    // Size and flag go out in one update, so the policy never has the flag without the size. Flags
    // of 0x4, for example, become 0x24.
    if (int rc = policy.rowUpdate("SIBlockSizeKB = %d, flags = %d", blockSizeKB, m_policy.flags | kDedupBlockSizeSet);
        rc != DB_OK)
        return fail(kFailed, "Error setting type of deduplication - %s", policy.getErrorStr(rc));
    return 0;
}

// Prepares a policy for its first primary snapshot copy. Later snapshot copies, replicas and calls
// with the option to do without a primary pass straight through.
int CopyCreation::firstSnapshotCopy(const std::string& scheduleText, bool skipBackupCopySchedule) {
    if (!m_args.isSnapCopy || m_copies.primarySnapExists || (m_args.optionFlags & kSnapWithoutPrimaryOption) ||
        (m_args.extendedFlags & kReplicaOrVault))
        return 0;
    // The first snapshot copy has to be a primary one that others can build on, so a selective or
    // mirror copy is turned away before anything is written for it.
    if (m_args.type == kSelective)
        return fail(kNoPrimarySnapCopy, "Unable to create a selective snap copy. Please create a primary snap copy "
                                        "first.");
    if (m_args.isMirrorCopy)
        return fail(kMirrorWithoutPrimarySnap, "Unable to create a mirror snap copy. Please create a primary snap copy "
                                               "first.");
    if (int rc = createMaterializeProp(); rc != 0) return rc;
    ArchSetBackupCopyFallenBehindInfo alert(m_tran);
    alert.setValues(m_policy.id, 1, 0, 0);
    // A procedure that returns no row has not failed, so DB_NO_DATA is accepted along with DB_OK.
    if (int rc = getOneRow(alert, false, -1, 0); rc != DB_OK && rc != DB_NO_DATA)
        return fail(kNoPrimarySnapCopy, "Unable to configure backup copy fallen behind alert for the storage "
                                        "policy[%lu]. retCode [%d].",
                    static_cast<unsigned long>(m_args.archGroupId), rc);
    if (!skipBackupCopySchedule) backupCopySchedule(scheduleText);
    return 0;
}

int CopyCreation::createMaterializeProp() {
    ArchMaterializeSnapshotProp_t prop;
    prop.archGroupId = m_policy.id;
    prop.enabled = 1;
    // The start of day is stored negated, the same form fillRow gives to start times requested as
    // -1.
    prop.startTime = -m_midnight;
    prop.numPeriod = 1;
    prop.calendarId = 1;
    AMMaterializeSnapshotProp materialize(static_cast<unsigned long>(m_policy.id), m_tran);
    materialize.setProp(&prop);
    if (materialize.createProp() != 0) return fail(kNoPrimarySnapCopy, "Unable to create a selective snap copy.");
    return 0;
}

// Neither outcome stops the creation: a failure is logged and raised.
void CopyCreation::backupCopySchedule(const std::string& scheduleText) {
    m_log.Debug(kTag, "Determining if default backup copy schedule is present on storage policy [%s]", policyName());
    int taskId = 0;
    bool enabled = false, planAssociated = false;
    const int rc = m_hx.GetDefaultSnapToTapeScheduleStatus(m_policy.id, taskId, enabled, planAssociated, m_tran);
    // A policy associated with a plan is left as it is: no schedule is created or enabled for it
    // here.
    if (planAssociated) return;
    EvEvent event;
    // Creation needs both signs of absence: no data and no task id. Another read error with no
    // task id falls through both branches, so no second schedule is made on an uncertain answer.
    if (rc == DB_NO_DATA && taskId == 0) {
        m_log.Debug(kTag, "Creating default backup copy schedule on storage policy [%s]", policyName());
        if (!EvTask::createDefaultSnapToTapeScheduleForSnapCopy(1, m_policy.id, m_ret.policyName, scheduleText, taskId,
                                                                m_tran)) {
            m_log.Debug(kTag, "Error creating snap to tape schedule for new copy [%s] of storage policy [%s]",
                        copyName(), policyName());
            event << policyName();
            event.MajorEvent(amhx::kEventScheduleNotCreated, 0, 0);
        }
    } else if (taskId > 0 && !enabled) {
        m_log.Debug(kTag, "Enabling default snap to tape schedule [%d] as it is disabled", taskId);
        if (m_hx.PerformOpOnSchedule(taskId, 1) != 0) {
            m_log.Debug(kTag, "Error enabling snap to tape schedule for storage policy [%s]", policyName());
            event << policyName();
            event.MajorEvent(amhx::kEventScheduleNotEnabled, 0, 0);
        }
    }
}

// Applies only to replica and vault snapshot copies, mirrors among them. It may change the
// extended flags, then checks the default and the chain rules.
int CopyCreation::replicaCopyChecks() {
    if (!m_args.isSnapCopy || !(m_args.extendedFlags & kReplicaOrVault)) return 0;
    if (!m_copies.primarySnapExists)
        return fail(kReplicaWithoutPrimarySnap, "Unable to create an copy. Please create a primary snap copy first.");
    const bool fromPrimarySnap = m_copies.sourceCopyId == m_policy.defaultSnapCopy;
    const bool mirror = m_args.isMirrorCopy != 0;
    // The first replica, and likewise the first mirror, made from the primary snapshot copy
    // becomes the default without being asked to. A second one without the bit stays an ordinary
    // copy, while a second one that asks for the bit is refused below.
    if (fromPrimarySnap && !(m_args.extendedFlags & kDefaultReplicaOrMirror) &&
        (mirror ? !m_copies.defaultMirrorExists : !m_copies.defaultReplicaExists))
        m_args.extendedFlags |= kDefaultReplicaOrMirror;
    const bool asDefault = m_args.extendedFlags & kDefaultReplicaOrMirror;
    if (asDefault && !mirror && m_copies.defaultReplicaExists)
        return fail(kDefaultReplicaExists, "Unable to create a Default Replica/Vault copy. Default Replica/Vault Copy "
                                           "is already present.");
    if (asDefault && mirror && m_copies.defaultMirrorExists)
        return fail(kDefaultMirrorExists, "Unable to create a Default Mirror copy. Default Mirror Copy is already "
                                          "present.");
    if (sourceMatches(kChainTooDeepWhere))
        return fail(kChainTooDeep, "Unable to create copy. Cannot create a copy with more than 3 nodes.");
    if (sourceMatches(kSourceInUseWhere))
        return fail(kSourceInUse, "Unable to create copy. Source Copy is already used as a source for another copy.");
    return 0;
}

// The chain reads run on the creation's transaction, so that they see the
// copies its caller made in that transaction and has not committed yet.
bool CopyCreation::sourceMatches(const char* where) {
    ArchGroupCopy source(m_tran);
    source.setWhere(where, m_copies.sourceCopyId);
    return getOneRow(source, false, -1, 0) == DB_OK;
}

// Runs before the row is filled because the row refers to the task by id.
int CopyCreation::sealStoreTask() {
    if (!(m_args.dedupeFlags & kSingleInstancing)) return 0;
    if (m_hx.createArchTask(m_args.task, m_args.calendarId, m_tran, m_sealStoreTaskId) != 0)
        return fail(kFailed, "Unable to create ArchTask table entry.");
    return 0;
}

void CopyCreation::fillRow() {
    const CreateArchGroupCopyArgs_t& a = m_args;
    ArchGroupCopy_t& row = m_row;
    row.archGroupId = m_policy.id;
    row.copy = m_copies.nextCopy;
    amhx::copyText(row.name, a.copyName);
    row.flags = bits32(a.copyFlags);
    // Kept within 0 to 255: a request for 300 gives 255, and -1 gives 0.
    row.maxMultiplex = std::clamp(a.maxMultiplex, 0, 255);
    row.isActive = a.isActive != 0;
    row.isSnapCopy = a.isSnapCopy != 0;
    row.isMirrorCopy = a.isMirrorCopy != 0;
    row.type = bits32(a.type);
    // A request of -1 stands for the current day's midnight, negated; any other value is stored as
    // it came.
    row.startTime = a.startTime == -1 ? -m_midnight : a.startTime;
    row.archCheckStartTime = a.archCheckStartTime == -1 ? -m_midnight : a.archCheckStartTime;
    row.waitForIfOffline = std::max(a.waitForIfOffline, 0);
    row.waitForIfBusy = std::max(a.waitForIfBusy, 0);
    // Takes the source confirmed by the scan and not the one requested, so the row cannot point to
    // a copy of another policy.
    row.sourceCopyId = m_copies.sourceCopyId;
    row.delayedDays = bits32(a.delayedDays);
    // A copy with its own stream count gets at least 1. Without the flag the column is 0, which
    // createStreams reads as a sign to use the policy's maximum.
    row.maxStreamNum = (a.copyFlags & kOwnStreamCount) ? std::max(bits32(a.maxStreamNum), 1) : 0;
    row.archCheckValidPeriod = a.archCheckValidPeriod;
    row.archCheckValidPeriodType = a.archCheckValidPeriodType == 0 ? 3 : a.archCheckValidPeriodType;
    row.calendarId = a.calendarId;
    row.encType = a.encType;
    row.encKeyLen = a.encKeyLen;
    row.NWWriteSpeed = a.NWWriteSpeed;
    row.siloAppId = a.siloAppId;
    const bool dedup = a.dedupeFlags & kSingleInstancing;
    row.nDataInstance = dedup ? std::max(a.nDataInstance, 1) : 0;
    row.description = strdup(a.description.c_str());
    // The || binds tighter than the ?:, so the flags are kept if either the copy flag or single
    // instancing is set, and are 0 otherwise.
    row.dedupeFlags = (a.copyFlags & kDedupeFlagsAsGiven) || dedup ? bits32(a.dedupeFlags) : 0;
    row.blockCacheValidDays = a.blockCacheValidDays;
    row.nSiloStreams = 1;
    // Read from the stored flags and not from the arguments, so a copy whose dedup flags were just
    // dropped to 0 does not claim silos in cache.
    row.silosInCache = (row.dedupeFlags & kSilosInCache) ? 1 : 0;
    row.sealStoreTaskId = m_sealStoreTaskId;
    row.extendedFlags = static_cast<int64_t>(a.extendedFlags);
    row.destMediaCopyId = a.destMediaCopyId;
    row.maxCacheDBSizeMB = a.maxCacheDBSizeMB;
    row.endTime = a.endTime;
    m_directMedia = a.directMediaAccess;
}

int CopyCreation::encryptionRules() {
    amhx::policycreation::CopyEncryptionContext context;
    context.isSnapCopy = m_row.isSnapCopy;
    context.defaultsMode = m_args.encryptionDefaultsMode;
    context.dedupeFlags = static_cast<uint32_t>(m_row.dedupeFlags);
    context.primary = m_primary;
    context.dependent = dependent();
    context.policyFlags = static_cast<uint32_t>(m_policy.flags);
    amhx::policycreation::CopyEncryption copy{static_cast<uint32_t>(m_row.flags), m_args.extendedFlags, m_row.encType,
                                              m_row.encKeyLen, m_directMedia};
    // The rules work on a separate set of values, and the row takes them over only on success.
    if (int rc = amhx::policycreation::applyCopyEncryptionRules(context, copy, m_log, kTag); rc != 0) return rc;
    m_row.flags = static_cast<int>(copy.flags);
    m_row.extendedFlags = static_cast<int64_t>(copy.extendedFlags);
    m_row.encType = copy.encType;
    m_row.encKeyLen = copy.encKeyLen;
    return 0;
}

int CopyCreation::insertRow() {
    // Masking both bits and comparing with one finds dedup copies that lack the multiplex
    // permission. A multiplex factor of 0 or 1 passes in either case.
    if (m_row.maxMultiplex > 1 && (m_row.dedupeFlags & (kSingleInstancing | kMultiplexAllowed)) == kSingleInstancing)
        return fail(kMultiplexWithDedup, "Data multiplexing cannot be enabled for new copy [%s] of storage policy [%s] "
                                         "because DeDuplication is enabled for this copy.",
                    copyName(), policyName());
    // Cleared only after the test above, which needs it. The row is stored without this bit, so
    // later code that wants to know about single instancing must look at the arguments.
    m_row.dedupeFlags &= ~static_cast<int>(kSingleInstancing);
    ArchGroupCopy insert(m_tran);
    insert.setValues(&m_row);
    if (int rc = insert.rowInsert(true); rc != DB_OK)
        return fail(kFailed, "Error creating new copy [%s] for storage policy [%s]: %s", copyName(), policyName(),
                    insert.getErrorStr(rc));
    // The insert yields the id. Streams, calendar, precedence, transitive copy, schedule and key
    // pair all hang on it.
    m_row.id = insert.getDataPtr()->id;
    m_ret.archCopyId = m_row.id;
    m_ret.auxCopyEncEnabled = m_hx.isAuxCopyEncEnabledForCopyInfo(&m_row, m_primary, m_tran);
    m_ret.dataEncEnabled = m_hx.isDataEncEnabledForCopyInfo(&m_row, m_primary);
    return 0;
}

int CopyCreation::createStreams() {
    CreateArchStreamArgs_t streams;
    streams.archGroupId = m_policy.id;
    streams.copyId = m_row.id;
    streams.isDefaultCopy = m_row.id == m_policy.defaultCopy;
    // For a policy maximum of 10, a copy with 4 streams of its own gets 4 and a copy with 0 gets
    // 10.
    streams.maxStream = m_row.maxStreamNum > 0 ? m_row.maxStreamNum : m_policy.maxStreams;
    streams.drivePoolId = m_drivePoolId;
    streams.spareMediaGroupId = m_spareMediaGroupId;
    streams.desiredMediaTypeId = m_args.desiredMediaTypeId;
    streams.recordingFormatId = m_args.recordingFormatId;
    streams.flags = static_cast<uint64_t>(m_row.extendedFlags);
    streams.gacpCopyId = m_args.destMediaCopyId;
    streams.tran = m_tran;
    return m_hx.createArchStream(&streams, nullptr);
}

// Runs after the insert because the selection calendar is tied to the copy's id.
int CopyCreation::selectiveCalendar() {
    if (m_args.type != kSelective) return 0;
    AMSelectiveCopy calendar(static_cast<unsigned long>(m_row.id), m_tran);
    calendar.setSelectionType(m_args.selectionType);
    calendar.setNumPeriod(m_args.numPeriod);
    calendar.setDayNumber(m_args.dayNumber);
    if (int rc = calendar.createSelectiveCopy(); rc != 0)
        return fail(rc, "Error settting selective copy properties for new copy [%s] of storage policy [%s]",
                    copyName(), policyName());
    return 0;
}

int CopyCreation::adjustPrecedence() {
    // Needed only for a snapshot copy in a policy that had no default snapshot copy when it was
    // read.
    if (!m_row.isSnapCopy || m_policy.defaultSnapCopy != 0) return 0;
    ArchAdjustNewSnapshotCopyPrecendence adjust(m_tran);
    adjust.setValues(m_row.id);
    if (int rc = getOneRow(adjust, false, -1, 0); rc != DB_OK)
        return fail(rc, "Error adjusting copy precidence for new snapshot copy [%s] of storage policy [%s]: %s",
                    copyName(), policyName(), adjust.getErrorStr(rc));
    // The call can succeed and still report an error in its row, so both are checked. The database
    // code is passed on as it is, while an error in the row becomes kFailed.
    if (const int error = adjust.getDataPtr()->errorCode; error != 0)
        return fail(kFailed, "Error [%d] happened while adjusting copy precedence for new snapshot copy [%s] of "
                             "storage policy [%s]",
                    error, copyName(), policyName());
    return 0;
}

int CopyCreation::transitiveCopy() {
    if (!(m_args.copyFlags & kTransitiveCopy)) return 0;
    ArchTransitiveCopyCreate create(m_tran);
    create.setValues(m_row.id, m_args.MR_flags, m_args.MR_daysAfterWritten, m_args.MR_daysBeforeAged,
                     m_args.MR_percentage);
    if (int rc = getOneRow(create, false, -1, 0); rc != DB_OK)
        return fail(rc, "Error creating transitive copy for new copy [%s] of storage policy [%s]: %s", copyName(),
                    policyName(), create.getErrorStr(rc));
    if (const int retVal = create.getDataPtr()->retVal; retVal != 0)
        return fail(kFailed, "Error [%d] happened while creating transitive copy for new copy [%s] of storage policy "
                             "[%s]\t\t\t\t\t\t\t\t  CopyId [%d] MR_flags [%d] MR_daysAfterWritten [%d] "
                             "MR_daysBeforeAged [%d] MR_percentage [%d]",
                    retVal, copyName(), policyName(), m_row.id, m_args.MR_flags, m_args.MR_daysAfterWritten,
                    m_args.MR_daysBeforeAged, m_args.MR_percentage);
    m_log.Debug(kTag, "Created transitive copy for new copy [%s] of storage policy [%s]", copyName(), policyName());
    return 0;
}

int CopyCreation::autoCopySchedule() {
    // A primary copy gets no auto-copy schedule, nor does a snapshot copy in a policy that started
    // without a default snapshot copy.
    if (m_primary || (m_row.isSnapCopy && m_policy.defaultSnapCopy == 0)) return 0;
    const int kind = (m_row.extendedFlags & kStorageAutoCopy) ? kStorageAutoCopySchedule : kAutoCopySchedule;
    TM_AddEntityToTask add(m_tran);
    add.setValues(0, 0, 0, 0, 0, 0, 0, m_row.id, 0, kind);
    // Unlike the two procedures before it, this one may return no row and still count as done.
    if (int rc = getOneRow(add, false, -1, 0); rc != DB_OK && rc != DB_NO_DATA)
        return fail(rc, "Failed to associate copy[%d:%s] to default autocopy schedule.: %s", m_row.id, copyName(),
                    add.getErrorStr(rc));
    return 0;
}

int CopyCreation::keyPair() {
    // Either flag alone means the copy keeps no key pair. The extended flags are those left by the
    // encryption rules.
    if ((m_row.dedupeFlags & kNoEncryptionDedupe) || (m_row.extendedFlags & kNoEncryptionExtended)) return 0;
    // A provider named by the caller wins; the global default is read only when none was given,
    // and a failed read ends the creation.
    if (m_args.keyProviderName.empty()) {
        bool found = false;
        if (amhx::policycreation::lookupGlobalParam("DefaultKeyProviderForNewCopies", m_args.keyProviderName, found,
                                                    m_log, kTag) != 0)
            return kFailed;
    }
    const unsigned rc = m_hx.setRsaPairForCopy(m_row.id, m_args.keyProviderName, m_tran);
    // A copy that already has a pair is as good as one that just got it, so this status does not
    // undo the creation.
    if (rc != 0 && rc != kKeyPairExists)
        return fail(static_cast<int>(rc), "Error: Failed to generate RSA key pair for new copy [%s] of storage policy "
                                          "[%s]. ErrorCode [%d]",
                    copyName(), policyName(), static_cast<int>(rc));
    return 0;
}

}  // namespace

unsigned ArchiveManagerHX::createArchGroupCopy(CreateArchGroupCopyArgs_t* args, CreateArchGroupCopyRet_t* ret,
                                               const std::string& scheduleText, bool skipBackupCopySchedule) {
    amhx::CallerOrOwnTran tran(args->tran);
    if (int rc = tran.start(); rc != DB_OK) {
        log().Debug(kTag, "Error starting transaction in ArMgrHX::createArchGroupCopy() - %s\n", tran.errorText(rc));
        return kFailed;
    }
    if (int status = CopyCreation(*this, *args, *ret, tran.get()).run(scheduleText, skipBackupCopySchedule);
        status != 0) {
        // One rollback covers a failure in any step, so the steps themselves do no undoing.
        tran.rollback();
        return static_cast<unsigned>(status);
    }
    if (int rc = tran.commit(); rc != DB_OK) {
        log().Debug(kTag, "Error committing transaction in ArMgrHX::createArchGroupCopy() - [%d, %s]\n", rc,
                    tran.errorText(rc));
        // A failed commit returns the database's own code, unlike a failed start, which returns
        // kFailed.
        return static_cast<unsigned>(rc);
    }
    return 0;
}
