// The update of one copy of a storage policy: the request is checked against
// the stored copy, the side effects that the change needs are made (streams,
// the policy's default replica copy, the silo mark of the dedup store, the
// store-sealing task, media refresh, the selection calendar, backups that fall
// out of the copy's window, the scratch pool, verification marks) and the copy
// row is written back, all in one transaction (the caller's, or one of the
// update's own).
#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>

#include "Db/Proc/archCheckSourceCopyHasPartialJobs.h"
#include "Db/Proc/archDisallowCopyByCopyID.h"
#include "Db/Proc/archTransitiveCopyCreate.h"
#include "Db/Tbl/IdxSIDBStore.h"
#include "catalog/access/Bits32.h"
#include "catalog/access/CatalogReads.h"
#include "catalog/access/ColumnText.h"
#include "catalog/access/OwnTransaction.h"
#include "catalog/values/CopyFlags.h"
#include "catalog/values/Times.h"
#include "frame/ArchiveManagerHX.h"
#include "frame/records/PolicyKeys.h"
#include "platform/db/DBResult.h"
#include "platform/mm/ZKMMDBmediaGroupInfo.h"
#include "platform/seams/Seams.h"
#include "retention/LocalTime.h"
#include "retention/archivecheck/ArchiveCheckManager.h"
#include "retention/selective/AMSelectiveCopy.h"
#include "service/common/WholeLineLog.h"
#include "service/policycreation/CopyStreamRecords.h"
#include "service/policyupdates/CopyUpdateEncryption.h"
#include "service/policyupdates/CopyUpdateRecords.h"

namespace {

using zk::db::DB_NO_DATA;
using zk::db::DB_OK;

constexpr const char* kTag = "ArMgrHX::updateArchGroupCopy";
constexpr const char* kPlain = nullptr;  // a log line without the tag

// The first nonzero status that a step returns ends the update. Steps that call other methods or
// the database can also pass on codes that are not listed here.
enum Status : int {
    kFailed = 2,
    kSourceCircle = 69,
    kMultiplexWithDedup = 74,
    kSourceChangeRefused = 104,
    kStoreHoldsBackups = 148,
    kPassThroughRefused = 183,
};

// The reason and the way out, after the refused change, each after a run of tabs.
#define PARTIAL_JOBS_REFUSAL                                                                          \
    "\t\t\t\t\t\t\t\t\t\t\t\t\t\t"                                                                  \
    "because partial archive files can't be copied when source data are encrypted differently. "      \
    "\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t"                                                  \
    "Please first complete auxiliary copy or mark partial jobs for re-copy."

// Copy flags.
using archmgr::catalog::values::kOwnStreamCount;
constexpr int kVerifyJobs = 0x80, kVerifyJobsToo = 0x100;
constexpr int kMediaRefresh = 0x2000000;
// Dedup flags.
using archmgr::catalog::values::kSingleInstancing;
constexpr int kSilo = 0x200000;
// Extended flags.
constexpr uint64_t kDefaultReplicaCopy = 0x80000;

constexpr int kSynchronous = 1, kSelective = 2;
using archmgr::catalog::values::kLatestTime;
constexpr int kMaxMultiplex = 255;

// A store of the copy that is in use (link flags 6) and holds a dedup
// database (store flag 0x100000).
constexpr const char* kCopyStoreWhere =
    "SIDBStoreId IN (SELECT SIDBStoreId FROM archCopySIDBStore WHERE CopyId = %d AND ((flags & %d) = %d)) AND "
    "(flags & %d) > 0";

using amhx::bits32;
using amhx::idValue;

// Which way a verification setting moved: its jobs get marked from then on.
enum VerifyMode : int { kVerifyNone = 0, kVerifyOn = 1, kVerifyOff = 2 };

// Bit 0x80 outranks 0x100: while 0x80 is stored and still requested, a change of 0x100 moves
// nothing. From 0 to 0x100 is On and from 0x100 to 0 is Off. Between the two bits, 0x100 to 0x80
// is On, but 0x80 to 0x100 is Off, as 0x80 is lost. From 0x80 to 0x180 gives None.
VerifyMode verificationChange(int requested, int stored) {
    const bool req80 = requested & kVerifyJobs, req100 = requested & kVerifyJobsToo;
    const bool st80 = stored & kVerifyJobs, st100 = stored & kVerifyJobsToo;
    if ((req80 && !st80) || (req100 && !st80 && !st100)) return kVerifyOn;
    if ((st80 && !req80) || (st100 && !req80 && !req100)) return kVerifyOff;
    return kVerifyNone;
}

// One object serves one update. The early steps compare the request (m_args) with the stored copy
// (m_stored) and note in the flags below what has moved; m_row collects the new column values
// until writeRow() puts them into the catalogue, and the steps after that act on the noted
// changes.
class CopyUpdate {
public:
    // m_stored is bound to ret.oldCopy here but holds the copy only once readCopy() has filled it,
    // so no step that compares with it may run earlier.
    CopyUpdate(ArchiveManagerHX& hx, UpdateArchGroupCopyArgs_t& args, UpdateArchGroupCopyRet_t& ret, DBtran* tran)
        : m_hx(hx), m_log(hx.log()), m_args(args), m_ret(ret), m_stored(ret.oldCopy), m_tran(tran) {}

