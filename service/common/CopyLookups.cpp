// Read-only answers about storage policies and their copies.
#include "Db/Tbl/MMDataPath.h"
#include "Db/Tbl/MMDrivePool.h"
#include "Db/Tbl/archGroup.h"
#include "Db/Tbl/archGroupCopy.h"
#include "catalog/access/CatalogReads.h"
#include "catalog/access/PolicyName.h"
#include "frame/ArchiveManagerHX.h"
#include "platform/clients/AppTypes.h"
#include "platform/db/DBResult.h"

using amhx::idValue;
using amhx::kIsolationNoTran;
using amhx::readOutsideTran;
using zk::db::DB_NO_DATA;
using zk::db::DB_OK;

namespace {
constexpr int kDiskDrivePoolType = 10001;
constexpr int kDefaultDataPathFlag = 1;
constexpr int kNoDRPolicyId = 1;
constexpr int kAnalyticsPolicyType = 4;
constexpr int kInactiveCopiesToo = 1;

// 1 for a row, 0 for none, -1 (logged) for an error: the top-1 predicates.
template <class Table>
int firstRowExists(ArchiveManagerHX& hx, Table& table, const char* errorFormat) {
    table.setTop(1);
    int rc = getOneRow(table, false, -1, 0);
    if (rc == DB_OK) return 1;
    if (rc == DB_NO_DATA) return 0;
    hx.log().Debug("ArMgrHX", errorFormat, table.getErrorStr(rc));
    return -1;
}
}  // namespace

// Compares the policy's defaultCopy with the copy id. A policy that does not exist gives -1, just
// as a database error does, because any result but DB_OK takes the error branch.
int ArchiveManagerHX::isPrimaryCopy(unsigned long archGroupId, unsigned long copyId, DBtran* tran) {
    ArchGroup policy(tran);
    readOutsideTran(policy, tran);
    policy.setWhere("id = %lld", idValue(archGroupId));
    int rc = getOneRow(policy, false, -1, 0);
    if (rc != DB_OK) {
        log().Debug("ArMgrHX::isPrimaryCopy", "Error retrieving Storage Policy record in ArMgrHX::isPrimaryCopy(): %s",
                    policy.getErrorStr(rc));
        return -1;
    }
    return policy.getDataPtr()->defaultCopy == idValue(copyId) ? 1 : 0;
}

// A copy is a source when it is its policy's default copy or when a copy of the same policy names
// it in sourceCopyId. With defaultCopy 5, asking about copy 5 sets both flags without a second
// query; asking about copy 7 clears isPrimary and counts the rows whose sourceCopyId is 7.
int ArchiveManagerHX::isSourceCopy(unsigned long archGroupId, unsigned long copyId, bool& isSource, bool& isPrimary,
                                   DBtran* tran) {
    ArchGroup policy(tran);
    readOutsideTran(policy, tran);
    policy.setWhere("id = %lld", idValue(archGroupId));
    int rc = getOneRow(policy, false, -1, 0);
    if (rc != DB_OK) {
        log().Debug("ArMgrHX::isSourceCopy", "%s", policy.getErrorStr(rc));
        return -1;
    }
    if (policy.getDataPtr()->defaultCopy == idValue(copyId)) {
        isPrimary = true;
        isSource = true;
        return 0;
    }
    isPrimary = false;
    ArchGroupCopy copies(tran);
    readOutsideTran(copies, tran);
    copies.setWhere("archGroupId = %lld AND sourceCopyId = %lld", idValue(archGroupId), idValue(copyId));
    int status = 0;
    int count = copies.getRowsInTable(&status, false);
    // The count is used only once status is known to be good. On this error return isPrimary has
    // already been set, but isSource has not.
    if (status != DB_OK) {
        log().Debug("ArMgrHX::isSourceCopy", "Error retrieving Storage Policy record in ArMgrHX::isSourceCopy(): %s",
                    copies.getErrorStr(status));
        return -1;
    }
    isSource = count > 0;
    return 0;
}

// A copy is magnetic only when every drive pool reached from its streams, by way of their media
// groups, is of the disk type. Pools of type 10001 and 10001 give true; 10001 followed by another
// type gives false at that second pool.
int ArchiveManagerHX::isMagneticCopy(unsigned long copyId, bool& isMagnetic) {
    MMDrivePool pools(nullptr);
    pools.setWhere(
        "DrivePoolId IN (SELECT DISTINCT DrivePoolId FROM MMMediaGroup WHERE MediaGroupId IN "
        "(SELECT mediaGroupId FROM archStream WHERE archGroupCopyId = %lld))",
        idValue(copyId));
    int state = 0;
    int rc;
    while ((rc = getNextRow(pools, &state, -1, 0)) == DB_OK) {
        if (pools.getDataPtr()->DrivePoolType != kDiskDrivePoolType) {
            // The walk is left before its last row here, so the cursor has to be closed by hand.
            pools.closeCursor();
            isMagnetic = false;
            return 0;
        }
    }
    // The end of the rows counts as success only with state above 0. Otherwise the call logs,
    // returns the database's own code rather than -1, and leaves isMagnetic as it was.
    if (rc == DB_NO_DATA && state > 0) {
        isMagnetic = true;
        return 0;
    }
    log().Debug("ArMgrHX::isMagneticCopy", "isMagneticCopy() failed for copy [%ld]: %s", static_cast<long>(copyId),
                pools.getErrorStr(rc));
    return rc;
}

