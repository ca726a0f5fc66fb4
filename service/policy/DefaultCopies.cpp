// Which copy of a policy serves which purpose: the default snapshot and
// non-snapshot copies, the block-level replication copy, the global policy of
// a copy and the source copy of a copy.
#include <map>

#include "Db/Proc/archSourceCopyList.h"
#include "Db/Tbl/archGroup.h"
#include "Db/Tbl/archGroupCopy.h"
#include "catalog/access/CatalogReads.h"
#include "catalog/values/SnapCopyAnswers.h"
#include "frame/ArchiveManagerHX.h"
#include "frame/records/Status.h"
#include "platform/db/DBResult.h"

using amhx::kIsolationNoTran;
using zk::db::DB_NO_DATA;
using zk::db::DB_OK;

namespace {
using archmgr::catalog::values::kNoSnapCopy;
// Finds the copy or policy that fills a given role, from the policy row or the tables tied to it.
// The methods differ in how they report an unfilled role, so callers cannot treat them alike: the
// two default copy lookups return a status of their own, the replication lookup returns 0 with id
// -1, the global policy lookup returns no data, and the source lookup returns 0 with an empty
// record.
constexpr int kNoDefaultCopy = 114;
constexpr int kBlockLevelReplicationCopyType = 9;

// The policy row, at most one, outside any transaction: 0 or the database status.
int readPolicy(ArchGroup& policy, int archGroupId) {
    policy.setIsolationType(kIsolationNoTran);
    policy.setWhere("id = %d", archGroupId);
    policy.setTop(1);
    return getOneRow(policy, false, -1, 0);
}
}  // namespace

// getArchGroup passes this status straight on for snap operations, so a non-zero value here also
// fails that call.
int ArchiveManagerHX::getDefaultSnapCopy(int archGroupId, int& copyId) {
    ArchGroup policy(nullptr);
    int rc = readPolicy(policy, archGroupId);
    if (rc != DB_OK) {
        log().Debug("ArMgrHX::getDefaultSnapCopy", "getDefaultSnapCopy: %s", policy.getErrorStr(rc));
        return rc;
    }
    copyId = policy.getDataPtr()->defaultSnapCopy;
    // The caller's copyId has already been overwritten, so kNoSnapCopy arrives together with the
    // value below 1.
    return copyId < 1 ? kNoSnapCopy : 0;
}

int ArchiveManagerHX::getDefaultNonSnapCopy(int archGroupId, int& copyId) {
    ArchGroup policy(nullptr);
    int rc = readPolicy(policy, archGroupId);
    if (rc != DB_OK) {
        log().Debug("ArMgrHX::getDefaultNonSnapCopy", "getDefaultCopy: %s", policy.getErrorStr(rc));
        return rc;
    }
    copyId = policy.getDataPtr()->defaultCopy;
    return copyId < 1 ? kNoDefaultCopy : 0;
}

int ArchiveManagerHX::getBlockLevelReplicationCopyForPolicy(int archGroupId, int& copyId) {
    // Set before the read, so -1 with status 0 means that the policy has no such copy.
    copyId = -1;
    ArchGroupCopy copy(nullptr);
    copy.setWhere("archGroupId = %d and type = %d", archGroupId, kBlockLevelReplicationCopyType);
    // No order is given, so with several copies of this type, which one is returned is left to the
    // database.
    copy.setTop(1);
    int rc = getOneRow(copy, false, -1, 0);
    if (rc == DB_OK) copyId = copy.getDataPtr()->id;
    if (rc == DB_OK || rc == DB_NO_DATA) return 0;
    log().Error("ArMgrHX::getBlockLevelReplicationCopyForPolicy",
                "Error retrieving Block Level Replication CopyID for AG[%d] dbErr [%d, %s]", archGroupId, rc,
                copy.getErrorStr(rc));
    return amhx::kStatusFailed;
}

int ArchiveManagerHX::getGlobalPolicy(int copyId, int& globalPolicyId, std::string& globalPolicyName) {
    ArchGroup policy(nullptr);
    policy.setIsolationType(kIsolationNoTran);
    // The LIMIT keeps the subquery to one value, as the equals sign requires. A copy without a
    // mapping matches no policy; that is returned as no data, unlogged, with both outputs
    // untouched.
    policy.setWhere("id = (SELECT globalPolicyId FROM archCopyToGlobalPolicy WHERE CopyId = %d LIMIT 1)", copyId);
    policy.setTop(1);
    int rc = getOneRow(policy, false, -1, 0);
    if (rc != DB_OK) {
        if (rc != DB_NO_DATA) log().Debug("ArMgrHX::getGlobalPolicy", "getGlobalPolicy: %s", policy.getErrorStr(rc));
        return rc;
    }
    globalPolicyId = policy.getDataPtr()->id;
    globalPolicyName = policy.getDataPtr()->name;
    return 0;
}

// Collects all rows by copy id before choosing, because the source's row may come before or after
// the row that names it. If the row of copy 12 names source 10, the result is the row of copy 10.
int ArchiveManagerHX::getSourceCopyInfo(int copyId, ArchSourceCopyList_t& source) {
    ArchSourceCopyList chain(nullptr);
    chain.setValues(copyId);
    std::map<int, ArchSourceCopyList_t> rows;
    int sourceCopyId = 0;
    int state = 0;
    int rc;
    while ((rc = getNextRow(chain, &state, -1, 0)) == DB_OK) {
        const ArchSourceCopyList_t& row = *chain.getDataPtr();
        rows[row.o_copyId] = row;
        if (row.o_copyId == copyId) sourceCopyId = row.o_sourceCopyId;
    }
    if (rc != DB_NO_DATA) return rc;
    // The source id stays 0 if the copy's own row never appeared. When no row has the wanted id
    // the caller gets a default record with status 0, so the record itself has to be checked.
    auto found = rows.find(sourceCopyId);
    source = found != rows.end() ? found->second : ArchSourceCopyList_t();
    return 0;
}
