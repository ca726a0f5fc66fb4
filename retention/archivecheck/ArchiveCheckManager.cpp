/*
 * Marks jobs and media for archive checks, updates their check status and expires old checks,
 * leaving each change to a stored procedure. The usual path narrows the ids to 32-bit columns,
 * lets fetchRow run the procedure and read its row, and has statusOf pass on the status found in
 * that row. An id that does not fit ends the call with 0 and changes nothing.
 * SetArchiveCheckExpired runs two procedures in turn, the first finding the cut-off time for the
 * second.
 */
#include "retention/archivecheck/ArchiveCheckManager.h"

#include <ctime>

#include "Db/Proc/ArchCheckExpired.h"
#include "Db/Proc/ArchDecrementPeriod.h"
#include "Db/Proc/SelectJobForArchCheck.h"
#include "Db/Proc/SetArchCheckStatusByJob.h"
#include "Db/Proc/SetArchCheckStatusByMedia.h"
#include "Db/Proc/UpdateArchCheckStatus.h"
#include "Db/Proc/UpdateArchCheckStatusForRunningJobs.h"
#include "Db/Proc/archSetToBeVerifiedJobsByTime.h"
#include "catalog/access/CatalogReads.h"
#include "platform/db/DBResult.h"
#include "platform/log/DebugLevels.h"
#include "platform/seams/Seams.h"
#include "retention/archivecheck/ArchCheckPeriodStep.h"

using amhx::kIsolationNoTran;

using zk::db::DB_OK;
using zk::log::format;

namespace {

// In 32 bits this is 0xFFFFFF00: 261 ANDed with it leaves 256, so what lies above the low byte
// survives.
constexpr int kAllButLowByte = -256;  // the set calls replace the low eight bits
constexpr int kPicked = 1;

struct StateBit {
    ZKArchiveCheckJobState state;
    int bit;
};
// The bits are distinct and all below 256, so they fall in the byte that kAllButLowByte clears. A
// state without an entry, such as 2 or 4, gets the bit value 0.
constexpr StateBit kStateBits[] = {{1, 8}, {3, 1}, {5, 2}, {6, 4}};

// Today's local midnight, the system deciding whether daylight saving holds.
time_t localMidnight() {
    const time_t now = static_cast<time_t>(zk::seams::nowSeconds());
    struct tm local {};
    localtime_r(&now, &local);
    local.tm_hour = 0;
    local.tm_min = 0;
    local.tm_sec = 0;
    // On a day when the clocks change, midnight may lie on the other side of the change from now.
    // Keeping the flag that localtime_r set for now could then put the result an hour off; with
    // -1, mktime works it out for midnight itself.
    local.tm_isdst = -1;
    return mktime(&local);
}

// The current time as the procedures take it: seconds cut to 32 bits.
int now32() { return zkcast::d(static_cast<long>(zk::seams::nowSeconds())); }

}  // namespace

ArchiveCheckManager::ArchiveCheckManager() { setClassName("ArchiveCheckManager"); }

int ArchiveCheckManager::GetArchiveCheckBitMask(ZKArchiveCheckJobState state) {
    for (const StateBit& entry : kStateBits)
        if (entry.state == state) return entry.bit;
    return 0;
}

// Tells whether a row came, not what it says; DB_NO_DATA counts as a failure and is logged.
// Callers test the result as a condition, which relies on DB_OK being 0.
int ArchiveCheckManager::fetchRow(DBtable& proc, const char* tag, const std::string& failure) {
    const int rc = getOneRow(&proc, false, -1, 0);
    if (rc != DB_OK) m_log.Debug(tag, "%s: %s", failure.c_str(), proc.getErrorStr(rc));
    return rc;
}

int ArchiveCheckManager::statusOf(int status, const char* tag, const std::string& failure) {
    if (status != 0) m_log.Debug(tag, "%s: DB error [%d]", failure.c_str(), status);
    return status;
}

