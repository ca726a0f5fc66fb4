// The conversions between a copy's precedence and its id, which the dispatcher
// answers itself, and the policy-with-copies read under the second. Ids from
// peers go into the where texts whole, so that one too wide for its column
// matches no row.
#include <vector>

#include "Db/Tbl/archGroup.h"
#include "Db/Tbl/archGroupCopy.h"
#include "catalog/access/CatalogReads.h"
#include "catalog/access/WithoutDescription.h"
#include "frame/ArchiveManagerHX.h"
#include "frame/records/Status.h"
#include "platform/db/DBResult.h"

using amhx::column32;
using amhx::idValue;
using amhx::readOutsideTran;

namespace {
constexpr const char* kTagCopyId = "ArMgrHX::getAGCFromAGAndCopy()";
constexpr const char* kTagPolicy = "ArMgrHX::getArchGroupAndCopy()";

}  // namespace

// Tries the copy with the given precedence first and falls back to the policy's default copy. For
// group 12 and precedence 3, a matching row gives that copy's id; without one, the result is the
// defaultCopy of policy 12 and still a success. The caller cannot tell from the status which of
// the two it got. copyId is written only on success.
int ArchiveManagerHX::getAGCFromAGAndCopy(unsigned long archGroupId, unsigned long precedence, unsigned long* copyId,
                                          DBtran* tran) {
    // Precedence 0 names no particular copy, so it goes straight to the default copy.
    if (precedence != 0) {
        ArchGroupCopy copy(tran);
        readOutsideTran(copy, tran);
        copy.setWhere("archGroupId = %lld and copy = %lld", idValue(archGroupId), idValue(precedence));
        int rc = getOneRow(copy, false, -1, 0);
        if (rc == zk::db::DB_OK) {
            *copyId = static_cast<unsigned long>(static_cast<long>(copy.getDataPtr()->id));
            return amhx::kStatusSuccess;
        }
        // Only a missing row may fall through to the default copy. A database error stops here, or
        // a failed read would pass for a copy that does not exist.
        if (rc != zk::db::DB_NO_DATA) {
            log().Debug(kTagCopyId,
                        "Error retrieving row for AG [%ld] copy precedence [%ld] in ArMgrHX::getAGCFromAGAndCopy(): %s",
                        static_cast<long>(archGroupId), static_cast<long>(precedence), copy.getErrorStr(rc));
            return amhx::kStatusFailed;
        }
    }
    ArchGroup policy(tran);
    readOutsideTran(policy, tran);
    policy.setWhere("id = %lld", idValue(archGroupId));
    int rc = getOneRow(policy, false, -1, 0);
    if (rc == zk::db::DB_OK) {
        *copyId = static_cast<unsigned long>(static_cast<long>(policy.getDataPtr()->defaultCopy));
        return amhx::kStatusSuccess;
    }
    // No policy row means that there is no default copy either, which is reported as a bad copy
    // and not as a bad storage policy.
    if (rc == zk::db::DB_NO_DATA) {
        log().Debug(kTagCopyId, "No Archive Group for AG [%ld] was found!", static_cast<long>(archGroupId));
        return amhx::kStatusBadCopy;
    }
    log().Debug(kTagCopyId, "Error retrieving row for AG [%ld] in ArMgrHX::getAGCFromAGAndCopy(): %s",
                static_cast<long>(archGroupId), policy.getErrorStr(rc));
    return amhx::kStatusFailed;
}

