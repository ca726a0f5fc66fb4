// Whole catalogue rows of one policy, copy, archive file or archive-file copy
// by key, and the names and default drive pool of a copy.
#include "Db/Tbl/MMDataPath.h"
#include "Db/Tbl/archGroup.h"
#include "Db/Tbl/archGroupCopy.h"
#include "catalog/access/CatalogReads.h"
#include "catalog/access/WholeRows.h"
#include "frame/ArchiveManagerHX.h"
#include "frame/records/PolicyKeys.h"
#include "frame/records/Status.h"
#include "keys/wraps/EncryptionKeyRecords.h"
#include "platform/db/DBResult.h"
#include "service/policy/PolicyLookupRecords.h"

using amhx::idValue;
using amhx::readOutsideTran;
using zk::db::DB_NO_DATA;
using zk::db::DB_OK;

namespace {
// Looks up catalogue rows by key. The getProperties overloads are chosen by key type, hand the ids
// of the key to the shared row readers and return their status. getArchGroupCopyInfo instead walks
// three tables: the copy, then the policy named in the copy's row, then the copy's default data
// path. Each later query takes its id from the copy row, so the copy has to be read first.
constexpr int kDefaultDataPathFlag = 1;
}  // namespace

int ArchiveManagerHX::getProperties(ArchGroupKey_t& key, ArchGroup_t& policy, DBtran* tran) {
    return amhx::readPolicyRow(log(), key.archGroupId, policy, tran);
}

int ArchiveManagerHX::getProperties(ArchGroupCopyKey_t& key, ArchGroupCopy_t& policyCopy, DBtran* tran) {
    return amhx::readCopyRow(log(), key.archGroupCopyId, policyCopy, tran);
}

// An archive file is identified by the pair of archFileId and quadrelId, so both have to be set in
// the key.
int ArchiveManagerHX::getProperties(ArchFileKey_t& key, ArchFile_t& archFile, DBtran* tran) {
    return amhx::readArchFileRow(log(), key.archFileId, key.quadrelId, archFile, tran);
}

int ArchiveManagerHX::getProperties(ArchFileCopyKey_t& key, ArchFileCopy_t& archFileCopy, DBtran* tran) {
    return amhx::readArchFileCopyRow(log(), key.archFileId, key.archCopyId, key.quadrelId, archFileCopy, tran);
}

// Fills ret step by step: when the policy read fails, copyName and archGroupId are already set.
// Failures come back as the database's own code, not as kStatusFailed.
int ArchiveManagerHX::getArchGroupCopyInfo(GetAGCInfoArgs_t* args, GetAGCInfoRet_t* ret) {
    constexpr const char* kTag = "ArMgrHX::getArchGroupCopyInfo";
    ArchGroupCopy copy(args->tran);
    ArchGroup policy(args->tran);
    MMDataPath path(args->tran);
    readOutsideTran(copy, args->tran);
    readOutsideTran(policy, args->tran);
    readOutsideTran(path, args->tran);

    copy.setWhere("id = %lld", idValue(args->archGroupCopyId));
    int rc = getOneRow(copy, false, -1, 0);
    // An unknown copy id also ends here, with DB_NO_DATA returned and ret untouched.
    if (rc != DB_OK) {
        log().Debug(kTag, "Error fetching row for copy [%lu]: [%s]", static_cast<unsigned long>(args->archGroupCopyId),
                    copy.getErrorStr(rc));
        return rc;
    }
    ret->copyName = copy.getDataPtr()->name;
    ret->archGroupId = copy.getDataPtr()->archGroupId;

    policy.setWhere("id = %d", copy.getDataPtr()->archGroupId);
    rc = getOneRow(policy, false, -1, 0);
    if (rc != DB_OK) {
        log().Debug(kTag, "Error fetching row for SP [%d]: [%s]", copy.getDataPtr()->archGroupId,
                    policy.getErrorStr(rc));
        return rc;
    }
    ret->archGroupName = policy.getDataPtr()->name;

    // Tests one bit, so a Flag of 3 matches (3 & 1 = 1) and a Flag of 2 does not (2 & 1 = 0).
    path.setWhere("CopyId = %d AND (Flag & %d) > 0", copy.getDataPtr()->id, kDefaultDataPathFlag);
    path.setTop(1);
    rc = getOneRow(path, false, -1, 0);
    if (rc == DB_OK) {
        ret->drivePoolId = path.getDataPtr()->DrivePoolId;
        return 0;
    }
    // A copy without a default data path is a valid result: the names are kept, the drive pool id
    // is 0 and the call succeeds.
    if (rc == DB_NO_DATA) {
        log().Debug(kTag, "No data returned. May be there are no Data Paths Configured for this Copy. [%lu]: [%s]",
                    static_cast<unsigned long>(args->archGroupCopyId), path.getErrorStr(rc));
        ret->drivePoolId = 0;
        return 0;
    }
    log().Debug(kTag, "Error fetching default drivepool for copy [%lu]: [%s]",
                static_cast<unsigned long>(args->archGroupCopyId), path.getErrorStr(rc));
    return rc;
}
