/*
 * Decides whether a storage policy, or one copy of it when the copy id is not 0, may be deleted,
 * and writes the answer into the caller's verdict. The policy, and the copy if one is given, are
 * looked up first; the objections are then tried in a fixed order and the first hit ends the
 * search. The return value carries database failures only, so a refusal still returns 0 and the
 * caller has to read the verdict. The verdict must come in fresh, because its fields are set or
 * appended to but not reset.
 */
#include "catalog/bodies/policies/PolicyDeletionVerdict.h"

#include <map>

namespace archmgr::catalog {
namespace {
using namespace zk::db;

constexpr const char* kPolicySql = "SELECT type, defaultCopy FROM archGroup WHERE id = ?";
constexpr const char* kCopySql = "SELECT id FROM archGroupCopy WHERE id = ? AND archGroupId = ?";
// Backups write to every copy of their policy, so they stand in the way of both forms.
constexpr const char* kJobsSql =
    "SELECT DISTINCT b.jobId FROM JMBkpJobInfo b JOIN JMJobInfo j ON j.jobId = b.jobId AND j.quadrelId = b.quadrelId"
    " WHERE b.dataPolicy = ?1 OR b.logPolicy = ?1 ORDER BY b.jobId";
constexpr const char* kCopyDataSql = "SELECT 1 FROM archFileCopy WHERE archCopyId = ? LIMIT 1";
constexpr const char* kPolicyDataSql =
    "SELECT 1 FROM archFileCopy WHERE archCopyId IN (SELECT id FROM archGroupCopy WHERE archGroupId = ?) LIMIT 1";
constexpr const char* kSubclientsSql =
    "SELECT 1 FROM APP_Application WHERE dataArchGrpID = ?1 OR logArchGrpID = ?1 LIMIT 1";

// 0 when the query has a row, 100 when not, or a database code.
int exists(ProcCall& call, const char* sql, DBRowValues params) {
    DBRowValues row;
    return call.queryOne(sql, params, row);
}

int readJobs(ProcCall& call, long long policy, std::string& jobIds) {
    std::vector<DBRowValues> rows;
    if (int rc = call.query(kJobsSql, {policy}, rows); rc != DB_OK) return rc;
    for (const auto& row : rows) {
        // Jobs 7 and 12 give "7,12"; the text stays empty when there are none, which the caller
        // takes as no running job.
        if (!jobIds.empty()) jobIds += ',';
        jobIds += asText(row[0]);
    }
    return DB_OK;
}

// The first objection to deleting a found policy or copy; 0 or a database code.
int findRefusal(ProcCall& call, long long policy, long long copy, long long primaryCopy,
                PolicyDeletionVerdict& verdict) {
    // Without the test for 0, a policy whose defaultCopy is 0 would be refused as its own primary
    // copy.
    if (copy != 0 && copy == primaryCopy) {
        verdict.refusal = kPrimaryCopy;
        return DB_OK;
    }
    if (int rc = readJobs(call, policy, verdict.jobIds); rc != DB_OK) return rc;
    if (!verdict.jobIds.empty()) {
        verdict.refusal = kJobsRunning;
        return DB_OK;
    }
    int rc = copy != 0 ? exists(call, kCopyDataSql, {copy}) : exists(call, kPolicyDataSql, {policy});
    if (rc == DB_OK) verdict.refusal = kHoldsData;
    // Goes on only when no data was found: a hit leaves here with 0 and its refusal set, a
    // database failure with its code.
    if (rc != DB_NO_DATA) return rc;
    // Subclients refer to the policy, not to a single copy, so they only block deleting the whole
    // policy.
    if (copy != 0) return DB_OK;
    rc = exists(call, kSubclientsSql, {policy});
    if (rc == DB_OK) verdict.refusal = kSubclientsAssigned;
    return rc == DB_NO_DATA ? DB_OK : rc;
}

}  // namespace

int judgePolicyDeletion(ProcCall& call, long long policy, long long copy, PolicyDeletionVerdict& verdict) {
    DBRowValues policyRow;
    int rc = call.queryOne(kPolicySql, {policy}, policyRow);
    if (rc == DB_OK && copy != 0) rc = exists(call, kCopySql, {copy, policy});
    // An unknown policy, or a copy of another policy, returns 0 with found still false and refusal
    // 0, so found must be checked first.
    if (rc != DB_OK) return rc == DB_NO_DATA ? DB_OK : rc;
    verdict.found = true;
    verdict.policyType = static_cast<int>(asInt64(policyRow[0]));
    return findRefusal(call, policy, copy, asInt64(policyRow[1]), verdict);
}

std::vector<std::string> policyDeletionVerdictStatements() {
    return {kPolicySql, kCopySql, kJobsSql, kCopyDataSql, kPolicyDataSql, kSubclientsSql};
}

const char* policyDeletionRefusalText(int refusal) {
    static const std::map<int, const char*> kTexts = {
        {kNoSuchPolicyOrCopy, "The storage policy or copy does not exist"},
        {kPrimaryCopy, "The primary copy is deleted only with its storage policy"},
        {kJobsRunning, "Jobs of the storage policy are running"},
        {kHoldsData, "Archive files still have copies there"},
        {kSubclientsAssigned, "Subclients still use the storage policy"},
    };
    auto found = kTexts.find(refusal);
    // Codes without a text, kNoObjection included, give an empty string, not null.
    return found == kTexts.end() ? "" : found->second;
}

}  // namespace archmgr::catalog
