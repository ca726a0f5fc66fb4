// The storage policy of an application with its copies, the names and drive
// pool of a copy, and the default copy of a policy, as peers ask for them.
#include <cstring>
#include <string>
#include <vector>

#include "Db/Tbl/archGroup.h"
#include "Db/Tbl/archGroupCopy.h"
#include "catalog/access/CatalogReads.h"
#include "frame/ArchiveManagerHX.h"
#include "frame/records/InProcessArgs.h"
#include "frame/records/Status.h"
#include "platform/base/LocalDeployment.h"
#include "platform/db/DBResult.h"
#include "service/archfiles/AfileLookupMsgs.h"
#include "service/policy/PolicyLookupRecords.h"

using amhx::idValue;
using amhx::readOutsideTran;
using zk::db::DB_NO_DATA;
using zk::db::DB_OK;

namespace {
constexpr const char* kArchGroupTag = "AMHX::getArchGroup";
// The size counts the ending zero. The failure text below takes 18 bytes with its zero and is
// copied in without a length check, so any longer text must still fit here.
constexpr size_t kPolicyTextSize = 257;
constexpr const char* kPolicyFailureText = "Internal DB error";
// getArchGroup answers this policy id with kStatusBadStoragePolicy, although the row was read
// successfully.
constexpr int kDefaultPolicy = 1;

// The ids of the policy's copies other than its default copy, in copy order:
// DB_OK, or the failed fetch's result (logged).
int readOtherCopies(ArchiveManagerHX& hx, const ArchGroup_t& policy, std::vector<uint64_t>& ids) {
    ArchGroupCopy copies(nullptr);
    copies.setIsolationType(amhx::kIsolationNoTran);
    copies.setWhere("archGroupId = %d and id != %d", policy.id, policy.defaultCopy);
    copies.setOrderBy("copy ASC");
    int state = 0;
    int rc;
    // The loop stops at the first result other than DB_OK. Running out of rows is the normal end
    // and becomes DB_OK below; with any other result ids may hold part of the list, so the caller
    // must not use it.
    while ((rc = getNextRow(copies, &state, 20, 3)) == DB_OK)
        ids.push_back(static_cast<uint64_t>(static_cast<int64_t>(copies.getDataPtr()->id)));
    if (rc == DB_NO_DATA) return DB_OK;
    hx.log().debug("Error opening cursor in AMHX::getArchGroup(): %s", copies.getErrorStr(rc));
    return rc;
}
}  // namespace

// The peer form: it reads the policy through the overload that fills an ArchGroup_t, then sends
// one reply on every path. The reply only points to policyText and copyIds, so both are declared
// at function scope to outlive the send.
int ArchiveManagerHX::getArchGroup(GetArchGroupArgsHX_t* args, GetArchGroupRetHX_t*) {
    ZKA_GetArchGroupResp_t reply;
    char policyText[kPolicyTextSize] = "";
    reply.policyText = policyText;
    ArchGroup_t policy;
    std::vector<uint64_t> copyIds;
    if (getArchGroup(args, &policy) != 0) {
        log().Debug(kArchGroupTag, "Failed to retrieve archive group for appId [%lu].",
                    static_cast<unsigned long>(args->appId));
        reply.status = amhx::kStatusFailed;
    } else if (policy.id == kDefaultPolicy) {
        reply.status = amhx::kStatusBadStoragePolicy;
    } else if (std::vector<uint64_t> others; args->withCopies && readOtherCopies(*this, policy, others) != DB_OK) {
        // A list that cannot be read is a failure, never a policy without copies.
        reply.status = amhx::kStatusFailed;
    } else {
        // The default copy is put first because readOtherCopies leaves it out. With default copy 7
        // and others 9 and 12 the peer gets 7, 9, 12 and a count of 3. A policy with no other
        // copy, or a request without withCopies, gives count 0 and a null list, and the default
        // copy is then found only in defaultCopy.
        if (!others.empty()) {
            copyIds.push_back(static_cast<uint64_t>(static_cast<int64_t>(policy.defaultCopy)));
            copyIds.insert(copyIds.end(), others.begin(), others.end());
        }
        reply.quadrelId = kLocalDeployment;
        reply.archGroupId = static_cast<uint64_t>(static_cast<int64_t>(policy.id));
        reply.defaultCopy = static_cast<uint64_t>(static_cast<int64_t>(policy.defaultCopy));
        reply.copyCount = copyIds.size();
        reply.copyIds = copyIds.empty() ? nullptr : copyIds.data();
        if (diagnosticLogging > 0)
            log().debug("AMHX::getArchGroup(): returns archGroupId [%d]", policy.id);
    }
    if (reply.status != 0) std::strcpy(policyText, kPolicyFailureText);
    sendRequestReply(&reply, sizeof(reply));
    return static_cast<int>(reply.status);
}

