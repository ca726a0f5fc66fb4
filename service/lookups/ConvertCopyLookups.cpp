// The conversions between a copy's precedence and its id, which the dispatcher
// answers itself, and the policy-with-copies read under the second. Ids are
// printed into the where texts as the 32-bit values that the columns hold.
#include <vector>

#include "Db/Tbl/archGroup.h"
#include "Db/Tbl/archGroupCopy.h"
#include "frame/ArchiveManagerHX.h"
#include "frame/records/Status.h"
#include "platform/db/DBResult.h"
#include "service/common/CommonDb.h"
#include "service/policy/WithoutDescription.h"

using amhx::common::column32;
using amhx::common::readOutsideTran;

namespace {
constexpr const char* kTagCopyId = "ArMgrHX::getAGCFromAGAndCopy()";
constexpr const char* kTagPolicy = "ArMgrHX::getArchGroupAndCopy()";

int status(int64_t code) { return static_cast<int>(code); }
}  // namespace

int ArchiveManagerHX::getAGCFromAGAndCopy(unsigned long archGroupId, unsigned long precedence, unsigned long* copyId,
                                          DBtran* tran) {
    if (precedence != 0) {
        ArchGroupCopy copy(tran);
        readOutsideTran(copy, tran);
        copy.setWhere("archGroupId = %d and copy = %d", column32(archGroupId), column32(precedence));
        int rc = getOneRow(copy, false, -1, 0);
        if (rc == zk::db::DB_OK) {
            *copyId = static_cast<unsigned long>(static_cast<long>(copy.getDataPtr()->id));
            return status(amhx::kStatusSuccess);
        }
        if (rc != zk::db::DB_NO_DATA) {
            log().Debug(kTagCopyId,
                        "Error retrieving row for AG [%ld] copy precedence [%ld] in ArMgrHX::getAGCFromAGAndCopy(): %s",
                        static_cast<long>(archGroupId), static_cast<long>(precedence), copy.getErrorStr(rc));
            return status(amhx::kStatusDatabaseError);
        }
    }
    ArchGroup policy(tran);
    readOutsideTran(policy, tran);
    policy.setWhere("id = %d", column32(archGroupId));
    int rc = getOneRow(policy, false, -1, 0);
    if (rc == zk::db::DB_OK) {
        *copyId = static_cast<unsigned long>(static_cast<long>(policy.getDataPtr()->defaultCopy));
        return status(amhx::kStatusSuccess);
    }
    if (rc == zk::db::DB_NO_DATA) {
        log().Debug(kTagCopyId, "No Archive Group for AG [%ld] was found!", static_cast<long>(archGroupId));
        return status(amhx::kStatusBadCopy);
    }
    log().Debug(kTagCopyId, "Error retrieving row for AG [%ld] in ArMgrHX::getAGCFromAGAndCopy(): %s",
                static_cast<long>(archGroupId), policy.getErrorStr(rc));
    return status(amhx::kStatusDatabaseError);
}

int ArchiveManagerHX::getArchGroupAndCopyInfo(int archGroupId, int copyId, ArchGroup_t& policyOut,
                                              std::vector<ArchGroupCopy_t>& copies, DBtran* tran) {
    if (archGroupId <= 1 && copyId <= 0) {
        log().Debug(kTagPolicy, "ArMgrHX::getArchGroupAndCopy(): Invalid Archive Group [%d] Copy [%d]", archGroupId,
                    copyId);
        return status(amhx::kStatusBadCopy);
    }
    ArchGroupCopy copy(tran);
    readOutsideTran(copy, tran);
    if (copyId <= 0) {
        copy.setWhere("archGroupId = %d", archGroupId);
        int state = 0;
        int rc;
        while ((rc = getNextRow(copy, &state, -1, 0)) == zk::db::DB_OK) copies.push_back(*copy.getDataPtr());
        if (rc != zk::db::DB_NO_DATA) {
            log().Debug(kTagPolicy, "ArMgrHX::getArchGroupAndCopy(): archGroupId [%d] -- %s", archGroupId,
                        copy.getErrorStr(rc));
            return status(amhx::kStatusDatabaseError);
        }
    } else {
        copy.setWhere("id = %d", copyId);
        int rc = getOneRow(copy, false, -1, 0);
        if (rc == zk::db::DB_NO_DATA) {
            log().Debug(kTagPolicy, "No Archive Group Copy for AGC ID [%d] was found", copyId);
            return status(amhx::kStatusBadCopy);
        }
        if (rc != zk::db::DB_OK) {
            log().Debug(kTagPolicy, "Error retrieving row for AGC [%d] in ArMgrHX::getArchGroupAndCopy(): %s", copyId,
                        copy.getErrorStr(rc));
            return status(amhx::kStatusDatabaseError);
        }
        copies.push_back(*copy.getDataPtr());
    }
    ArchGroup policy(tran);
    readOutsideTran(policy, tran);
    policy.setWhere("id = %d", archGroupId);
    int rc = getOneRow(policy, false, -1, 0);
    if (rc == zk::db::DB_NO_DATA) {
        log().Debug(kTagPolicy, "No Archive Group for archGroupId [%d] was found", archGroupId);
        return status(amhx::kStatusBadStoragePolicy);
    }
    if (rc != zk::db::DB_OK) {
        log().Debug(kTagPolicy, "Error retrieving row for AG [%d] in ArMgrHX::getArchGroupAndCopy(): %s", archGroupId,
                    policy.getErrorStr(rc));
        return status(amhx::kStatusDatabaseError);
    }
    amhx::policy::copyPolicyForCaller(policyOut, *policy.getDataPtr());
    return status(amhx::kStatusSuccess);
}

// Without a copy id the precedence is that of the policy's first copy; a
// policy without copies has none to give: 9, and the precedence is left as it was.
int ArchiveManagerHX::getAGCPrecFromAGCId(unsigned long archGroupId, unsigned long copyId, unsigned long* precedence,
                                          DBtran* tran) {
    ArchGroup_t policy;
    std::vector<ArchGroupCopy_t> copies;
    int rc = getArchGroupAndCopyInfo(column32(archGroupId), column32(copyId), policy, copies, tran);
    if (rc != amhx::kStatusSuccess) return rc;
    if (copies.empty()) {
        log().Debug(kTagPolicy, "No Archive Group Copy for archGroupId [%d] was found", column32(archGroupId));
        return status(amhx::kStatusBadCopy);
    }
    *precedence = static_cast<unsigned long>(static_cast<long>(copies.front().copy));
    return rc;
}
