// The backup jobs of a storage policy, one element per view row: of the
// policy's own copies, or, for a global policy, of the copies of other
// policies tied to it. Read outside any transaction.
#include <cstdint>
#include <string>

#include "Db/Proc/archViewJobsByGlobalPolicy.h"
#include "Db/Proc/archViewJobsByPolicy.h"
#include "Db/Tbl/archGroup.h"
#include "catalog/access/Bits32.h"
#include "catalog/access/CatalogReads.h"
#include "catalog/access/RowVisit.h"
#include "frame/ArchiveManagerHX.h"
#include "frame/records/PolicyKeys.h"
#include "platform/db/DBResult.h"
#include "service/jobviews/BkpInfoOfRow.h"
#include "service/jobviews/ClientIdListText.h"
#include "service/jobviews/PolicyJobRecords.h"

namespace {

constexpr int kPolicyUnreadable = 1;
// The flags of a global policy: its copies are shared by other policies' copies.
constexpr int32_t kGlobalPolicyFlags = 0x100 | 0x4000 | 0x800000;

using amhx::bits32;

// Appends an element for every row of the view: the fetch result that ended
// the rows, 100 when all were read. What was appended before a failure stays.
template <class View>
int appendEveryRow(View& view, GetJobListByPolicyRet_t& ret) {
    view.setIsolationType(amhx::kIsolationNoTran);
    return amhx::visitRows(view, [&](const auto& row) {
        ret.jobs.push_back(amhx::jobviews::bkpInfoOf(row));
        return true;
    });
}

}  // namespace

// A policy too wide for its column names no policy: unreadable, as one that
// does not exist.
int ArchiveManagerHX::getJobListByPolicy(GetJobListByPolicyArgs_t* args, GetJobListByPolicyRet_t* ret) {
    const auto policyId = amhx::column32(static_cast<uint64_t>(args->archGroupId));
    if (!policyId) return kPolicyUnreadable;
    ArchGroupKey_t key;
    key.archGroupId = *policyId;
    ArchGroup_t policy;
    if (getProperties(key, policy, nullptr) != 0) return kPolicyUnreadable;
    ret->policyName = policy.name;
    if (policy.flags & kGlobalPolicyFlags) return getJobListByGlobalPolicy(args, ret);

    const std::string clients = amhx::jobviews::clientIdListText(args->clientIds);
    ArchViewJobsByPolicy view(nullptr);
    view.setValues(*policyId, bits32(args->viewInput2), bits32(args->viewInput3), bits32(args->viewInput4),
                   bits32(args->viewInput5), bits32(args->viewInput6), bits32(args->viewInput7),
                   bits32(args->viewInput8), bits32(args->viewInput9), 0, clients.c_str(), bits32(args->viewInput12));
    const int rc = appendEveryRow(view, *ret);
    if (rc == zk::db::DB_NO_DATA) return 0;
    log().Debug("ArMgrHX::getJobListByPolicy", "Error opening getJobListByPolicy for policy [%lu], error %s",
                static_cast<unsigned long>(args->archGroupId), view.getErrorStr(rc));
    return rc;
}

// A global policy too wide for its column ties no copies: no jobs.
int ArchiveManagerHX::getJobListByGlobalPolicy(GetJobListByPolicyArgs_t* args, GetJobListByPolicyRet_t* ret) {
    const auto policyId = amhx::column32(static_cast<uint64_t>(args->archGroupId));
    if (!policyId) return 0;
    ArchViewJobsByGlobalPolicy view(nullptr);
    view.setValues(*policyId, bits32(args->viewInput2), bits32(args->viewInput3), bits32(args->viewInput4),
                   bits32(args->viewInput5), bits32(args->viewInput6), bits32(args->viewInput7),
                   bits32(args->viewInput8), 0);
    const int rc = appendEveryRow(view, *ret);
    if (rc == zk::db::DB_NO_DATA) return 0;
    log().Debug("ArMgrHX::getJobListByGlobalPolicy", "Error for policy [%lu], error %s",
                static_cast<unsigned long>(args->archGroupId), view.getErrorStr(rc));
    return rc;
}
