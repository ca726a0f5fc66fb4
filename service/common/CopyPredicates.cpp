// Whether a feature is in force for a policy copy or a dedup store:
// encryption, dedup, silo archiving, a corrupted or old dedup database,
// dependent copies of a global policy, archiver jobs.
#include "Db/Proc/MMIsEntityHasArchiverJob.h"
#include "Db/Tbl/APP_Client.h"
#include "Db/Tbl/IdxSIDBStore.h"
#include "Db/Tbl/IdxSIDBSubStore.h"
#include "Db/Tbl/archCopyToGlobalPolicy.h"
#include "Db/Tbl/archGroup.h"
#include "Db/Tbl/archGroupCopy.h"
#include "catalog/access/CatalogReads.h"
#include "catalog/access/IDXSIDBStoreDB.h"
#include "catalog/access/IDXSIDBSubStoreDB.h"
#include "catalog/access/MMMiscDB.h"
#include "catalog/values/CopyFlags.h"
#include "frame/ArchiveManagerHX.h"
#include "platform/db/DBResult.h"
#include "platform/mm/MMDebug.h"

using amhx::idValue;
using amhx::readOutsideTran;
using zk::db::DB_NO_DATA;
using zk::db::DB_OK;

namespace {
using archmgr::catalog::values::kSingleInstancing;
constexpr int kSiloEnabled = 0x200000;
constexpr int kGlobalPolicyDedupeFlag = 0x10000000;
constexpr long long kGlobalPolicyExtendedFlags = 0x1 | 0x1000;
constexpr long long kGlobalPolicyDataEncryption = 0x40000;
constexpr int kAuxCopyEncryptionFlags = 0x400000 | 0x800000;
constexpr int kCorruptedSubStore = 1;
constexpr int kStoreOfCopyFlag = 4;
constexpr int kReadlessReleaseAbove = 14;
constexpr int kReadlessSubStoreVersion = 2;
constexpr int kAuxCopyEncLookupFailed = 0x10000001;

// One mark is enough: the dedup flag bit or either of the two extended bits. A copy with
// dedupeFlags 0 and extendedFlags 0x1000 therefore passes.
bool isGlobalPolicyCopy(const ArchGroupCopy_t& copy) {
    return (copy.dedupeFlags & kGlobalPolicyDedupeFlag) || (copy.extendedFlags & kGlobalPolicyExtendedFlags);
}

// A copy by id, or the first copy of the policy with the bit: 1 when the row
// has the bit, 0 when not or without a row, -1 on a database error.
int copyHasDedupeBit(ArchiveManagerHX& hx, unsigned long archGroupId, unsigned long copyId, int bit, DBtran* tran,
                     const char* errorFormat) {
    ArchGroupCopy copy(tran);
    readOutsideTran(copy, tran);
    // A nonzero copyId decides the query alone, and archGroupId is then ignored.
    if (copyId != 0)
        copy.setWhere("id = %lld", idValue(copyId));
    else
        copy.setWhere("archGroupId = %lld and dedupeFlags & %d > 0", idValue(archGroupId), bit);
    copy.setTop(1);
    int rc = getOneRow(copy, false, -1, 0);
    // The query by copy id does not filter on the bit, so the bit has to be tested on the row;
    // after the query by policy this test only confirms the filter.
    if (rc == DB_OK) return (copy.getDataPtr()->dedupeFlags & bit) ? 1 : 0;
    if (rc == DB_NO_DATA) return 0;
    hx.log().Debug("ArMgrHX", errorFormat, copy.getErrorStr(rc));
    return -1;
}
}  // namespace

// An encType of 0 rules encryption out. After that a global policy's copy goes by its own extended
// bit and isPrimary is ignored, while any other copy follows isPrimary. For a global policy's
// copy, extendedFlags 0x40001 gives true and 0x1 alone gives false.
bool ArchiveManagerHX::isDataEncEnabledForCopyInfo(const ArchGroupCopy_t* copy, bool isPrimary) {
    if (copy->encType == 0) return false;
    if (isGlobalPolicyCopy(*copy)) return (copy->extendedFlags & kGlobalPolicyDataEncryption) != 0;
    return isPrimary;
}

// A global policy's copy encrypts the data it sends on only when secondary
// copies depend on it; a failed look-up counts as none.
bool ArchiveManagerHX::isAuxCopyEncEnabledForCopyInfo(const ArchGroupCopy_t* copy, bool isPrimary, DBtran* tran) {
    if (copy->encType == 0 || copy->isSnapCopy) return false;
    // Outside global policies the answer is the reverse of isDataEncEnabledForCopyInfo: secondary
    // copies yes, the primary copy no.
    if (!isGlobalPolicyCopy(*copy)) return !isPrimary;
    // Either of the two bits is enough to go on. Testing them first spares the dependent-copy
    // query for copies that have neither.
    if (!(copy->flags & kAuxCopyEncryptionFlags)) return false;
    bool has = false;
    if (int rc = hasDependentSecondaryCopies(copy->archGroupId, has, tran); rc != 0) {
        log().Debug("ArMgrHX::isAuxCopyEncEnabledForCopyInfo",
                    "Failed to find the dependent copies of global policy [%d]: [%d]", copy->archGroupId, rc);
        return false;
    }
    return has;
}

