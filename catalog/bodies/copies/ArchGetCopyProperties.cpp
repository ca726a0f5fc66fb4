// Body of the procedure archGetCopyProperties: the destination copies of an
// auxiliary-copy job with their properties. Inputs: the job's copy (0 for
// every copy of the storage policy) and the storage policy.
//
// A job for one copy gets that copy; a job for the policy gets every copy of
// it but the primary (archGroup.defaultCopy), inactive ones included (the
// handler leaves those out of its work). When the job cannot run, the answer
// is one row whose errorCode says why: 1 no copy of the policy is active, or
// the job's copy is inactive; 2 the job's copy no longer exists (or belongs to
// another policy); 4 the policy has no copy besides its primary (or no longer
// exists); 7 the job's copy is the primary; 8 it is the policy's default
// snapshot copy.
//
// The copy level follows the handler's convention, not the copy-level
// cursor's: 1 for a copy that copies from the primary (or stands on its own,
// flag 0x80000), 0 for a copy that copies from another copy of the policy (the
// handler puts it one level below its source), -1 for a copy whose source copy
// is gone, which no pass reaches. srcCopyId names the primary for a copy
// without a source copy. The catalogue keeps no time of a copy's last copied
// marks and no network-attached kind of copy: markCopiedTime and isNasCopy are 0.
#include <utility>
#include <vector>

#include "Db/Proc/archGetCopyProperties.h"
#include "catalog/values/CopyPropertiesAnswers.h"
#include "platform/db/DBProcRegistry.h"

namespace archmgr::catalog {
namespace {

using namespace zk::db;
namespace col = zkfam::ArchGetCopyProperties_col;

enum Input { kCopy, kPolicy };
enum PolicyField { kPolicyName, kDefaultCopy, kDefaultSnapCopy };

using archmgr::catalog::values::kNoActiveCopy;
using archmgr::catalog::values::kCopyGone;
constexpr long long kNoCopy = 4;
constexpr long long kDefaultCopyJob = 7;
constexpr long long kDefaultSnapCopyJob = 8;

constexpr const char* kPolicySql = "SELECT name, defaultCopy, defaultSnapCopy FROM archGroup WHERE id = ?";

// ?1 the job's copy (0: every copy), ?2 the policy. Rows in the output's columns.
constexpr const char* kCopiesSql =
    "SELECT 0, C.id, G.name, C.name, C.archGroupId,"
    " CASE WHEN C.sourceCopyId > 0 THEN C.sourceCopyId ELSE G.defaultCopy END,"
    " C.startTime, C.type, G.flags, C.flags, C.extendedFlags,"
    " CASE WHEN (C.flags & 524288) <> 0 OR C.sourceCopyId <= 0 OR C.sourceCopyId = G.defaultCopy THEN 1"
    "  WHEN EXISTS (SELECT 1 FROM archGroupCopy S WHERE S.id = C.sourceCopyId AND S.archGroupId = C.archGroupId)"
    "  THEN 0 ELSE -1 END,"
    " C.delayedDays, 0, C.maxMultiplex, C.dedupeFlags, C.encType, C.encKeyLen, C.isSnapCopy, C.isMirrorCopy, 0,"
    " C.isActive"
    " FROM archGroupCopy C JOIN archGroup G ON G.id = C.archGroupId"
    " WHERE C.archGroupId = ?2 AND (?1 = 0 OR C.id = ?1) ORDER BY C.id";

void yieldError(ProcCall& call, long long errorCode, const DBValue& copyId, const DBValue& policyName,
                const DBValue& copyName) {
    DBRowValues row(zkfam::ArchGetCopyProperties_columnCount, DBValue(0LL));
    row[col::errorCode] = errorCode;
    row[col::id] = copyId;
    row[col::policyName] = isNull(policyName) ? DBValue(std::string()) : policyName;
    row[col::copyName] = isNull(copyName) ? DBValue(std::string()) : copyName;
    call.yield(std::move(row));
}

bool active(const DBRowValues& copy) { return asInt64(copy[col::isActive]) != 0; }

void answerForCopy(ProcCall& call, const DBRowValues& policy, std::vector<DBRowValues>& copies) {
    const DBValue& copyId = call.input(kCopy);
    if (copies.empty()) return yieldError(call, kCopyGone, copyId, policy[kPolicyName], DBValue());
    DBRowValues& copy = copies.front();
    const long long id = asInt64(copyId);
    long long errorCode = 0;
    if (id == asInt64(policy[kDefaultCopy]))
        errorCode = kDefaultCopyJob;
    else if (id == asInt64(policy[kDefaultSnapCopy]))
        errorCode = kDefaultSnapCopyJob;
    else if (!active(copy))
        errorCode = kNoActiveCopy;
    if (errorCode != 0) return yieldError(call, errorCode, copyId, copy[col::policyName], copy[col::copyName]);
    call.yield(std::move(copy));
}

void answerForPolicy(ProcCall& call, const DBRowValues& policy, std::vector<DBRowValues>& copies) {
    std::vector<DBRowValues> destinations;
    for (DBRowValues& copy : copies)
        if (asInt64(copy[col::id]) != asInt64(policy[kDefaultCopy])) destinations.push_back(std::move(copy));
    if (destinations.empty()) return yieldError(call, kNoCopy, DBValue(0LL), policy[kPolicyName], DBValue());
    bool anyActive = false;
    for (const DBRowValues& copy : destinations) anyActive = anyActive || active(copy);
    if (!anyActive) return yieldError(call, kNoActiveCopy, DBValue(0LL), policy[kPolicyName], DBValue());
    for (DBRowValues& copy : destinations) call.yield(std::move(copy));
}

int archGetCopyPropertiesBody(ProcCall& call) {
    DBRowValues policy;
    int rc = call.queryOne(kPolicySql, {call.input(kPolicy)}, policy);
    if (rc == DB_NO_DATA)
        policy = {DBValue(std::string()), DBValue(0LL), DBValue(0LL)};
    else if (rc != DB_OK)
        return rc;
    std::vector<DBRowValues> copies;
    rc = call.query(kCopiesSql, {call.input(kCopy), call.input(kPolicy)}, copies);
    if (rc != DB_OK) return rc;
    if (asInt64(call.input(kCopy)) != 0)
        answerForCopy(call, policy, copies);
    else
        answerForPolicy(call, policy, copies);
    return DB_OK;
}

const ProcRegistrar registrar("archGetCopyProperties", &archGetCopyPropertiesBody, {kPolicySql, kCopiesSql});

}  // namespace
}  // namespace archmgr::catalog
