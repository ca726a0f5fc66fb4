// Taking the default mark (extendedFlags 0x80000) from a policy's current
// default mirror copy, or its current default replica or vault copy, before
// another copy of that kind receives it. The copy must have an array replica
// pair; its cloud region mappings go with the mark.
#include "Db/Tbl/ArchCopyAppRegionMap.h"
#include "Db/Tbl/SMArrayReplicaPairs.h"
#include "Db/Tbl/archGroupCopy.h"
#include "catalog/access/OwnTransaction.h"
#include "frame/ArchiveManagerHX.h"
#include "frame/records/Status.h"
#include "platform/db/DBResult.h"

using amhx::kStatusFailed;

namespace {

using zk::db::DB_NO_DATA;
using zk::db::DB_OK;

constexpr int kNoReplicaPair = 214;
constexpr int kDefaultCopyMark = 0x80000;
constexpr int kReadCommitted = 4;
constexpr const char* kDefaultCopyWhere =
    "archGroupId = %d AND isSnapCopy = %d AND isMirrorCopy = %d AND (extendedFlags & %d) > 0";

class DefaultCopyReset {
public:
    DefaultCopyReset(EvDebug& log, int policyId, bool mirror, DBtran* tran)
        : m_log(log), m_policyId(policyId), m_mirror(mirror), m_tran(tran) {}

    int run() {
        for (auto step : {&DefaultCopyReset::readDefaultCopy, &DefaultCopyReset::checkReplicaPair,
                          &DefaultCopyReset::clearMark, &DefaultCopyReset::deleteRegionMappings})
            if (int rc = (this->*step)(); rc != 0) return rc;
        return 0;
    }

private:
    // Without a current default copy the id stays 0.
    int readDefaultCopy() {
        ArchGroupCopy copy(m_tran);
        copy.setWhere(kDefaultCopyWhere, m_policyId, 1, m_mirror ? 1 : 0, kDefaultCopyMark);
        const int rc = getOneRow(copy, false, -1, 0);
        if (rc == DB_OK) m_copyId = copy.getDataPtr()->id;
        if (rc == DB_OK || rc == DB_NO_DATA) return 0;
        m_log.debug("Error retrieving default copy for Storage Policy [%d]: %s", m_policyId, copy.getErrorStr(rc));
        return kStatusFailed;
    }

    // Read outside the transaction, as the replica pairs are kept by the
    // array management apart from the policy's copies. A copy may replicate
    // between several pairs of arrays: any one of them will do.
    int checkReplicaPair() {
        SMArrayReplicaPairs pair(nullptr);
        pair.setIsolationType(kReadCommitted);
        pair.setWhere("ArchGroupCopyId = %d", m_copyId);
        pair.setTop(1);
        const int rc = getOneRow(pair, false, -1, 0);
        if (rc == DB_OK) return 0;
        if (rc == DB_NO_DATA) {
            const char* kind = m_mirror ? "Mirror" : "Replica/Vault";
            m_log.debug(
                "Promotion to Default %s copy failed. Add at least one SVM mapping for the current default %s "
                "copy",
                kind, kind);
            return kNoReplicaPair;
        }
        m_log.debug("Error getting Array Replica Pair for copy [%d]: %s", m_copyId, pair.getErrorStr(rc));
        return kStatusFailed;
    }

    int clearMark() {
        ArchGroupCopy copies(m_tran);
        copies.setWhere(kDefaultCopyWhere, m_policyId, 1, m_mirror ? 1 : 0, kDefaultCopyMark);
        const int rc = copies.rowUpdate("extendedFlags = (extendedFlags & ~%d)", kDefaultCopyMark);
        if (rc == DB_OK || rc == DB_NO_DATA) return 0;
        m_log.debug("Error updating default replica copy flag for copy [%d]: %s", m_copyId, copies.getErrorStr(rc));
        return kStatusFailed;
    }

    // A copy without region mappings deletes nothing (100), which is no
    // failure: otherwise such a copy could never give up its mark.
    int deleteRegionMappings() {
        ArchCopyAppRegionMap mappings(m_tran);
        mappings.setWhere("CopyId = %d", m_copyId);
        const int rc = mappings.rowDelete();
        if (rc == DB_OK || rc == DB_NO_DATA) return 0;
        m_log.debug("Error deleting AWS region mappings for copy [%d]: %s", m_copyId, mappings.getErrorStr(rc));
        return kStatusFailed;
    }

    EvDebug& m_log;
    const int m_policyId;
    const bool m_mirror;
    DBtran* m_tran;
    int m_copyId = 0;
};

}  // namespace

int ArchiveManagerHX::resetDefaultReplicaCopy(int archGroupId, bool isMirrorCopy, DBtran* tran) {
    log().debug("resetDefaultReplicaCopy() Inputs: archGroupId [%d] isMirrorCopy [%d]", archGroupId,
                isMirrorCopy ? 1 : 0);
    return amhx::onCallerOrOwnTran(
        tran, log(), "ArMgrHX::resetDefaultReplicaCopy", "resetDefaultReplicaCopy",
        [&](DBtran* t) { return DefaultCopyReset(log(), archGroupId, isMirrorCopy, t).run(); });
}
