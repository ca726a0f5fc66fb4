// Checks asked before a policy or copy is changed: cloud data paths of a copy,
// whether the dedup block size may change, whether a data path may move to a
// NAS library, and the policy of a client group.
#include "Db/Proc/ArchGroupGetInfoForClientGroup.h"
#include "Db/Proc/ArchIsChangeDataPathToNASLibraryAllowed.h"
#include "Db/Tbl/MMDataPath.h"
#include "Db/Tbl/archCopySIDBStore.h"
#include "Db/Tbl/archGroup.h"
#include "Db/Tbl/archGroupCopy.h"
#include "catalog/access/CatalogReads.h"
#include "catalog/access/MMMiscDB.h"
#include "catalog/values/PolicyFlags.h"
#include "frame/ArchiveManagerHX.h"
#include "frame/records/Status.h"
#include "platform/db/DBResult.h"
#include "platform/mm/MMDebug.h"

using amhx::kIsolationNoTran;
using amhx::readOutsideTran;
using zk::db::DB_NO_DATA;
using zk::db::DB_OK;

namespace {
// Answers yes-or-no and lookup questions from the catalogue. The return value only says whether
// the question could be answered, while the answer itself goes out through a reference parameter.
// Callers have to test the status first, because what a failure leaves in that parameter differs:
// two checks preset it to false, and the other methods leave the caller's value alone.
constexpr int kCloudMountPathType = 7;
using archmgr::catalog::values::kGlobalDedupPolicyFlag;
constexpr int kDependsOnGlobalDedupPolicy = 0x8000000;
constexpr int kErrorTextBytes = 2048;
}  // namespace

// The inner query follows the copy's data paths through drive pool and master pool to a mount path
// of type 7, and one matching row is enough for true. On an error the answer stays false, which
// then does not mean that the copy has no cloud path.
int ArchiveManagerHX::copyHasCloudDataPath(int copyId, bool& hasCloudDataPath, DBtran* tran) {
    hasCloudDataPath = false;
    MMDataPath paths(tran);
    readOutsideTran(paths, tran);
    paths.setWhere(
        "CopyId = %d AND DataPathId IN (SELECT DTP.DataPathId FROM MMDataPath DTP"
        " INNER JOIN MMDrivePool DP ON DTP.DrivePoolId = DP.DrivePoolId"
        " INNER JOIN MMMasterPool MSP ON MSP.MasterPoolId = DP.MasterPoolId"
        " INNER JOIN MMMountPath MP ON MP.MasterPoolId = MSP.MasterPoolId"
        " WHERE DTP.copyId = %d AND MP.MountPathTypeId = %d)",
        copyId, copyId, kCloudMountPathType);
    int rc = DB_OK;
    int count = paths.getRowsInTable(&rc, true);
    // No data is a valid outcome here: it means that no path matched, so only other statuses end
    // the call.
    if (rc != DB_OK && rc != DB_NO_DATA) {
        log().Error("ArchiveManagerHX::copyHasCloudDataPath",
                    "Error occurred while retreiving cloud DP info for copyId[%d] error[%d]", copyId, rc);
        return rc;
    }
    hasCloudDataPath = count > 0;
    return 0;
}

