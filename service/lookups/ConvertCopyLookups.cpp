// The conversions between a copy's precedence and its id, which the dispatcher
// answers itself, and the policy-with-copies read under the second. Ids are
// printed into the where texts as the 32-bit values that the columns hold.
#include <cstdlib>
#include <vector>

#include "Db/Tbl/archGroup.h"
#include "Db/Tbl/archGroupCopy.h"
#include "frame/ArchiveManagerHX.h"
#include "frame/records/Status.h"
#include "platform/db/DBResult.h"

namespace {

constexpr int kReadUncommitted = 4;
constexpr const char* kTagCopyId = "ArMgrHX::getAGCFromAGAndCopy()";
constexpr const char* kTagPolicy = "ArMgrHX::getArchGroupAndCopy()";

// A read outside a caller's transaction does not wait for writers.
void isolateWithoutTransaction(DBtable& table, DBtran* tran) {
    if (!tran) table.setIsolationType(kReadUncommitted);
}

int status(int64_t code) { return static_cast<int>(code); }

}  // namespace

int ArchiveManagerHX::getAGCFromAGAndCopy(unsigned long archGroupId, unsigned long precedence, unsigned long* copyId,
                                          DBtran* tran) {
    if (precedence != 0) {
        ArchGroupCopy copy(tran);
        isolateWithoutTransaction(copy, tran);
        copy.setWhere("archGroupId = %d and copy = %d", static_cast<int>(archGroupId), static_cast<int>(precedence));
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
    isolateWithoutTransaction(policy, tran);
    policy.setWhere("id = %d", static_cast<int>(archGroupId));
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
    isolateWithoutTransaction(copy, tran);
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
    isolateWithoutTransaction(policy, tran);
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
    // The caller's record owns no text: the description is not handed out.
    policyOut = *policy.getDataPtr();
    std::free(policyOut.description);
    policyOut.description = nullptr;
    return status(amhx::kStatusSuccess);
}

// A policy without copies (copy id below 1) answers status 0 and leaves the
// precedence as it was: there is no first copy to take it from.
int ArchiveManagerHX::getAGCPrecFromAGCId(unsigned long archGroupId, unsigned long copyId, unsigned long* precedence,
                                          DBtran* tran) {
    ArchGroup_t policy;
    std::vector<ArchGroupCopy_t> copies;
    int rc = getArchGroupAndCopyInfo(static_cast<int>(archGroupId), static_cast<int>(copyId), policy, copies, tran);
    if (rc == amhx::kStatusSuccess && !copies.empty())
        *precedence = static_cast<unsigned long>(static_cast<long>(copies.front().copy));
    return rc;
}
