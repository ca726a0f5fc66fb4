// Single settings of a storage-policy copy: bits of its flag word and its two
// wait times. Each reads the copy row whole and writes it back whole, on the
// caller's transaction or on one of our own.
#include <cstdint>

#include "Db/Tbl/archGroupCopy.h"
#include "catalog/access/CatalogReads.h"
#include "catalog/access/OwnTransaction.h"
#include "frame/ArchiveManagerHX.h"
#include "platform/db/DBResult.h"
#include "platform/db/DBtran.h"

namespace {

constexpr const char* kFlagTag = "ArMgrHX::updateCopyFlag";
constexpr const char* kWaitTag = "ArMgrHX::updateWaitTimes";
// The flag bits that the second form of updateCopyFlag takes over; 0x8 and
// 0x10 are also the wait-time selectors.
constexpr uint32_t kWaitOffline = 0x8;
constexpr uint32_t kWaitBusy = 0x10;
constexpr uint32_t kTakenBits = kWaitOffline | kWaitBusy | 0x200;

// Reads the copy row on tran, has change alter the record, and writes it back
// whole: 0, or the read's code (100 for a missing copy) or the write's.
template <class Change>
int rewriteCopy(EvDebug& log, const char* tag, DBtran* tran, uint64_t copyId, Change&& change) {
    ArchGroupCopy copy(tran);
    // An id too wide for the column names no copy, never the copy of its low half.
    copy.setWhere("id = %lld", amhx::idValue(copyId));
    if (int rc = getOneRow(&copy, false, -1, 0); rc != zk::db::DB_OK) {
        log.Debug(tag, "Failed with error [%d]: %s", rc, copy.getErrorStr(rc));
        return rc;
    }
    change(*copy.getDataPtr());
    if (int rc = copy.rowUpdate(nullptr); rc != zk::db::DB_OK) {
        log.Debug(tag, "Failed to update flags for copy [%lu] with error [%d]: %s",
                  static_cast<unsigned long>(copyId), rc, copy.getErrorStr(rc));
        return rc;
    }
    return 0;
}

template <class Change>
int rewriteCopyOnCallerOrOwnTran(EvDebug& log, const char* tag, DBtran* tran, uint64_t copyId, Change&& change) {
    return amhx::onCallerOrOwnTranPlain(tran, log, tag,
                                        [&](DBtran* writeTran) { return rewriteCopy(log, tag, writeTran, copyId, change); });
}

}  // namespace

int ArchiveManagerHX::updateCopyFlag(unsigned long copyId, unsigned long mask, bool set, DBtran* tran) {
    const auto bits = static_cast<int>(mask);
    return rewriteCopyOnCallerOrOwnTran(log(), kFlagTag, tran, copyId, [&](ArchGroupCopy_t& copy) {
        copy.flags = set ? (copy.flags | bits) : (copy.flags & ~bits);
    });
}

int ArchiveManagerHX::updateCopyFlag(unsigned long copyId, unsigned long flagWord, DBtran* tran) {
    const auto taken = static_cast<int>(kTakenBits);
    const auto word = static_cast<int>(flagWord);
    return rewriteCopyOnCallerOrOwnTran(log(), kFlagTag, tran, copyId, [&](ArchGroupCopy_t& copy) {
        copy.flags = (copy.flags & ~taken) | (word & taken);
    });
}

// The offline wait wins when both selector bits are given; with neither the
// row is written back as it was.
int ArchiveManagerHX::updateWaitTimes(unsigned long copyId, int value, int which, DBtran* tran) {
    const auto selector = static_cast<uint32_t>(which);
    return rewriteCopyOnCallerOrOwnTran(log(), kWaitTag, tran, copyId, [&](ArchGroupCopy_t& copy) {
        if (selector & kWaitOffline)
            copy.waitForIfOffline = value;
        else if (selector & kWaitBusy)
            copy.waitForIfBusy = value;
    });
}

// Nothing is kept per copy for selected jobs: there is nothing to reset.
int ArchiveManagerHX::resetSelectedJobsByCopy(unsigned long) { return 0; }