// Only ever writes false to allowed. The caller has to set it to true beforehand, or a permitted
// change cannot be told from a refused one.
int ArchiveManagerHX::isChangingDedupBlockSizeAllowed(int archGroupId, bool& allowed, DBtran* tran) {
    constexpr const char* kTag = "ArchiveManagerHX::isChangingDedupBlockSizeAllowed";
    MMDebug mmLog;
    MMMiscDB reader(mmLog);
    ArchGroup_t policy;
    // MMMiscDB keeps its own error code and text, so the details for the log come from the reader
    // and not from a database status.
    if (reader.getSPInfo(archGroupId, policy, nullptr) != 0) {
        char text[kErrorTextBytes] = "";
        reader.getLastError(text, sizeof text);
        log().Error(kTag, "Failed to get StoragePolicy Info for archGroupId[%d] due to error[%d, %s]", archGroupId,
                    reader.getErrorCode(), text);
        return -1;
    }
    int rc = DB_OK;
    int count = 0;
    // The policy's flag picks the test. For a global dedup policy the count covers the links, from
    // whichever copy, to stores of its default copy that have a FirstBackupTime other than -1 and
    // a SealedTime of 0.
    if (policy.flags & kGlobalDedupPolicyFlag) {
        ArchCopySIDBStore links(tran);
        readOutsideTran(links, tran);
        links.setWhere(
            "SIDBStoreId IN (SELECT S.SIDBStoreId FROM ArchCopySIDBStore ACS, IdxSIDBStore S WHERE ACS.CopyId = %d"
            " AND S.SIDBStoreId = ACS.SIDBStoreId AND S.FirstBackupTime <> -1 AND S.SealedTime = 0) ",
            policy.defaultCopy);
        count = links.getRowsInTable(&rc, true);
        if (rc != DB_OK) {
            log().Debug(kTag,
                        "Error getting number of dependent copies for SIDBStoreId of GDSP archGroupId[%d] copy [%d] "
                        "error[%d: %s]",
                        archGroupId, policy.defaultCopy, rc, links.getErrorStr(rc));
            return amhx::kStatusFailed;
        }
    } else {
        ArchGroupCopy copies(tran);
        readOutsideTran(copies, tran);
        // Without the flag, the policy's own copies are counted if their dedupeFlags carry this
        // bit. For example, 0x8000001 & 0x8000000 gives 0x8000000, which is above 0, so that copy
        // counts.
        copies.setWhere("archGroupId = %d AND (dedupeFlags & %d) > 0", archGroupId, kDependsOnGlobalDedupPolicy);
        count = copies.getRowsInTable(&rc, true);
        if (rc != DB_OK) {
            log().Debug(kTag, "Error getting number of copies dependent on GDSP for archGroupId [%d] error[%d: %s]",
                        archGroupId, rc, copies.getErrorStr(rc));
            return amhx::kStatusFailed;
        }
    }
    // One match is enough to refuse; with none, allowed keeps what the caller put there.
    if (count > 0) allowed = false;
    return 0;
}

// Starts from a refusal, so a failed read never leaves a stale yes. The procedure has to deliver a
// row: no data is returned as an error here, unlike in copyHasCloudDataPath.
int ArchiveManagerHX::isChangeDataPathToNASLibraryAllowed(int copyId, bool& allowed) {
    allowed = false;
    ArchIsChangeDataPathToNASLibraryAllowed check(nullptr);
    check.setIsolationType(kIsolationNoTran);
    check.setValues(copyId);
    int rc = getOneRow(check, false, -1, 0);
    if (rc != DB_OK) {
        log().Error("ArMgrHX::isChangeDataPathToNASLibraryAllowed",
                    "Error occurred while checking if change data path to NAS library is allowed for copyId[%d] "
                    "error[%d]",
                    copyId, rc);
        return rc;
    }
    allowed = check.getDataPtr()->o_allowChangeDataPathToNASLibrary > 0;
    return 0;
}

// Uses the first row only. No row is a success with id 0, so the caller recognises a missing
// policy by the id and not by the status; on an error archGroupId is left unchanged.
int ArchiveManagerHX::getStoragePolicyForClientGroup(int clientGroupId, int flag, int storagePolicyGroupId,
                                                     int& archGroupId, DBtran* tran) {
    ArchGroupGetInfoForClientGroup info(tran);
    readOutsideTran(info, tran);
    info.setValues(clientGroupId, storagePolicyGroupId, flag);
    int state = 0;
    int rc = getNextRow(info, &state, -1, 0);
    if (rc == DB_OK) {
        archGroupId = info.getDataPtr()->archGroupId;
        // Reading stops after one row, so the cursor is closed by hand, and only after the id has
        // been copied out of the wrapper.
        info.closeCursor();
        return 0;
    }
    if (rc == DB_NO_DATA) {
        archGroupId = 0;
        return 0;
    }
    log().Error("ArMgrHX::getStoragePolicyForClientGroup",
                "Error occurred while fetching the storage policy info for clientGroupId[%d], flag[%d] "
                "storagePolicyGroupId[%d] Error[%d, %s]",
                clientGroupId, flag, storagePolicyGroupId, rc, info.getErrorStr(rc));
    return rc;
}