// Reads the copies first and the policy second, and fills policyOut only when both reads succeed.
// Rows are appended to copies, which is not cleared here and may already hold some when a later
// step fails, so use the outputs only after kStatusSuccess.
int ArchiveManagerHX::getArchGroupAndCopyInfo(int archGroupId, int copyId, ArchGroup_t& policyOut,
                                              std::vector<ArchGroupCopy_t>& copies, DBtran* tran) {
    // Refused only when neither id is usable. Group 12 with copy 0 passes and lists the group's
    // copies; group 1 with copy 5 passes on the strength of the copy id.
    if (archGroupId <= 1 && copyId <= 0) {
        log().Debug(kTagPolicy, "ArMgrHX::getArchGroupAndCopy(): Invalid Archive Group [%d] Copy [%d]", archGroupId,
                    copyId);
        return amhx::kStatusBadCopy;
    }
    ArchGroupCopy copy(tran);
    readOutsideTran(copy, tran);
    // Without a copy id, all copies of the group are collected. A group with none is no error at
    // this point: copies stays as it was and the policy is still read.
    if (copyId <= 0) {
        copy.setWhere("archGroupId = %d", archGroupId);
        int state = 0;
        int rc;
        while ((rc = getNextRow(copy, &state, -1, 0)) == zk::db::DB_OK) copies.push_back(*copy.getDataPtr());
        // The loop ends on any result but DB_OK, so the normal end of the rows has to be told
        // apart from an error.
        if (rc != zk::db::DB_NO_DATA) {
            log().Debug(kTagPolicy, "ArMgrHX::getArchGroupAndCopy(): archGroupId [%d] -- %s", archGroupId,
                        copy.getErrorStr(rc));
            return amhx::kStatusFailed;
        }
    } else {
        // The row is chosen by the copy id alone; archGroupId comes into play at the policy read
        // below.
        copy.setWhere("id = %d", copyId);
        int rc = getOneRow(copy, false, -1, 0);
        if (rc == zk::db::DB_NO_DATA) {
            log().Debug(kTagPolicy, "No Archive Group Copy for AGC ID [%d] was found", copyId);
            return amhx::kStatusBadCopy;
        }
        if (rc != zk::db::DB_OK) {
            log().Debug(kTagPolicy, "Error retrieving row for AGC [%d] in ArMgrHX::getArchGroupAndCopy(): %s", copyId,
                        copy.getErrorStr(rc));
            return amhx::kStatusFailed;
        }
        copies.push_back(*copy.getDataPtr());
    }
    ArchGroup policy(tran);
    readOutsideTran(policy, tran);
    policy.setWhere("id = %d", archGroupId);
    int rc = getOneRow(policy, false, -1, 0);
    // Reached with the copies already read. A missing policy has a status of its own here, unlike
    // a missing copy.
    if (rc == zk::db::DB_NO_DATA) {
        log().Debug(kTagPolicy, "No Archive Group for archGroupId [%d] was found", archGroupId);
        return amhx::kStatusBadStoragePolicy;
    }
    if (rc != zk::db::DB_OK) {
        log().Debug(kTagPolicy, "Error retrieving row for AG [%d] in ArMgrHX::getArchGroupAndCopy(): %s", archGroupId,
                    policy.getErrorStr(rc));
        return amhx::kStatusFailed;
    }
    amhx::copyPolicyForCaller(policyOut, *policy.getDataPtr());
    return amhx::kStatusSuccess;
}

// Without a copy id the precedence is that of the policy's first copy; a
// policy without copies has none to give: 9, and the precedence is left as it was.
int ArchiveManagerHX::getAGCPrecFromAGCId(unsigned long archGroupId, unsigned long copyId, unsigned long* precedence,
                                          DBtran* tran) {
    // Ids too wide for their columns name no copy and no policy.
    const auto copyId32 = column32(copyId);
    const auto archGroupId32 = column32(archGroupId);
    // The copy is checked before the policy, so when both ids are too wide the answer is
    // kStatusBadCopy. The log prints the full unsigned value, since no 32-bit form exists.
    if (!copyId32) {
        log().Debug(kTagPolicy, "No Archive Group Copy for AGC ID [%lu] was found", copyId);
        return amhx::kStatusBadCopy;
    }
    if (!archGroupId32) {
        log().Debug(kTagPolicy, "No Archive Group for archGroupId [%lu] was found", archGroupId);
        return amhx::kStatusBadStoragePolicy;
    }
    ArchGroup_t policy;
    std::vector<ArchGroupCopy_t> copies;
    // A positive copy id brings back exactly one row, so front() below is that copy. With 0 or
    // less the vector holds the group's copies in the order fetched, and front() is the first of
    // them.
    int rc = getArchGroupAndCopyInfo(*archGroupId32, *copyId32, policy, copies, tran);
    if (rc != amhx::kStatusSuccess) return rc;
    // Can happen only without a copy id, as a copy id that matches no row has already failed in
    // the call above. The check must come before front(), which is undefined on an empty vector.
    if (copies.empty()) {
        log().Debug(kTagPolicy, "No Archive Group Copy for archGroupId [%d] was found", *archGroupId32);
        return amhx::kStatusBadCopy;
    }
    *precedence = static_cast<unsigned long>(static_cast<long>(copies.front().copy));
    return rc;
}