// Reads the copy and then its policy, because the policy's defaultCopy tells whether the copy is
// primary, and leaves the decision to isAuxCopyEncEnabledForCopyInfo. A missing row fails in the
// same way as a database error, and enabled is then left untouched.
int ArchiveManagerHX::isAuxCopyEncEnabledForCopy(unsigned long copyId, bool& enabled, DBtran* tran) {
    constexpr const char* kTag = "ArMgrHX::isAuxCopyEncEnabledForCopy";
    ArchGroupCopy copy(tran);
    readOutsideTran(copy, tran);
    copy.setWhere("id =  %lld", idValue(copyId));
    int rc = getOneRow(copy, false, -1, 0);
    if (rc != DB_OK) {
        log().Debug(kTag, "Error retrieving Copy record in ArMgrHX::isAuxCopyEncEnabledForCopy(): %s",
                    copy.getErrorStr(rc));
        return kAuxCopyEncLookupFailed;
    }
    ArchGroup policy(tran);
    readOutsideTran(policy, tran);
    policy.setWhere("id =  %d", copy.getDataPtr()->archGroupId);
    rc = getOneRow(policy, false, -1, 0);
    if (rc != DB_OK) {
        log().Debug(kTag, "Error retrieving storage policy record in ArMgrHX::isAuxCopyEncEnabledForCopy(): %s",
                    policy.getErrorStr(rc));
        return kAuxCopyEncLookupFailed;
    }
    enabled =
        isAuxCopyEncEnabledForCopyInfo(copy.getDataPtr(), policy.getDataPtr()->defaultCopy == idValue(copyId), tran);
    return 0;
}

// With a copyId the answer is about that copy; with copyId 0 it is whether some copy of the policy
// has the bit.
int ArchiveManagerHX::isSingleInstanceEnabled(unsigned long archGroupId, unsigned long copyId, DBtran* tran) {
    return copyHasDedupeBit(*this, archGroupId, copyId, kSingleInstancing, tran,
                            "Error retrieving Copy record in ArMgrHX::isSingleInstanceEnabled(): %s");
}

// The same look-up as isSingleInstanceEnabled, with the silo bit. Here too -1 means an error and
// must not be taken for true.
int ArchiveManagerHX::isSILOEnabled(unsigned long archGroupId, unsigned long copyId, DBtran* tran) {
    return copyHasDedupeBit(*this, archGroupId, copyId, kSiloEnabled, tran,
                            "Error retrieving Copy record in ArMgrHX::isSILOEnabled(): %s");
}

// Without a store or a copy there is nothing to ask about: a read of every
// sub-store would call any corrupted store in the deployment this one.
int ArchiveManagerHX::isDedupeDBCorrupted(int storeId, int copyId, bool& corrupted, DBtran* tran) {
    constexpr const char* kTag = "ArMgrHX::IsDedupeDBCorrupted";
    if (storeId <= 0 && copyId <= 0) {
        log().Debug(kTag, "Error in ArMgrHX::IsDedupeDBCorrupted(): no store id [%d] and no copy id [%d] given",
                    storeId, copyId);
        return -1;
    }
    IdxSIDBSubStore subStore(tran);
    readOutsideTran(subStore, tran);
    // A given store id takes precedence and copyId is then unused. Otherwise the stores are those
    // linked to the copy in archCopySIDBStore with flag bit 4 set.
    if (storeId > 0)
        subStore.setWhere("SIDBStoreId = %d AND Status = %d", storeId, kCorruptedSubStore);
    else
        subStore.setWhere(
            "SIDBStoreId IN (SELECT SIDBStoreId FROM archCopySIDBStore WHERE CopyId = %d AND ((flags & %d) > 0)) "
            "AND Status = %d",
            copyId, kStoreOfCopyFlag, kCorruptedSubStore);
    subStore.setTop(1);
    int rc = getOneRow(subStore, false, -1, 0);
    if (rc != DB_OK && rc != DB_NO_DATA) {
        log().Debug(kTag, "Error in ArMgrHX::IsDedupeDBCorrupted(): %s", subStore.getErrorStr(rc));
        return -1;
    }
    // One corrupted sub-store is enough to call the store, or the copy's stores, corrupted. This
    // is the only place that writes the output, so on -1 it keeps the caller's value.
    corrupted = rc == DB_OK;
    return 0;
}

