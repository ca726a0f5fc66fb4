// A copy's standing within its storage policy: active or not, its precedence
// number, and which copy is the policy's primary snapshot copy. Each is one
// column written on the caller's transaction or in one of our own.
#include <cstdint>
#include <functional>

#include "Db/Tbl/archGroup.h"
#include "Db/Tbl/archGroupCopy.h"
#include "catalog/access/CatalogReads.h"
#include "catalog/access/OwnTransaction.h"
#include "frame/ArchiveManagerHX.h"
#include "frame/records/Status.h"
#include "platform/db/DBResult.h"
#include "platform/db/DBtran.h"
#include "platform/jobs/ZKManageDBForJM.h"
#include "service/policyupdates/PrecedenceRecords.h"
#include "service/policyupdates/PrimaryCopyRecords.h"

using amhx::column32;
using amhx::idValue;
using zk::db::DB_OK;

namespace {

constexpr const char* kNoTag = "";
constexpr const char* kSnapTag = "ArchiveManagerHX::setPrimarySnapCopy";
constexpr const char* kTooWide = "the value does not fit its column";
constexpr int kPrimaryCopy = 16;
constexpr int kSnapJobsRunning = -1;
constexpr int kEventSnapJobsRunning = 0xD000060;
// The snapshot backup and snapshot-to-media operation types, asked in this order.
constexpr int kSnapOpTypes[] = {59, 60, 61, 95, 65};

using LogFailure = std::function<void(const char* error)>;

// Writes setText (one number, value) to the policy's copy row on tran: 0, or 2
// after logFailure when the write fails or no copy of that policy has the id.
int setCopyColumn(DBtran* tran, uint64_t archGroupId, uint64_t copyId, const char* setText, int value,
                  const LogFailure& logFailure) {
    ArchGroupCopy copies(tran);
    copies.setWhere("id = %lld and archGroupId = %lld", idValue(copyId), idValue(archGroupId));
    const int rc = copies.rowUpdate(setText, value);
    if (rc == DB_OK) return 0;
    logFailure(copies.getErrorStr(rc));
    return amhx::kStatusFailed;
}

}  // namespace

int ArchiveManagerHX::setAGCopyActive(unsigned long archGroupId, unsigned long copyId, DBtran* tran) {
    return amhx::onCallerOrOwnTran(tran, log(), kNoTag, "setCopyActive", [&](DBtran* writeTran) {
        return setCopyColumn(writeTran, archGroupId, copyId, "isActive = %d", 1, [&](const char* error) {
            log().Debug(kNoTag, "Error marking AG [%ld] copyID [%ld] active: %s", archGroupId, copyId, error);
        });
    });
}

// The primary copy stays active. The check reads on the caller's transaction,
// or outside our own when there is none.
int ArchiveManagerHX::setAGCopyInactive(unsigned long archGroupId, unsigned long copyId, DBtran* tran) {
    return amhx::onCallerOrOwnTran(tran, log(), kNoTag, "setCopyInactive", [&](DBtran* writeTran) {
        const int primary = isPrimaryCopy(archGroupId, copyId, tran);
        if (primary < 0) return amhx::kStatusFailed;
        if (primary == 1) return kPrimaryCopy;
        return setCopyColumn(writeTran, archGroupId, copyId, "isActive = %d", 0, [&](const char* error) {
            log().Debug(kNoTag, "Error marking AG [%ld] copyID [%ld] inactive: %s", archGroupId, copyId, error);
        });
    });
}

// The number is written as given: the policy's other copies keep theirs.
int ArchiveManagerHX::setPrecedence(SetPrecedenceArgs_t* args, SetPrecedenceRet_t*) {
    return amhx::onCallerOrOwnTran(args->tran, log(), kNoTag, "setPrecedence", [&](DBtran* writeTran) {
        const LogFailure logFailure = [&](const char* error) {
            log().Debug(kNoTag, "Error updating AG [%lu] AGC [%lu] in ArMgrHX::setPrecedence(): %s",
                        static_cast<unsigned long>(args->archGroupId), static_cast<unsigned long>(args->copyId),
                        error);
        };
        const auto precedence = column32(args->precedence);
        if (!precedence) {
            logFailure(kTooWide);
            return amhx::kStatusFailed;
        }
        return setCopyColumn(writeTran, args->archGroupId, args->copyId, "copy = %d", *precedence, logFailure);
    });
}

namespace {

// Whether snapshot backup or snapshot-to-media jobs of the policy run.
bool snapJobsRunning(uint64_t archGroupId) {
    const auto policy = column32(archGroupId);
    if (!policy) return false;  // names no policy, whose write below fails
    for (const int opType : kSnapOpTypes)
        if (ZKManageDBForJM::isAdminTypeJobRunning(static_cast<ZKOpType>(opType), *policy,
                                                   ZKManageDBForJM::getDefaultQuadrelID()))
            return true;
    return false;
}

// Names the policy's primary snapshot copy on tran: 0, or 2 (logged).
int writePrimarySnapCopy(EvDebug& log, DBtran* tran, uint64_t archGroupId, uint64_t copyId) {
    ArchGroup policies(tran);
    policies.setWhere("id = %lld", idValue(archGroupId));
    const auto copy = column32(copyId);
    const int rc = copy ? policies.rowUpdate("defaultSnapCopy = %d", *copy) : zk::db::DB_NO_DATA;
    if (rc == DB_OK) return 0;
    log.Debug(kSnapTag, "Error changing defaultSnapCopy to [%lu] for AG [%lu]: %s", static_cast<unsigned long>(copyId),
              static_cast<unsigned long>(archGroupId), copy ? policies.getErrorStr(rc) : kTooWide);
    return amhx::kStatusFailed;
}

}  // namespace

int ArchiveManagerHX::setPrimarySnapCopy(SetPrimaryCopyArgs_t* args, SetPrimaryCopyRet_t*) {
    if (snapJobsRunning(args->archGroupId)) {
        log().Debug(kSnapTag, "There are running snap backup or snap to tape jobs for AG [%lu]. Unable to set primary"
                              " snap copy.", static_cast<unsigned long>(args->archGroupId));
        m_event.MajorEvent(kEventSnapJobsRunning, 0, 0);
        return kSnapJobsRunning;
    }
    return amhx::onCallerOrOwnTranPlain(args->tran, log(), kSnapTag, [&](DBtran* tran) {
        return writePrimarySnapCopy(log(), tran, args->archGroupId, args->newCopyId);
    });
}