template <size_t N>
bool ArchiveCheckManager::idsFit(const char* tag, const std::optional<std::array<int, N>>& ids) {
    // Callers return 0 when this is false, so this log line is what tells such a call from one
    // that did its work. Narrowing the id instead could mark the job or copy that its low half
    // happens to name.
    if (!ids) m_log.Debug(tag, "An id does not fit its column: nothing is marked");
    return ids.has_value();
}

int ArchiveCheckManager::SetArchiveCheckStatusByJob(long jobId, long quadrelId, long copyId,
                                                    ZKArchiveCheckJobState state, bool& picked) {
    constexpr const char* kTag = "ArchiveCheckManager::SetArchiveCheckStatusByJob";
    const auto ids = amhx::columns32(jobId, quadrelId, copyId);
    if (!idsFit(kTag, ids)) return 0;
    SetArchCheckStatusByJob proc(nullptr);
    proc.setValues((*ids)[0], (*ids)[1], (*ids)[2], state, GetArchiveCheckBitMask(state), kAllButLowByte);
    const std::string failure = format("Failed to set job [%ld] copy [%ld] for Archive Check", jobId, copyId);
    if (const int rc = fetchRow(proc, kTag, failure)) return rc;
    const SetArchCheckStatusByJob_t& row = *proc.getDataPtr();
    if (const int status = statusOf(row.o_retVal, kTag, failure)) return status;
    // picked is raised here but not cleared in any case, so the caller must set it to false first.
    // It can then be passed along for several jobs to learn whether at least one was picked.
    if (row.o_opStatus == kPicked) {
        picked = true;
        m_log.DebugLvl(kTag, kDebugDetail, "Picked job [%ld] of copy[%ld] for verification.", jobId, copyId);
    }
    return 0;
}

int ArchiveCheckManager::SetArchiveCheckStatusByMedia(long mediaId, ZKArchiveCheckJobState state,
                                                      long storagePolicyId, long copyId) {
    constexpr const char* kTag = "ArchiveCheckManager::SetArchiveCheckStatusByMedia";
    const auto ids = amhx::columns32(mediaId, storagePolicyId, copyId);
    if (!idsFit(kTag, ids)) return 0;
    SetArchCheckStatusByMedia proc(nullptr);
    // This procedure takes the bit and the mask before the policy and copy, while the one for jobs
    // takes all ids first. The values are plain integers, so the compiler would not notice a wrong
    // order.
    proc.setValues((*ids)[0], GetArchiveCheckBitMask(state), kAllButLowByte, (*ids)[1], (*ids)[2]);
    const std::string failure = format("Failed to set media [%ld] for Archive Check", mediaId);
    if (const int rc = fetchRow(proc, kTag, failure)) return rc;
    return statusOf(proc.getDataPtr()->retVal, kTag, failure);
}

int ArchiveCheckManager::UpdateArchiveCheckStatus(long storagePolicyId, long copyId, long jobId, long status) {
    constexpr const char* kTag = "ArchiveCheckManager::UpdateArchiveCheckStatus";
    const auto ids = amhx::columns32(storagePolicyId, copyId, jobId);
    if (!idsFit(kTag, ids)) return 0;
    UpdateArchCheckStatus proc(nullptr);
    proc.setValues((*ids)[0], (*ids)[1], (*ids)[2], zkcast::d(status), now32());
    const std::string failure =
        format("Failed to update ArchiveCheck status for SP [%ld] copy [%ld]", storagePolicyId, copyId);
    if (const int rc = fetchRow(proc, kTag, failure)) return rc;
    return statusOf(proc.getDataPtr()->retVal, kTag, failure);
}

int ArchiveCheckManager::UpdateArchiveCheckStatusForRunningJobs() {
    constexpr const char* kTag = "ArchiveCheckManager::UpdateArchiveCheckStatusForRunningJobs";
    UpdateArchCheckStatusForRunningJobs proc(nullptr);
    proc.setValues(now32());
    const std::string failure = "Failed to update ArchiveCheck status for all running Data Verification jobs";
    if (const int rc = fetchRow(proc, kTag, failure)) return rc;
    return statusOf(proc.getDataPtr()->retVal, kTag, failure);
}