    int run();

private:
    // Logs the line (tagged, or plain when tag is null) and gives status.
    int fail(int status, const char* tag, const char* format, ...) __attribute__((format(printf, 4, 5)));
    // Both ids are cast to the type that %lu expects in the log lines; queries use the 64-bit ids
    // of the request instead.
    unsigned long policyId() const { return static_cast<unsigned long>(m_args.archGroupId); }
    unsigned long copyId() const { return static_cast<unsigned long>(m_args.archCopyId); }

    int readPolicy();
    int readCopy();
    int window();
    int multiplexing();
    int defaultReplicaCopy();
    int siloArchiving();
    int noteChanges();
    int streams();
    int sourceChain();
    int sealStoreTask();
    int takeRequest();
    int encryption();
    int partialJobs();
    int writeRow();
    int readBack();
    int mediaRefresh();
    int selectiveCopy();
    int updateSelection(AMSelectiveCopy& selection);
    int disallow();
    int scratchPool();
    int verificationMarks();

    ArchiveManagerHX& m_hx;
    EvDebug& m_log;
    UpdateArchGroupCopyArgs_t& m_args;
    UpdateArchGroupCopyRet_t& m_ret;
    const ArchGroupCopy_t& m_stored;
    DBtran* m_tran;
    ArchGroupCopy_t m_row;  // the copy as it will be written
    int m_sourceCopyId = 0;  // the requested source, once it fits its column
    bool m_primary = false;
    // Set by window() or sourceChain(), both of which leave it alone for the primary copy, and
    // acted on by disallow() after the row is written.
    bool m_disallow = false;
    bool m_sourceChanged = false;
    bool m_calendarChanged = false;
    // Set by takeRequest() when the type goes from 1 to 2 or back; selectiveCopy() then creates
    // the selection record instead of updating one.
    bool m_typeSwitched = false;
    VerifyMode m_verifyFlags = kVerifyNone;
    VerifyMode m_verifyStart = kVerifyNone;
};

// Hands the status straight back so that a step can log and leave in one return statement. The
// format attribute on the declaration counts the implicit this, which makes the format its fourth
// argument.
int CopyUpdate::fail(int status, const char* tag, const char* format, ...) {
    va_list args;
    va_start(args, format);
    amhx::common::logWholeLine(m_log, tag, format, args);
    va_end(args);
    return status;
}

int CopyUpdate::run() {
    // The order matters. The two reads come first because the other steps compare with what they
    // fetch. Whatever changes m_row has to run before writeRow(), and takeRequest() has to precede
    // encryption() and partialJobs(), which work on the row it fills. Some steps before writeRow()
    // already write to the catalogue, so a later refusal, such as a circular source, relies on the
    // shared transaction to undo them.
    for (auto step : {&CopyUpdate::readPolicy,
                      &CopyUpdate::readCopy,
                      &CopyUpdate::window,
                      &CopyUpdate::multiplexing,
                      &CopyUpdate::defaultReplicaCopy,
                      &CopyUpdate::siloArchiving,
                      &CopyUpdate::noteChanges,
                      &CopyUpdate::streams,
                      &CopyUpdate::sourceChain,
                      &CopyUpdate::sealStoreTask,
                      &CopyUpdate::takeRequest,
                      &CopyUpdate::encryption,
                      &CopyUpdate::partialJobs,
                      &CopyUpdate::writeRow,
                      &CopyUpdate::readBack,
                      &CopyUpdate::mediaRefresh,
                      &CopyUpdate::selectiveCopy,
                      &CopyUpdate::disallow,
                      &CopyUpdate::scratchPool,
                      &CopyUpdate::verificationMarks})
        if (int rc = (this->*step)(); rc != 0) return rc;
    return 0;
}

int CopyUpdate::readPolicy() {
    ArchGroup policy(m_tran);
    policy.setWhere("id = %lld", idValue(m_args.archGroupId));
    if (int rc = getOneRow(policy, false, -1, 0); rc != DB_OK)
        return fail(kFailed, kPlain,
                    "Error fetching cursor for archive group table in ArMgrHX::updateArchGroupCopy() - %s",
                    policy.getErrorStr(rc));
    m_ret.policy = *policy.getDataPtr();
    // Several steps skip or narrow their work for the primary copy: its window, its streams and
    // its source chain are not handled there, and takeRequest() drops its own-stream-count flag.
    m_primary = static_cast<uint64_t>(m_ret.policy.defaultCopy) == m_args.archCopyId;
    return 0;
}

int CopyUpdate::readCopy() {
    ArchGroupCopy copy(m_tran);
    copy.setWhere("id = %lld", idValue(m_args.archCopyId));
    if (int rc = getOneRow(copy, false, -1, 0); rc != DB_OK)
        return fail(kFailed, kPlain, "Error retrieving copy [%lu] for Storage Policy [%lu]: %s", copyId(), policyId(),
                    copy.getErrorStr(rc));
    m_ret.oldCopy = *copy.getDataPtr();
    // The new row starts as the stored one, so a column that no step touches is written back with
    // its old value.
    m_row = m_ret.oldCopy;
    return 0;
}

// The primary copy takes every job: its window stays as stored. Moving a
// secondary copy's window so that backups already due fall out of it
// disables them (disallow()).
int CopyUpdate::window() {
    if (m_primary) return 0;
    // Local midnight divides what is already due from what is still to come. With midnight at
    // 1000, moving the start from 500 to 800 sets m_disallow, since backups between the two may be
    // waiting. Moving it from 2000 to 3000 does not, nor does moving it back from 500 to 300,
    // which only widens the window.
    const int64_t midnight = amhx::retention::localMidnight(zk::seams::nowSeconds());
    if (m_args.startTime != m_stored.startTime) {
        if (m_stored.startTime < m_args.startTime && m_stored.startTime <= midnight) m_disallow = true;
        m_row.startTime = m_args.startTime;
    }
    const int64_t end = m_args.endTime;
    if (end != m_stored.endTime) {
        // The end is tested by its new value: with midnight at 1000, cutting it from 5000 to 900
        // sets the mark, while cutting it to 1500 does not.
        if (end < m_stored.endTime && end <= midnight) m_disallow = true;
        m_row.endTime = end;
    }
    return 0;
}

int CopyUpdate::multiplexing() {
    // The masked comparison holds only when the single-instancing bit is set and the silo bit is
    // clear, so a dedup copy with silo archiving may be multiplexed. Values of 0, 1 and below zero
    // do not count as multiplexing.
    if (m_args.maxMultiplex >= 2 && (m_args.dedupeFlags & (kSingleInstancing | kSilo)) == kSingleInstancing)
        return fail(kMultiplexWithDedup, kTag,
                    "Data multiplexing cannot be enabled for storage policy [%s] copy [%s] because "
                    "DeDuplication is enabled for this copy.",
                    m_ret.policy.name, m_stored.name);
    return 0;
}

// The mark moves only when another copy takes it: it cannot be cleared here.
int CopyUpdate::defaultReplicaCopy() {
    const bool requested = m_args.extendedFlags & kDefaultReplicaCopy;
    const bool stored = static_cast<uint64_t>(m_stored.extendedFlags) & kDefaultReplicaCopy;
    // The bit is put back into the request itself because takeRequest() later copies extendedFlags
    // from there as a whole; without this the stored mark would be lost.
    if (stored && !requested) m_args.extendedFlags |= kDefaultReplicaCopy;
    if (!requested || stored) return 0;
    // Reached only when this copy newly asks for the mark. The call is made for the policy; the
    // bit of this copy itself reaches its row through takeRequest(). A failure code is passed on
    // unchanged.
    if (int rc = m_hx.resetDefaultReplicaCopy(m_ret.policy.id, m_args.isMirrorCopy != 0, m_tran); rc != 0)
        return fail(rc, kPlain, "Error updating default replica copy for storage policy [%lu].", policyId());
    return 0;
}

// Silo archiving of the dedup store can change only while the store holds no
// backups.
int CopyUpdate::siloArchiving() {
    const bool requested = m_args.dedupeFlags & kSilo;
    // An unchanged silo bit needs no look at the store, so an update that leaves it alone passes
    // even when the store holds backups.
    if (requested == static_cast<bool>(m_stored.dedupeFlags & kSilo)) return 0;
    const int copy = m_row.id;
    IdxSIDBStore store(m_tran);
    // Both link bits of 6 must be set: link flags 6 or 7 match, 2 or 4 alone do not.
    store.setWhere(kCopyStoreWhere, copy, 6, 6, 0x100000);
    store.setTop(1);
    const int rc = getOneRow(store, false, -1, 0);
    if (rc != DB_OK && rc != DB_NO_DATA)
        return fail(kFailed, kPlain, "Error getting StoreInfo for copy [%lu]: %s", copyId(), store.getErrorStr(rc));
    // A FirstBackupTime of 1 or more counts as a store in use, 0 as one without backups. A copy
    // with no matching store (DB_NO_DATA) has nothing to refuse, and the update below then finds
    // no row either, which is accepted too.
    if (rc == DB_OK && store.getDataPtr()->FirstBackupTime >= 1)
        return fail(kStoreHoldsBackups, kPlain,
                    "Unable to set the SILO enabled flag for copy[%lu]. Store is initialized. FirstBackupTime[%ld]",
                    copyId(), static_cast<long>(store.getDataPtr()->FirstBackupTime));
    IdxSIDBStore stores(m_tran);
    stores.setWhere(kCopyStoreWhere, copy, 6, 6, 0x100000);
    // Only the one bit is changed, in place, so the other store flags keep their values. When
    // clearing, ~kSilo is printed by %d as -2097153, which in two's complement has every bit set
    // but 0x200000.
    const int update =
        requested ? stores.rowUpdate("flags = (flags | %d)", kSilo) : stores.rowUpdate("flags = (flags & %d)", ~kSilo);
    if (update != DB_OK && update != DB_NO_DATA)
        return fail(kFailed, kPlain, "Error setting silo enabled flag for copy [%lu]: %s", copyId(),
                    stores.getErrorStr(update));
    return 0;
}

// What the later steps act on; nothing is written here. A verification start
// below -1 keeps the stored one and so moves nothing.
int CopyUpdate::noteChanges() {
    m_verifyFlags = verificationChange(m_args.flags, m_stored.flags);
    // Moving the start earlier brings more jobs in (On), moving it later leaves some out (Off):
    // with 1000 stored, a request of 500 gives On and 1500 gives Off. The value -1 is taken as a
    // real setting, just as takeRequest() stores it.
    if (m_args.archCheckStartTime >= -1 && m_args.archCheckStartTime != m_stored.archCheckStartTime)
        m_verifyStart = m_args.archCheckStartTime < m_stored.archCheckStartTime ? kVerifyOn : kVerifyOff;
    m_calendarChanged = m_args.calendarId != m_stored.calendarId;
    return 0;
}

int CopyUpdate::streams() {
    const bool ownCount = m_args.flags & kOwnStreamCount;
    // Streams are made anew when the copy switches between its own count and the policy's, or when
    // its own count differs. With the flag clear on both sides a different maxStreamNum in the
    // request is ignored, since takeRequest() stores 0 for such a copy.
    const bool countChanged = ownCount != static_cast<bool>(m_stored.flags & kOwnStreamCount) ||
                              (ownCount && m_args.maxStreamNum != static_cast<uint64_t>(m_stored.maxStreamNum));
    if (m_primary || !countChanged) return 0;
    CreateArchStreamArgs_t streams;
    streams.archGroupId = m_row.archGroupId;
    streams.copyId = m_row.id;
    // A count of 0 is stored as 1 (takeRequest()): the copy gets that one stream.
    streams.maxStream = ownCount ? std::max(bits32(m_args.maxStreamNum), 1) : m_ret.policy.maxStreams;
    streams.tran = m_tran;
    // The result goes back as it is, without a log line here, and any nonzero value stops the
    // update before the row is written.
    return m_hx.createArchStream(&streams, nullptr);
}

// The new source must not lead back to the copy. The walk also stops when a
// copy comes round again, so that a circle already in the catalogue among
// other copies cannot keep it going. A source too wide for its column names no
// copy: the answer is that of a source copy that does not exist.
int CopyUpdate::sourceChain() {
    const auto requested = amhx::column32(m_args.sourceCopyId);
    if (!requested)
        return fail(kFailed, kPlain, "Source copy [%lu] of copy [%lu] names no copy",
                    static_cast<unsigned long>(m_args.sourceCopyId), copyId());
    // Set before the early return below because takeRequest() writes it to the row in every case,
    // for the primary copy too.
    m_sourceCopyId = *requested;
    if (m_primary || m_sourceCopyId == m_stored.sourceCopyId) return 0;
    // A new source marks the backups for disabling even when the window has not moved.
    m_sourceChanged = m_disallow = true;
    ArchGroupCopy_t source;
    std::set<int> seen;
    int id = m_sourceCopyId;
    bool circle = false;
    // The walk ends well at an id of 0 or below, or at the policy's default copy. Say copy 7 asks
    // for source 9, whose source is 8: if 8 leads to the default copy the change is accepted, if 8
    // leads to 7 the walk stops there and the answer is 69. A copy naming itself as source never
    // enters the loop and is caught by the check after it.
    while (id > 0 && id != m_ret.policy.defaultCopy && id != m_row.id) {
        // Insertion fails for an id already visited, such as 9 in the chain 9, 8, 9.
        if (!seen.insert(id).second) {
            circle = true;
            break;
        }
        ArchGroupCopyKey_t key;
        key.archGroupCopyId = id;
        // A copy on the chain that cannot be read ends the update with the code of
        // getProperties(), so a chain is accepted only after each link walked has been read.
        if (int rc = m_hx.getProperties(key, source, m_tran); rc != 0) return rc;
        id = source.sourceCopyId;
    }
    if (circle || id == m_row.id)
        return fail(kSourceCircle, kPlain,
                    "Circular source copy dependence is detected for Storage Policy [%s] Copy [%s] "
                    "Source Copy [%s]",
                    m_ret.policy.name, m_stored.name, source.name);
    return 0;
}

// A dedup copy's store-sealing task: made when the copy has none and the
// request gives it a period, else rewritten.
int CopyUpdate::sealStoreTask() {
    // Without the single-instancing bit in the request the task is left alone, and the row keeps
    // its stored task id.
    if (!(m_args.dedupeFlags & kSingleInstancing)) return 0;
    ArchTask_t& task = m_args.sealStoreTask;
    // The stored id replaces whatever id the request carries. As task refers into m_args, the
    // caller's own argument is changed.
    task.id = m_stored.sealStoreTaskId;
    if (task.id >= 1) {
        if (m_hx.updateArchTask(task, m_args.calendarId, m_tran) != 0)
            return fail(kFailed, kPlain, "Error updating archTask table for copy [%lu] sealStoreTaskId [%d]", copyId(),
                        task.id);
        return 0;
    }
    // One positive setting is enough, but period type 3 by itself is not: type 3 with numPeriod
    // and dataSizeGB at 0 creates no task, type 1 with the same zeros does.
    const bool periodic = task.numPeriod > 0 || task.dataSizeGB > 0 || (task.periodType > 0 && task.periodType != 3);
    if (!periodic) return 0;
    int taskId = 0;
    if (m_hx.createArchTask(task, m_args.calendarId, m_tran, taskId) != 0)
        return fail(kFailed, kPlain, "Error creating archTask table for copy [%lu]", copyId());
    // The new id reaches the catalogue only through writeRow(), which is why the task has to be
    // made before it.
    m_row.sealStoreTaskId = taskId;
    return 0;
}

// Fills m_row from the request in memory only; nothing is written to the catalogue here. Columns
// not named below, among them the window and the task id, keep what earlier steps put there.
int CopyUpdate::takeRequest() {
    const UpdateArchGroupCopyArgs_t& a = m_args;
    ArchGroupCopy_t& row = m_row;
    // For the columns passed through this helper a negative request means keep the stored value,
    // while 0 is a real value and is stored.
    const auto keepBelowZero = [](int32_t& column, int32_t requested) {
        if (requested >= 0) column = requested;
    };
    // With the own-count flag a requested 0 becomes 1; without the flag the column is set to 0
    // whatever number was sent.
    row.maxStreamNum = (a.flags & kOwnStreamCount) ? (a.maxStreamNum == 0 ? 1 : bits32(a.maxStreamNum)) : 0;
    row.sourceCopyId = m_sourceCopyId;
    row.delayedDays = bits32(a.delayedDays);
    if (a.archCheckStartTime >= -1) row.archCheckStartTime = a.archCheckStartTime;
    // The period and its type are taken together: a negative period keeps both, and a type of 0 is
    // stored as 3.
    if (a.archCheckValidPeriod >= 0) {
        row.archCheckValidPeriod = a.archCheckValidPeriod;
        row.archCheckValidPeriodType = a.archCheckValidPeriodType == 0 ? 3 : a.archCheckValidPeriodType;
    }
    keepBelowZero(row.calendarId, a.calendarId);
    // Requests above the limit are cut to it, so 300 is stored as 255, while -1 keeps the stored
    // number.
    keepBelowZero(row.maxMultiplex, a.maxMultiplex > kMaxMultiplex ? kMaxMultiplex : a.maxMultiplex);
    keepBelowZero(row.waitForIfOffline, a.waitForIfOffline);
    keepBelowZero(row.waitForIfBusy, a.waitForIfBusy);
    row.flags = m_primary ? a.flags & ~kOwnStreamCount : a.flags;
    row.dedupeFlags = a.dedupeFlags;
    row.isActive = a.isActive;
    row.isSnapCopy = a.isSnapCopy;
    row.isMirrorCopy = a.isMirrorCopy;
    amhx::copyText(row.name, a.name);
    // The row owns its description as a C string released with free(), so the old text is freed
    // first and the new one comes from strdup(). Without descriptionChanged the request's text is
    // ignored and the stored one stays.
    if (a.descriptionChanged) {
        std::free(row.description);
        row.description = strdup(a.description.c_str());
    }
    keepBelowZero(row.siloAppId, a.siloAppId);
    keepBelowZero(row.nDataInstance, a.nDataInstance);
    keepBelowZero(row.NWWriteSpeed, a.NWWriteSpeed);
    keepBelowZero(row.blockCacheValidDays, a.blockCacheValidDays);
    keepBelowZero(row.maxCacheDBSizeMB, a.maxCacheDBSizeMB);
    row.extendedFlags = static_cast<int64_t>(a.extendedFlags);
    // Only a move between types 1 and 2 is taken over; any other combination leaves the stored
    // type in the row and m_typeSwitched false.
    if ((a.type == kSynchronous && m_stored.type == kSelective) ||
        (a.type == kSelective && m_stored.type == kSynchronous)) {
        m_typeSwitched = true;
        row.type = static_cast<int>(a.type);
    }
    return 0;
}

int CopyUpdate::encryption() {
    // Runs after takeRequest(), which overwrites the flag words of the row as a whole and would
    // undo an earlier change to them, and before partialJobs(), which compares the stored row with
    // the new one.
    amhx::policyupdates::EncryptionRequest request{m_args.flags, m_args.encType, m_args.encKeyLen,
                                                   m_args.encryptionFlagRequest};
    return amhx::policyupdates::applyEncryptionChange(request, m_stored, m_row, m_log, kTag);
}

int CopyUpdate::partialJobs() {
    const int sourceBefore = m_stored.sourceCopyId, sourceAfter = m_row.sourceCopyId;
    if (!amhx::policyupdates::needsPartialJobsCheck(m_stored, m_row, m_sourceChanged)) return 0;
    ArchCheckSourceCopyHasPartialJobs check(m_tran);
    check.setValues(m_row.id, sourceBefore, sourceAfter);
    if (int rc = getOneRow(check, false, -1, 0); rc != DB_OK)
        return m_sourceChanged
                   ? fail(kFailed, kPlain,
                          "Failed to check partial jobs for changing source copy of copy [%lu] from [%d] to "
                          "[%d]. ErrorCode [%d]",
                          copyId(), sourceBefore, sourceAfter, rc)
                   : fail(kFailed, kPlain,
                          "Failed to check partial jobs for changing encryption mode to pass-through for "
                          "copy [%lu], old source copy [%d] new source copy [%d]. ErrorCode [%d]",
                          copyId(), sourceBefore, sourceAfter, rc);
    // Two results have to be told apart: rc says whether the procedure ran, archErrorCode what it
    // found. Here 0 allows the change, 1 refuses it and any other value is treated as a failure.
    // When source and encryption change together, a refusal is reported as one of the source
    // change, 104 and not 183.
    const int answer = check.getDataPtr()->archErrorCode;
    // Logged straight from the format: tabs in a printed text would be escaped.
    if (answer == 1 && m_sourceChanged) {
        m_log.debug("Unable to change source copy of copy [%lu] from [%d] to [%d] " PARTIAL_JOBS_REFUSAL, copyId(),
                    sourceBefore, sourceAfter);
        return kSourceChangeRefused;
    }
    if (answer == 1) {
        m_log.debug("Unable to change encryption mode to pass-through for copy [%lu] old source copy [%d] new source "
                    "copy [%d] " PARTIAL_JOBS_REFUSAL,
                    copyId(), sourceBefore, sourceAfter);
        return kPassThroughRefused;
    }
    if (answer != 0)
        return fail(kFailed, kPlain,
                    "Failed to check partial jobs for copy [%lu] old source copy [%d] new source copy [%d]. "
                    "Unrecognized error [%d]",
                    copyId(), sourceBefore, sourceAfter, answer);
    return 0;
}

int CopyUpdate::writeRow() {
    ArchGroupCopy update(m_tran);
    update.setValues(&m_row);
    // The row was read earlier in this update, so here DB_NO_DATA is a failure as well, unlike in
    // the steps where finding nothing to change is accepted.
    if (int rc = update.rowUpdate(nullptr); rc != DB_OK)
        return fail(kFailed, kPlain, "Error updating row in archGroupCopy table for AG [%lu] AGC [%lu]: %s", policyId(),
                    copyId(), update.getErrorStr(rc));
    return 0;
}

// Dropping 0x10000 may have the catalogue change more of the row: the
// answers and the result are taken from what it now holds.
int CopyUpdate::readBack() {
    // Only the loss of the bit calls for a second read; if it was not stored before or is still
    // set, m_row as written is used for the answers.
    if ((m_stored.extendedFlags & amhx::policyupdates::kEncryptionAllowed) &&
        !(m_row.extendedFlags & amhx::policyupdates::kEncryptionAllowed)) {
        ArchGroupCopy copy(m_tran);
        copy.setWhere("id = %d", m_row.id);
        if (int rc = getOneRow(copy, false, -1, 0); rc != DB_OK)
            return fail(kFailed, kPlain, "Error retrieving copy [%lu] for Storage Policy [%lu]: %s", copyId(),
                        policyId(), copy.getErrorStr(rc));
        m_row = *copy.getDataPtr();
    }
    m_ret.auxCopyEncEnabled = m_hx.isAuxCopyEncEnabledForCopyInfo(&m_row, m_primary, m_tran);
    m_ret.dataEncEnabled = m_hx.isDataEncEnabledForCopyInfo(&m_row, m_primary);
    // The result is filled in before the remaining steps run, and these can still fail, so a
    // filled newCopy does not by itself mean that the update succeeded.
    m_ret.newCopy = m_row;
    return 0;
}

int CopyUpdate::mediaRefresh() {
    // Goes by the requested flag alone, not by a change of it, so each update that carries the
    // flag calls the procedure again.
    if (!(m_args.flags & kMediaRefresh)) return 0;
    ArchTransitiveCopyCreate create(m_tran);
    create.setValues(m_row.id, m_args.mediaRefreshFlags, m_args.daysAfterWritten, m_args.daysBeforeAged,
                     m_args.percentage);
    if (int rc = getOneRow(create, false, -1, 0); rc != DB_OK)
        return fail(rc, kTag, "Error setting Media Refresh properties for copy [%lu]: %s", copyId(),
                    create.getErrorStr(rc));
    const ArchTransitiveCopyCreate_t& answer = *create.getDataPtr();
    // The call can succeed while the procedure reports an exception of its own in retVal; both end
    // the update, the first with the database code and the second with 2.
    if (answer.retVal != 0)
        return fail(kFailed, kTag,
                    "There was a DB exception [%d] encounterd while enabling media refresh on copy [%lu].",
                    answer.retVal, copyId());
    if (answer.newCopyId != 0)
        m_log.Debug(kTag, "A transitive copy [%d] has been created when Media Refresh is enabled for copy [%lu].",
                    answer.newCopyId, copyId());
    else
        m_log.Debug(kTag, "Media refresh has been re-enabled on copy [%lu].", copyId());
    return 0;
}

int CopyUpdate::selectiveCopy() {
    AMSelectiveCopy selection(copyId(), m_tran);
    // Going from type 2 to 1 removes the selection record whatever the start time. Otherwise the
    // record is touched only for a requested type 2 with a start time above 0: created when the
    // type has just switched, else compared and updated.
    if (m_args.type == kSynchronous && m_stored.type == kSelective) {
        if (int rc = selection.deleteSelectiveCopy(); rc != 0)
            return fail(rc, kPlain, "Error in deleteSelectiveCopy() for AG [%lu] AGC [%lu]", policyId(), copyId());
        return 0;
    }
    if (m_args.startTime <= 0 || m_args.type != kSelective) return 0;
    if (m_typeSwitched) {
        selection.setSelectionType(m_args.selectionType);
        selection.setNumPeriod(m_args.numPeriod);
        selection.setDayNumber(m_args.dayNumber);
        if (int rc = selection.createSelectiveCopy(); rc != 0)
            return fail(rc, kTag, "Error settting selective copy properties for new copy [%lu] of storage policy [%lu]",
                        copyId(), policyId());
        return 0;
    }
    return updateSelection(selection);
}

// A new calendar restarts the selection: its periods are worked out afresh.
int CopyUpdate::updateSelection(AMSelectiveCopy& selection) {
    if (int rc = selection.lookupSelectiveCopy(); rc != 0)
        return fail(rc, kPlain, "Error in lookupSelectiveCopy() for AG [%lu] AGC [%lu]", policyId(), copyId());
    // The caller gets the selection as it was before the update, even when nothing in it changes.
    selection.getSelectiveCopy(m_ret.selectiveCopy);
    const bool same = selection.getSelectionType() == static_cast<long>(m_args.selectionType) &&
                      selection.getNumPeriod() == static_cast<long>(m_args.numPeriod) &&
                      selection.getDayNumber() == static_cast<long>(m_args.dayNumber);
    // With type, number of periods and day number all equal, the record is rewritten only if the
    // calendar differs.
    if (same && !m_calendarChanged) return 0;
    selection.setSelectionType(m_args.selectionType);
    selection.setNumPeriod(m_args.numPeriod);
    selection.setDayNumber(m_args.dayNumber);
    selection.setStartPeriod(0);
    selection.setNextPeriod(0);
    if (int rc = selection.updateSelectiveCopy(); rc != 0)
        return fail(rc, kPlain, "Error updating archSelectiveCopy table for AG [%lu] AGC [%lu]", policyId(), copyId());
    return 0;
}

// Backups still to be copied that the new window (or the new source) no
// longer takes are disabled.
int CopyUpdate::disallow() {
    if (!m_disallow) return 0;
    ArchDisallowCopyByCopyID disallow(m_tran);
    // Takes the window from the request and not from the row; the step is not reached for the
    // primary copy, whose window in the request is ignored.
    disallow.setValues(m_row.id, static_cast<int>(m_args.startTime), m_args.endTime, 0, 0);
    if (int rc = getOneRow(disallow, false, -1, 0); rc != DB_OK && rc != DB_NO_DATA)
        return fail(kFailed, kPlain,
                    "Failed to disable to-be-copied backups that ended before new startTime [%ld] for copy "
                    "[%lu]",
                    static_cast<long>(m_args.startTime), copyId());
    return 0;
}

int CopyUpdate::scratchPool() {
    // Pool id and option both at 0 mean that the scratch pool stays as it is; either one alone is
    // enough to call for a change.
    if (m_args.scratchPoolId == 0 && m_args.scratchPoolOption == 0) return 0;
    ZKMMDBmediaGroupInfo media;
    if (media.changeScratchPool(m_row.id, m_args.scratchPoolId, bits32(m_args.scratchPoolOption), m_tran) == -1)
        return fail(kFailed, kPlain, "Error updating scratch pool for copy [%lu]", copyId());
    return 0;
}

// The marks follow the change; their outcome does not change the update's.
int CopyUpdate::verificationMarks() {
    ArchiveCheckManager marks;
    const long policy = m_ret.policy.id, copy = m_row.id;
    // Both calls can run in one update, the one for the flags last. If the start moves earlier
    // while both verification bits are dropped, the jobs from the new start on are first passed
    // with On and then, from time 0, with Off, so the switch-off comes last.
    if (m_verifyStart != kVerifyNone)
        marks.SetArchiveCheckStatusByTime(policy, copy, m_args.archCheckStartTime, kLatestTime, m_verifyStart, 0, m_tran);
    if (m_verifyFlags != kVerifyNone) {
        // With neither bit left in the request the range starts at 0 and takes in the jobs before
        // the verification start too; otherwise it begins at the requested start.
        const long from = (m_args.flags & (kVerifyJobs | kVerifyJobsToo)) ? m_args.archCheckStartTime : 0;
        marks.SetArchiveCheckStatusByTime(policy, copy, from, kLatestTime, m_verifyFlags, 0, m_tran);
    }
    return 0;
}

}  // namespace

// Both args and ret must be given, as they are dereferenced without a test. The update writes into
// args as well (the replica mark and the task id), so a caller that uses it again finds those
// values changed.
int ArchiveManagerHX::updateArchGroupCopy(UpdateArchGroupCopyArgs_t* args, UpdateArchGroupCopyRet_t* ret) {
    return amhx::onCallerOrOwnTran(args->tran, log(), kTag, "updateArchGroupCopy",
                                   [&](DBtran* tran) { return CopyUpdate(*this, *args, *ret, tran).run(); });
}
