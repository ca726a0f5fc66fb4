// Settings of one copy (activity, flags, wait times, throttle, media refresh),
// the stream randomization of its policy, and two counts over all copies.
#include "Db/Tbl/archCopyMediaRefreshProp.h"
#include "Db/Tbl/archGroup.h"
#include "Db/Tbl/archGroupCopy.h"
#include "catalog/access/CatalogReads.h"
#include "frame/ArchiveManagerHX.h"
#include "frame/records/Status.h"
#include "platform/db/DBResult.h"

using amhx::idValue;
using amhx::kIsolationNoTran;
using amhx::readOutsideTran;
using zk::db::DB_NO_DATA;
using zk::db::DB_OK;

namespace {
// Looks up single settings by id and counts copies that use certain features. The lookups read one
// row and write the caller's variables only after a successful read, so a failure leaves them
// unchanged; isAGCopyActive instead answers through its return value. Methods built on readCopy
// report every failure as kStatusFailed, while most others pass the database status on. The two
// counting methods share countWithMessage and differ only in condition, message id and log text.
constexpr int kStreamRandomizationFlag = 4;
// This bit and the next belong to the which argument of getWaitTimes, not to the flags of a copy
// row.
constexpr int kWaitForOffline = 8;
constexpr int kWaitForBusy = 16;
constexpr int kCountedCopyFlag = 1024;
constexpr int kMultiplexingCopiesMessage = 0x0D000052;
constexpr int kAdvancedCopiesMessage = 0x0D000053;

// The copy row outside any transaction: 0, or 2 after the tagged log line.
int readCopy(ArchiveManagerHX& hx, ArchGroupCopy& copy, unsigned long copyId, const char* tag) {
    copy.setIsolationType(kIsolationNoTran);
    copy.setWhere("id = %lld", idValue(copyId));
    int rc = getOneRow(copy, false, -1, 0);
    // On success the row stays in the caller's wrapper, which is where the callers read their
    // fields. A copy that does not exist is treated like any other failed read.
    if (rc == DB_OK) return 0;
    hx.log().Debug(tag, "Failed with error [%d]: %s", rc, copy.getErrorStr(rc));
    return amhx::kStatusFailed;
}

// Counts the copies of a where text (1024 for both placeholders); the message
// id goes to the caller when any copy matches. 0 or the database status.
int countWithMessage(ArchiveManagerHX& hx, const char* where, int message, const char* logFormat, int& count,
                     int& messageId) {
    count = 0;
    messageId = 0;
    ArchGroupCopy copies(nullptr);
    copies.setIsolationType(kIsolationNoTran);
    // The where text serves as a format string, so it needs exactly two integer placeholders. With
    // 1024 in both, flags of 1536 match (1536 & 1024 = 1024) and flags of 512 do not (0).
    copies.setWhere(where, kCountedCopyFlag, kCountedCopyFlag);
    int rc = DB_OK;
    count = copies.getRowsInTable(&rc, true);
    if (rc != DB_OK && rc != DB_NO_DATA) {
        hx.log().Debug("ArMgrHX", logFormat, copies.getErrorStr(rc));
        return rc;
    }
    // The message id stays 0 when nothing matches. The count is assigned before the status is
    // checked, so it is meaningful only when 0 is returned.
    if (count > 0) messageId = message;
    return 0;
}
}  // namespace

// Returns 1 for active, 0 for inactive and kStatusFailed if the read fails, so callers should
// compare with 1 and not just test for non-zero. Both ids must match: a copy that belongs to
// another policy counts as not found.
int ArchiveManagerHX::isAGCopyActive(unsigned long archGroupId, unsigned long copyId, DBtran* tran) {
    ArchGroupCopy copy(tran);
    readOutsideTran(copy, tran);
    copy.setWhere("id = %lld and archGroupId = %lld", idValue(copyId), idValue(archGroupId));
    int rc = getOneRow(copy, false, -1, 0);
    if (rc != DB_OK) {
        log().Debug("ArMgrHX::isAGCopyActive",
                    "Error retrieving AG [%lu] CopyID [%lu] in ArMgrHX::isAGCopyActive(): %s", archGroupId, copyId,
                    copy.getErrorStr(rc));
        return amhx::kStatusFailed;
    }
    return copy.getDataPtr()->isActive != 0 ? 1 : 0;
}

int ArchiveManagerHX::getCopyFlag(unsigned long copyId, int& flags, int& dedupeFlags) {
    ArchGroupCopy copy(nullptr);
    if (int rc = readCopy(*this, copy, copyId, "ArMgrHX::getCopyFlag")) return rc;
    flags = copy.getDataPtr()->flags;
    dedupeFlags = copy.getDataPtr()->dedupeFlags;
    return 0;
}

