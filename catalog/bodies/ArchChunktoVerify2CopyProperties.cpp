// Body of the procedure archChunktoVerify2CopyProperties: the copies that a
// data-verification job covers, with their properties. Inputs: job (not
// read), storage policy, the job's copy (0: every copy of the policy).
//
// A job for one copy gets that copy; a job for the policy gets every active
// copy of it, the primary included (verification reads back what each copy
// holds). When the job cannot run, the answer is one row whose errorCode says
// why: 1 the job's copy is inactive; 2 the job's copy no longer exists (or
// belongs to another policy); 3 it is the policy's default snapshot copy; 4
// the policy has no active copy. Codes 5 and 6 are never given. srcCopyId
// names the primary for a copy without a source copy; copyLevel is the
// copy's number in the policy; markCopiedTime and isNasCopy are 0, as the
// catalogue keeps neither.
#include <utility>
#include <vector>

#include "Db/Proc/archChunktoVerify2CopyProperties.h"
#include "platform/db/DBProcRegistry.h"

namespace archmgr::catalog {
namespace {

using namespace zk::db;
namespace col = zkfam::ArchChunktoVerify2CopyProperties_col;

enum Input { kJob, kPolicy, kCopy };
enum PolicyField { kPolicyName, kDefaultSnapCopy };

constexpr long long kInactiveCopy = 1;
constexpr long long kCopyGone = 2;
constexpr long long kDefaultSnapCopyJob = 3;
constexpr long long kNoActiveCopy = 4;

constexpr const char* kPolicySql = "SELECT name, defaultSnapCopy FROM archGroup WHERE id = ?";

// ?1 the job's copy (0: every copy), ?2 the policy. Rows in the output's columns.
constexpr const char* kCopiesSql =
    "SELECT 0, C.id, G.name, C.name, C.archGroupId,"
    " CASE WHEN C.sourceCopyId > 0 THEN C.sourceCopyId ELSE G.defaultCopy END,"
    " C.startTime, C.type, G.flags, C.flags, C.extendedFlags, C.copy, C.delayedDays, 0, C.archCheckValidPeriod,"
    " C.archCheckValidPeriodType, C.maxMultiplex, C.dedupeFlags, C.encType, C.encKeyLen, C.isSnapCopy,"
    " C.isMirrorCopy, 0, C.isActive"
    " FROM archGroupCopy C JOIN archGroup G ON G.id = C.archGroupId"
    " WHERE C.archGroupId = ?2 AND (?1 = 0 OR C.id = ?1) ORDER BY C.id";

void yieldError(ProcCall& call, long long errorCode, const DBValue& policyName, const DBValue& copyName) {
    DBRowValues row(zkfam::ArchChunktoVerify2CopyProperties_columnCount, DBValue(0LL));
    row[col::errorCode] = errorCode;
    row[col::id] = call.input(kCopy);
    row[col::policyName] = isNull(policyName) ? DBValue(std::string()) : policyName;
    row[col::copyName] = isNull(copyName) ? DBValue(std::string()) : copyName;
    call.yield(std::move(row));
}

bool active(const DBRowValues& copy) { return asInt64(copy[col::isActive]) != 0; }

void answerForCopy(ProcCall& call, const DBRowValues& policy, std::vector<DBRowValues>& copies) {
    if (copies.empty()) return yieldError(call, kCopyGone, policy[kPolicyName], DBValue());
    DBRowValues& copy = copies.front();
    long long errorCode = 0;
    if (call.intInput(kCopy) == asInt64(policy[kDefaultSnapCopy]))
        errorCode = kDefaultSnapCopyJob;
    else if (!active(copy))
        errorCode = kInactiveCopy;
    if (errorCode != 0) return yieldError(call, errorCode, copy[col::policyName], copy[col::copyName]);
    call.yield(std::move(copy));
}

void answerForPolicy(ProcCall& call, const DBRowValues& policy, std::vector<DBRowValues>& copies) {
    bool anyActive = false;
    for (DBRowValues& copy : copies) {
        if (!active(copy)) continue;
        anyActive = true;
        call.yield(std::move(copy));
    }
    if (!anyActive) yieldError(call, kNoActiveCopy, policy[kPolicyName], DBValue());
}

int archChunktoVerify2CopyPropertiesBody(ProcCall& call) {
    DBRowValues policy;
    int rc = call.queryOne(kPolicySql, {call.input(kPolicy)}, policy);
    if (rc == DB_NO_DATA)
        policy = {DBValue(std::string()), DBValue(0LL)};
    else if (rc != DB_OK)
        return rc;
    std::vector<DBRowValues> copies;
    rc = call.query(kCopiesSql, {call.input(kCopy), call.input(kPolicy)}, copies);
    if (rc != DB_OK) return rc;
    if (call.intInput(kCopy) != 0)
        answerForCopy(call, policy, copies);
    else
        answerForPolicy(call, policy, copies);
    return DB_OK;
}

const ProcRegistrar registrar("archChunktoVerify2CopyProperties", &archChunktoVerify2CopyPropertiesBody,
                              {kPolicySql, kCopiesSql});

}  // namespace
}  // namespace archmgr::catalog