// Inactive snapshot copies count as well, unlike in hasSecondarySnapCopy with flags 0. The result
// is 1, 0 or, on a database error, -1, so it must not be used as a plain boolean.
int ArchiveManagerHX::hasSnapCopy(unsigned long archGroupId, DBtran* tran) {
    ArchGroupCopy copy(tran);
    readOutsideTran(copy, tran);
    copy.setWhere("archGroupId = %lld and isSnapCopy = 1", idValue(archGroupId));
    return firstRowExists(*this, copy, "Error retrieving Copy record in ArMgrHX::hasSnapCopy(): %s");
}

// A snapshot copy is secondary here when its sourceCopyId is above 0. Bit 1 of flags lets inactive
// copies in: flags 0 or 2 looks at active copies only, flags 1 or 3 at both kinds.
int ArchiveManagerHX::hasSecondarySnapCopy(unsigned long archGroupId, int flags, DBtran* tran) {
    ArchGroupCopy copy(tran);
    readOutsideTran(copy, tran);
    if (flags & kInactiveCopiesToo)
        copy.setWhere("archGroupId = %lld and isSnapCopy = 1 and sourceCopyId > 0", idValue(archGroupId));
    else
        copy.setWhere("archGroupId = %lld and isSnapCopy = 1 and sourceCopyId > 0 and isActive > 0",
                      idValue(archGroupId));
    copy.setTop(1);
    int rc = getOneRow(copy, false, -1, 0);
    if (rc == DB_OK) return 1;
    if (rc == DB_NO_DATA) return 0;
    log().Debug("ArMgrHX::hasSecondarySnapCopy",
                "Error retrieving Copy record in ArMgrHX::hasSecondarySnapCopy(): [%d, %s]", rc, copy.getErrorStr(rc));
    return -1;
}

// Collects the policy's active, non-snapshot copies without a row in MMDataPath, leaving out the
// policy's default copy. The list is emptied first; if a read fails midway, -1 comes back with the
// ids found so far still in it.
int ArchiveManagerHX::getCopyWithoutDataPath(unsigned long archGroupId, std::vector<int>& copyIds) {
    copyIds.clear();
    ArchGroupCopy copies(nullptr);
    copies.setIsolationType(kIsolationNoTran);
    copies.setWhere(
        "archGroupId = %lld and isSnapCopy = 0 and isActive = 1 and id not in (select copyId from MMDataPath) "
        "and id not in (select defaultCopy from archgroup where id = %lld)",
        idValue(archGroupId), idValue(archGroupId));
    int state = 0;
    int rc;
    while ((rc = getNextRow(copies, &state, -1, 0)) == DB_OK) copyIds.push_back(copies.getDataPtr()->id);
    if (rc == DB_NO_DATA) return 0;
    log().Debug("ArMgrHX::getCopyWithoutDataPath", "Error retrieving Copy record: %s", copies.getErrorStr(rc));
    return -1;
}

// Joins the policy's copies to their drive pools through MMDataPath and looks for one pool that is
// not of the disk type. A copy without a data path drops out of the join and cannot make the
// answer 1. isMagneticCopy reaches the pools through a copy's streams instead, so the two do not
// rest on the same rows.
int ArchiveManagerHX::hasNonMagneticCopy(int archGroupId, DBtran* tran) {
    ArchGroupCopy copy(tran);
    readOutsideTran(copy, tran);
    copy.setWhere(
        "id IN (SELECT A.id FROM archGroupCopy A, MMDataPath B, MMDrivePool C "
        "WHERE A.archGroupId = %d AND B.CopyId = A.id AND B.DrivePoolId = C.DrivePoolId AND C.DrivePoolType <> %d)",
        archGroupId, kDiskDrivePoolType);
    return firstRowExists(*this, copy, "Error retrieving Copy record in ArMgrHX::hasNonMagneticCopy(): %s");
}