int ArchiveManagerHX::getWaitTimes(unsigned long copyId, int which, int& value) {
    ArchGroupCopy copy(nullptr);
    if (int rc = readCopy(*this, copy, copyId, "ArMgrHX::getWaitTimes")) return rc;
    // The offline bit wins when both are set: 24 contains 8 and 16 and yields waitForIfOffline.
    // With neither bit, value is left untouched and the call still returns 0.
    if (which & kWaitForOffline)
        value = copy.getDataPtr()->waitForIfOffline;
    else if (which & kWaitForBusy)
        value = copy.getDataPtr()->waitForIfBusy;
    return 0;
}

// Hands out the copy's NWWriteSpeed. It reads the row itself instead of using readCopy, so the
// caller sees the plain database status, such as no data for an unknown copy.
int ArchiveManagerHX::getAuxCopyThrottleFactor(int copyId, int& value) {
    ArchGroupCopy copy(nullptr);
    copy.setIsolationType(kIsolationNoTran);
    copy.setWhere("id = %d", copyId);
    int rc = getOneRow(copy, false, -1, 0);
    if (rc != DB_OK) {
        log().Debug("ArMgrHX::getAuxCopyThrottleFactor", "getAuxCopyThrottleFactor: %s", copy.getErrorStr(rc));
        return rc;
    }
    value = copy.getDataPtr()->NWWriteSpeed;
    return 0;
}

int ArchiveManagerHX::isStreamRandomizationEnabled(int copyId, bool& enabled) {
    ArchGroup policy(nullptr);
    policy.setIsolationType(kIsolationNoTran);
    // The flag belongs to the policy, so all copies of one policy give the same answer. For an
    // unknown copy the subquery is null and matches no row, which ends in an error status and not
    // in false.
    policy.setWhere("id = (select archGroupId from archGroupCopy where id = %d)", copyId);
    int rc = getOneRow(policy, false, -1, 0);
    if (rc != DB_OK) {
        log().Debug("ArMgrHX::isStreamRandomizationEnabled", "isStreamRandomizationEnabled: %s",
                    policy.getErrorStr(rc));
        return rc;
    }
    // Tests a single bit: flags of 6 give 6 & 4 = 4 and mean enabled, flags of 3 give 0.
    enabled = (policy.getDataPtr()->flags & kStreamRandomizationFlag) != 0;
    return 0;
}

int ArchiveManagerHX::getMediaRefreshingProp(int copyId, ArchCopyMediaRefreshProp_t& prop) {
    ArchCopyMediaRefreshProp refresh(nullptr);
    refresh.setIsolationType(kIsolationNoTran);
    refresh.setWhere("copyId = %d", copyId);
    int rc = getOneRow(refresh, false, -1, 0);
    if (rc == DB_OK) {
        prop = *refresh.getDataPtr();
        return 0;
    }
    // A missing row means that refresh is not enabled, so it is logged only with diagnostic
    // logging on. It is still returned as no data, which callers must tell apart from real errors.
    if (rc == DB_NO_DATA) {
        if (diagnosticLogging > 0)
            log().Debug("ArMgrHX::getMediaRefreshingProp", "Media Refresh is not enabled for copy [%d]", copyId);
    } else {
        log().Debug("ArMgrHX::getMediaRefreshingProp", "getMediaRefreshingProp: %s", refresh.getErrorStr(rc));
    }
    return rc;
}

// The inner parentheses matter because AND binds tighter than OR. Without them a copy with the
// flag would count even with a maxMultiplex of 1.
int ArchiveManagerHX::getNumOfMultiplexingCopy(int& count, int& messageId) {
    return countWithMessage(*this,
                            "maxMultiplex > 1 AND (id IN (SELECT defaultCopy FROM archGroup) OR (flags & %d) = %d)",
                            kMultiplexingCopiesMessage, "ArMgrHX::getNumOfMultiplexingCopy(): %s", count, messageId);
}

// Default copies are left out whatever their settings. Another copy counts with a delay of 3 days
// even without the flag, or with the flag and no delay.
int ArchiveManagerHX::getNumOfAdvancedCopy(int& count, int& messageId) {
    return countWithMessage(*this,
                            "id NOT IN (SELECT defaultCopy FROM archGroup) AND (delayedDays > 0 OR (flags & %d) = %d)",
                            kAdvancedCopiesMessage, "ArMgrHX::getNumOfAdvancedCopy(): %s", count, messageId);
}