int ArchiveCheckManager::SetArchiveCheckStatusByTime(long storagePolicyId, long copyId, long fromTime,
                                                     long tillTime, int mode, int allJobs, DBtran* tran) {
    constexpr const char* kTag = "ArchiveCheckManager::SetArchiveCheckStatusByTime";
    const auto ids = amhx::columns32(storagePolicyId, copyId);
    if (!idsFit(kTag, ids)) return 0;
    ArchSetToBeVerifiedJobsByTime proc(tran);
    proc.setValues((*ids)[0], (*ids)[1], zkcast::d(fromTime), zkcast::d(tillTime), mode, allJobs);
    // The content of the row is not read here, so 0 means that the procedure returned a row.
    return fetchRow(proc, kTag,
                    format("Failed to set/reset to-be-verified jobs for SP [%ld] copy [%ld] before [%ld]",
                           storagePolicyId, copyId, fromTime));
}

int ArchiveCheckManager::SelectJobForArchiveCheck(long jobId, long verifyJobId, long copyId, DBtran* tran) {
    constexpr const char* kTag = "ArchiveCheckManager::SelectJobForArchiveCheck";
    // The verifying job comes first, the reverse of the method's parameters, and setValues below
    // relies on this order.
    const auto ids = amhx::columns32(verifyJobId, jobId, copyId);
    if (!idsFit(kTag, ids)) return 0;
    SelectJobForArchCheck proc(tran);
    proc.setValues((*ids)[0], (*ids)[1], (*ids)[2], now32());
    const std::string failure = format("Failed to set job [%ld] for Archive Check", jobId);
    if (const int rc = fetchRow(proc, kTag, failure)) return rc;
    return statusOf(proc.getDataPtr()->retVal, kTag, failure);
}

int ArchiveCheckManager::SetArchiveCheckExpired(int copyId, int n, int unit) {
    constexpr const char* kTag = "ArchiveCheckManager::SetArchiveCheckExpired";
    // Unit 4 with n 2 becomes 24 monthly steps, and unit 2 with n 3 becomes three weekly ones.
    // Unit 0 gives no step, and the call ends with -1 before any database work.
    const auto step = amhx::retention::archCheckPeriodStep(unit, n);
    if (!step) {
        m_log.Debug(kTag, "ArchCheckExpired: unknown period unit [%d] for copy [%d].", unit, copyId);
        return -1;
    }
    const time_t midnight = localMidnight();
    ArchDecrementPeriod back(nullptr);
    back.setIsolationType(kIsolationNoTran);
    back.setValues(static_cast<long long>(midnight), step->selectionType, 0, step->numPeriod);
    int fetched = 0;
    if (const int rc = getNextRow(&back, &fetched, -1, 0); rc != DB_OK) {
        m_log.Debug(kTag,
                    "ArchCheckExpired: ArchDecrementPeriod failed for copy [%d] period [%lu] selection type [%d] "
                    "dayNumber [%d] numPeriod [%d], Error [%s].",
                    copyId, static_cast<unsigned long>(midnight), step->selectionType, 0, step->numPeriod,
                    back.getErrorStr(rc));
        // Without a cut-off nothing may be expired. Failures before the second procedure give -1,
        // later ones the database's or the procedure's status.
        return -1;
    }
    // Copied out before closeCursor, as the row belongs to back; the cursor is closed before the
    // second procedure runs.
    const int cutOff = zkcast::d(static_cast<long>(back.getDataPtr()->r_period));
    back.closeCursor();

    ArchCheckExpired expire(nullptr);
    expire.setValues(copyId, cutOff);
    if (const int rc = fetchRow(expire, kTag, "ArchCheckExpired")) return rc;
    return statusOf(expire.getDataPtr()->retVal, kTag, "ArchCheckExpired");
}