namespace {
constexpr const char* kReadlessTag = "ArchiveManagerHX::isValidStoreVersionForReadless";

// The line number is passed in so that the log shows where the read failed rather than a place in
// this helper.
void logReaderFailure(MMDebug& debug, const MMS2BaseError& reader, int dbError, const char* what, int id, int line) {
    char text[2048];
    reader.getLastError(text, sizeof(text));
    debug.Debug(kReadlessTag, ":%s:%d: Failed to get %s [%d], due to error [%d:%s]. dbErr[%d]", __FILE__, line, what,
                id, reader.getErrorCode(), text, dbError);
}

// Frees the sub-store list on every path.
struct SubStoreList {
    IdxSIDBSubStore_t* rows = nullptr;
    int count = 0;
    ~SubStoreList() { IDXSIDBSubStoreDB::DeleteList(rows, __FILE__, __LINE__); }
};
}  // namespace

// Goes from the store to its sub-stores and on to the client of the first one. The store is valid
// when that client's release is above 14 or that sub-store's version is at least 2: release 14
// with version 1 fails, release 15 or version 2 passes. Further sub-stores are not looked at.
int ArchiveManagerHX::isValidStoreVersionForReadless(int storeId, bool& valid) {
    valid = false;
    // No store id is not an error: the call succeeds with valid false. A store that has no
    // sub-stores, by contrast, gives -1 further down.
    if (storeId <= 0) return 0;
    MMDebug debug;
    IDXSIDBStoreDB stores(debug);
    IdxSIDBStore_t store;
    if (stores.getInfo(storeId, store, nullptr) != 0) {
        logReaderFailure(debug, stores, stores.getDBError(), "sidbstore info for storeId", storeId, __LINE__);
        return -1;
    }
    IDXSIDBSubStoreDB subStores(debug);
    // Owns the rows until the function returns, which covers their last use in the version test
    // and each early return.
    SubStoreList list;
    // The list is asked for by store id and by the quadrel id taken from the store's own row, so
    // the store has to be read first.
    if (subStores.getListBySIDBStoreId(storeId, store.QuadrelId, list.rows, list.count, nullptr) != 0) {
        logReaderFailure(debug, subStores, subStores.getDBError(), "sidbstore info for storeId", storeId, __LINE__);
        return -1;
    }
    if (list.count == 0) {
        debug.Debug(kReadlessTag, "No substores found for the store[%d] quadrelId[%d]", storeId, store.QuadrelId);
        return -1;
    }
    MMMiscDB clients(debug);
    APP_Client_t client;
    if (clients.getClientInfo(list.rows[0].ClientId, client, nullptr) != 0) {
        char text[2048];
        clients.getLastError(text, sizeof(text));
        debug.Debug(kReadlessTag,
                    ":%s:%d: Failed to get the clientInfo for clientId[%d], due to error[%d:%s]. dbErr[%d]", __FILE__,
                    __LINE__, list.rows[0].ClientId, clients.getErrorCode(), text, clients.getErrorCode());
        return -1;
    }
    valid = client.releaseId > kReadlessReleaseAbove || list.rows[0].Version >= kReadlessSubStoreVersion;
    return 0;
}

// Copies that use the global policy, other than primary copies of their own
// policies and snapshot copies.
int ArchiveManagerHX::hasDependentSecondaryCopies(int globalPolicyId, bool& has, DBtran* tran) {
    // Cleared before the query, so has is false on a failure too. A failure returns the database's
    // own code rather than -1, so callers should test for nonzero.
    has = false;
    ArchCopyToGlobalPolicy links(tran);
    readOutsideTran(links, tran);
    links.setWhere(
        "copyId IN (SELECT ACGP.copyId FROM archCopyToGlobalPolicy ACGP "
        "INNER JOIN archGroupCopy AGC ON AGC.id = ACGP.copyId "
        "INNER JOIN archGroup AG ON AG.id = AGC.archGroupId "
        "WHERE AG.defaultCopy <> AGC.id AND AGC.isSnapCopy = 0 AND ACGP.globalPolicyId = %d)",
        globalPolicyId);
    links.setTop(1);
    int rc = getOneRow(links, false, -1, 0);
    if (rc == DB_OK) has = true;
    if (rc == DB_OK || rc == DB_NO_DATA) return 0;
    log().Debug("ArMgrHX::hasDependentSecondaryCopies",
                "Error retrieving dependent copy in ArMgrHX::hasDependentSecondaryCopies(): [%d, %s]", rc,
                links.getErrorStr(rc));
    return rc;
}

// The return value tells only whether the question could be answered. The answer itself is in
// hasJob, which is set only when the method returns true.
bool ArchiveManagerHX::archiveJobExistanceCheck(std::string& entity, bool& hasJob) {
    try {
        MMIsEntityHasArchiverJob procedure(nullptr);
        procedure.setValues(entity.c_str(), 0);
        // Anything but a row, no data included, counts as a failed look-up.
        if (getOneRow(procedure, false, -1, 0) != DB_OK) return false;
        hasJob = procedure.getDataPtr()->o_hasArchiverJob > 0;
        return true;
    } catch (...) {
        // Exceptions stop here, so to the caller a throwing database call looks the same as a
        // look-up without a row.
        return false;
    }
}
