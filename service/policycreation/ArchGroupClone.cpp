// A storage policy copied with its copies under a new name; every copy of the
// clone that keeps a key pair gets a new pair of its own, so that no two
// copies share a private key. The name check, the copy and the key pairs run
// in one transaction: the caller's, or one of the clone's own.
#include <vector>

#include "Db/Proc/archGroupClone.h"
#include "Db/Tbl/ArchCopyEncProperties.h"
#include "Db/Tbl/archGroup.h"
#include "catalog/access/CallerOrOwnTran.h"
#include "frame/ArchiveManagerHX.h"
#include "frame/records/Status.h"
#include "platform/db/DBResult.h"
#include "service/policycreation/PolicyRowRecords.h"

using amhx::kStatusFailed;

namespace {

using zk::db::DB_NO_DATA;
using zk::db::DB_OK;

// Whether a policy bears the name; a failed read lets the clone go ahead.
bool nameTaken(const std::string& name, DBtran* tran) {
    ArchGroup policies(tran);
    policies.setWhere("name = '%s'", name.c_str());
    return getOneRow(policies, false, -1, 0) == DB_OK;
}

// Runs the clone procedure: 0 with the clone's id, else 2 (logged).
int clonePolicy(ArchiveManagerHX& hx, const CloneArchGroupArgs_t& args, DBtran* tran, int& cloneId) {
    ArchGroupClone proc(tran);
    proc.setValues(args.archGroupId, args.name.c_str());
    int status = getOneRow(proc, false, -1, 0);
    if (status == DB_OK) status = proc.getDataPtr()->retVal;
    if (status != DB_OK) {
        hx.log().debug("ArMgrHX::cloneArchGroup failed to clone archGroup [%d]: %s", args.archGroupId,
                       proc.getErrorStr(status));
        return kStatusFailed;
    }
    cloneId = proc.getDataPtr()->newArchGroupId;
    return 0;
}

// The copies of the clone that keep a key pair: 0, or 2 (logged). They are
// listed before any pair is made, so that no write meets the open listing.
int copiesWithKeys(ArchiveManagerHX& hx, const CloneArchGroupArgs_t& args, DBtran* tran, int cloneId,
                   std::vector<int>& copyIds) {
    ArchCopyEncProperties keys(tran);
    keys.setWhere("CopyId IN (SELECT id FROM archGroupCopy WHERE archGroupId = %d)", cloneId);
    int state = 0;
    int rc;
    while ((rc = getNextRow(keys, &state, -1, 0)) == DB_OK) copyIds.push_back(keys.getDataPtr()->CopyId);
    if (rc == DB_NO_DATA) return 0;
    hx.log().debug("ArMgrHX::cloneArchGroup failed to get encryption properties for cloned copies from stroage "
                   "policy [%d]: %s",
                   args.archGroupId, keys.getErrorStr(rc));
    return kStatusFailed;
}

// A new key pair for every copy of the clone that keeps one: 0, or the
// failing status (logged).
int newKeyPairs(ArchiveManagerHX& hx, const CloneArchGroupArgs_t& args, DBtran* tran, int cloneId) {
    std::vector<int> copyIds;
    if (int rc = copiesWithKeys(hx, args, tran, cloneId, copyIds); rc != 0) return rc;
    for (int copyId : copyIds) {
        if (unsigned status = hx.setRsaPairForCopy(copyId, "", tran); status != 0) {
            hx.log().debug("ArMgrHX::cloneArchGroup failed to generate RSA key pair for cloned copy [%d] from stroage "
                           "policy [%d]. ErrorCode [%d].",
                           copyId, args.archGroupId, static_cast<int>(status));
            return static_cast<int>(status);
        }
    }
    return 0;
}

}  // namespace

int ArchiveManagerHX::cloneArchGroup(CloneArchGroupArgs_t* args, CloneArchGroupRet_t* ret) {
    amhx::CallerOrOwnTran tran(args->tran);
    if (int rc = tran.start(); rc != DB_OK) {
        log().debug("Error starting transaction in ArMgrHX::cloneArchGroup() - %s", tran.errorText(rc));
        return kStatusFailed;
    }
    if (nameTaken(args->name, tran.get())) {
        tran.rollback();
        log().debug("Duplicate archive group name [%s] detected.", args->name.c_str());
        return amhx::kStatusNameTaken;
    }
    int cloneId = 0;
    int status = clonePolicy(*this, *args, tran.get(), cloneId);
    if (status == 0) {
        if (ret) ret->newArchGroupId = cloneId;
        status = newKeyPairs(*this, *args, tran.get(), cloneId);
    }
    if (status != 0) {
        tran.rollback();
        return status;
    }
    if (int rc = tran.commit(); rc != DB_OK) {
        log().debug("Error committing transaction in ArMgrHX::cloneArchGroup() - [%d, %s]", rc, tran.errorText(rc));
        return rc;
    }
    return 0;
}