// Reads the copy's default data path, then the drive pool that path names. A return of 0 has three
// forms: both outputs 0 when the copy has no default path, dataPathId alone when the pool row is
// missing, or both filled.
int ArchiveManagerHX::getDefaultDataPathforCopy(int copyId, int& dataPathId, int& drivePoolType) {
    constexpr const char* kTag = "ArMgrHX::getDefaultDataPathforCopy()";
    dataPathId = 0;
    drivePoolType = 0;
    MMDataPath path(nullptr);
    path.setIsolationType(kIsolationNoTran);
    path.setWhere("copyId = %d and flag & %d > 0", copyId, kDefaultDataPathFlag);
    path.setTop(1);
    int rc = getOneRow(path, false, -1, 0);
    if (rc == DB_NO_DATA) return 0;
    if (rc != DB_OK) {
        log().Debug(kTag, "Error retrieving datapath record of copy [%d]: %s", copyId, path.getErrorStr(rc));
        return -1;
    }
    // Set before the pool is read, so it stays filled even when that read fails and the call
    // returns -1.
    dataPathId = path.getDataPtr()->DataPathId;
    MMDrivePool pool(nullptr);
    pool.setIsolationType(kIsolationNoTran);
    pool.setWhere("DrivePoolId = %d", path.getDataPtr()->DrivePoolId);
    rc = getOneRow(pool, false, -1, 0);
    if (rc == DB_NO_DATA) return 0;
    if (rc != DB_OK) {
        log().Debug(kTag, "Error retrieving drive pool record of DrivePoolId [%d]: %s", path.getDataPtr()->DrivePoolId,
                    pool.getErrorStr(rc));
        return -1;
    }
    drivePoolType = pool.getDataPtr()->DrivePoolType;
    return 0;
}

int ArchiveManagerHX::getArchGroupForDR(int& archGroupId, int& policyType, int& defaultCopyId) {
    ArchGroup policy(nullptr);
    policy.setIsolationType(kIsolationNoTran);
    // The policy is found through the applications: it qualifies when a subclient of the disaster
    // recovery type names it in dataArchGrpId.
    policy.setWhere("id IN (SELECT dataArchGrpId FROM APP_Application WHERE appTypeId = %d)", kDisasterRecoveryAppType);
    policy.setTop(1);
    int rc = getOneRow(policy, false, -1, 0);
    if (rc == DB_NO_DATA) {
        archGroupId = kNoDRPolicyId;
        policyType = kDisasterRecoveryAppType;
        return 0;
    }
    if (rc != DB_OK) {
        log().Debug("ArMgrHX", "%s - Error retrieving application record of DR Subclient: %s",
                    "ArMgrHX::getArchGroupForDR()", policy.getErrorStr(rc));
        return -1;
    }
    archGroupId = policy.getDataPtr()->id;
    policyType = policy.getDataPtr()->type;
    defaultCopyId = policy.getDataPtr()->defaultCopy;
    return 0;
}

// Having no policy of this type is not an error: the call returns 0 with archGroupId 0. On -1
// archGroupId keeps the caller's value.
int ArchiveManagerHX::getAnalyticsPolicy(int& archGroupId, DBtran* tran) {
    ArchGroup policy(tran);
    readOutsideTran(policy, tran);
    policy.setWhere("type = %d", kAnalyticsPolicyType);
    policy.setTop(1);
    int rc = getOneRow(policy, false, -1, 0);
    if (rc != DB_OK && rc != DB_NO_DATA) {
        log().Debug("ArMgrHX::getAnalyticsPolicy", "Error in ArMgrHX::hasAnalyticsPolicy(): %s",
                    policy.getErrorStr(rc));
        return -1;
    }
    archGroupId = rc == DB_OK ? policy.getDataPtr()->id : 0;
    return 0;
}

// The name is bound as a value, so a quote in it is matched literally.
int ArchiveManagerHX::getArchGroupIDByName(const char* name, int& archGroupId, DBtran* tran) {
    ArchGroup policy(tran);
    readOutsideTran(policy, tran);
    // A null name is searched for as empty text, so no null pointer reaches the %s.
    policy.setWhere("name = '%s'", name ? name : "");
    policy.setTop(1);
    int rc = getOneRow(policy, false, -1, 0);
    if (rc != DB_OK && rc != DB_NO_DATA) {
        log().Debug("ArMgrHX::getArchGroupIDByName", "Error in ArMgrHX::getArchGroupIDByName(): %s",
                    policy.getErrorStr(rc));
        return -1;
    }
    // An unknown name succeeds with id 0, so callers must test the id as well as the return value.
    archGroupId = rc == DB_OK ? policy.getDataPtr()->id : 0;
    return 0;
}

int ArchiveManagerHX::getArchGroupNameById(std::string& name, int archGroupId, DBtran* tran) {
    return amhx::policyNameById(log(), archGroupId, name, tran);
}