// Wraps the overload that takes argument and result structures. It returns 0 even when the lookup
// fails, so the failure shows only in reply.status. The names in the reply point into info, which
// must live until the reply is sent.
int ArchiveManagerHX::getArchGroupCopyInfo(ZKA_GetAgroupCopyInfoReq_t* req) {
    ZKA_GetAgroupCopyInfoResp_t reply;
    GetAGCInfoArgs_t args;
    args.archGroupCopyId = req->archCopyId;
    GetAGCInfoRet_t info;
    reply.status = getArchGroupCopyInfo(&args, &info);
    if (reply.status != 0) info = GetAGCInfoRet_t();  // a failure answers empty names
    reply.copyName = info.copyName.data();
    reply.policyName = info.archGroupName.data();
    reply.drivePoolId = reply.status == 0 ? info.drivePoolId : 0;
    sendRequestReply(&reply, sizeof(reply));
    return 0;
}

// An in-process caller gets the default copy's id through ret after one read. A peer also gets
// that copy's own copy value, which costs a second read. Failures return -1 to both.
int ArchiveManagerHX::getDefaultCopy(GetDefaultCopyArgsHX_t* args, GetDefaultCopyRetHX_t* ret) {
    if (inProcess() && !ret) {
        log().debug("AMHX::getDefaultCopy() called with NULL return structure pointer");
        return -1;
    }
    ZKA_GetDefaultAgroupCopyResp_t reply;
    ArchGroup policy(args->tran);
    readOutsideTran(policy, args->tran);
    policy.setWhere("id = %lld", idValue(args->archGroupId));
    int rc = getOneRow(policy, false, -1, 0);
    if (rc != DB_OK) {
        log().debug("Error retrieving archive group in AMHX::getDefaultCopy(): %s", policy.getErrorStr(rc));
        if (!inProcess()) {
            // The peer receives the database result itself here, not kStatusFailed as in
            // getArchGroup.
            reply.status = rc;
            sendRequestReply(&reply, sizeof(reply));
        }
        return -1;
    }
    const int defaultCopy = policy.getDataPtr()->defaultCopy;
    if (inProcess()) {
        ret->defaultCopy = defaultCopy;
        return 0;
    }
    // Set before the second read, so a reply that reports a failed copy read still carries the
    // default copy's id.
    reply.defaultCopy = defaultCopy;
    ArchGroupCopy copy(args->tran);
    readOutsideTran(copy, args->tran);
    copy.setWhere("id = %d", defaultCopy);
    rc = getOneRow(copy, false, -1, 0);
    if (rc != DB_OK) {
        log().debug("Error retrieving archive group copy in AMHX::getDefaultCopy(): %s",
                    copy.getErrorStr(rc));
        reply.status = rc;
        sendRequestReply(&reply, sizeof(reply));
        return -1;
    }
    reply.copy = copy.getDataPtr()->copy;
    sendRequestReply(&reply, sizeof(reply));
    return 0;
}
