// Body of the procedure ArchGroupCopyDelete: deletes a copy (policy, copy, 0,
// 0) or a whole storage policy with all its copies (policy, 0, option, 0),
// with the rows that hang off them: streams, retention rule, data paths,
// encryption properties, media-refresh properties, default-schedule entries
// and store-sealing task of each copy, and the policy's snapshot-copy and
// fallen-behind alert settings. A deletion that the verdict objects to
// changes nothing and reports the objection in amErrorCode, with dbErrorCode
// 0; a database failure is the body's error. The option and the last input
// change nothing here, and the four counts are 0: no caller reads them.
#include <vector>

#include "catalog/bodies/policies/PolicyDeletionVerdict.h"

namespace archmgr::catalog {
namespace {
using namespace zk::db;

constexpr const char* kCopiesOfPolicySql = "SELECT id FROM archGroupCopy WHERE archGroupId = ?";
// Each runs with a copy id; the task goes before the copy row that names it.
const std::vector<std::string> kCopyRowsSql = {
    "DELETE FROM archStream WHERE archGroupCopyId = ?",
    "DELETE FROM archAgingRule WHERE copyId = ?",
    "DELETE FROM MMDataPath WHERE CopyId = ?",
    "DELETE FROM ArchCopyEncProperties WHERE CopyId = ?",
    "DELETE FROM archCopyMediaRefreshProp WHERE copyId = ?",
    "DELETE FROM TM_DefaultScheduleEntity WHERE copyId = ?",
    "DELETE FROM archTask WHERE id IN (SELECT sealStoreTaskId FROM archGroupCopy WHERE id = ?)",
    "DELETE FROM archGroupCopy WHERE id = ?",
};
constexpr const char* kClearSnapCopySql =
    "UPDATE archGroup SET defaultSnapCopy = 0 WHERE id = ? AND defaultSnapCopy = ?";
// Each runs with the policy id.
const std::vector<std::string> kPolicyRowsSql = {
    "DELETE FROM archMaterializeSnapshotProp WHERE archGroupId = ?",
    "DELETE FROM archBackupCopyFallenBehindAlert WHERE archGroupId = ?",
    "DELETE FROM archGroup WHERE id = ?",
};

int runEach(ProcCall& call, const std::vector<std::string>& statements, long long id) {
    for (const auto& sql : statements)
        if (int rc = call.exec(sql, {id}); rc != DB_OK) return rc;
    return DB_OK;
}

int deleteCopyRows(ProcCall& call, long long policy, long long copy) {
    if (int rc = runEach(call, kCopyRowsSql, copy); rc != DB_OK) return rc;
    return call.exec(kClearSnapCopySql, {policy, copy});
}

int deletePolicyRows(ProcCall& call, long long policy) {
    std::vector<DBRowValues> copies;
    if (int rc = call.query(kCopiesOfPolicySql, {policy}, copies); rc != DB_OK) return rc;
    for (const auto& copy : copies)
        if (int rc = runEach(call, kCopyRowsSql, asInt64(copy[0])); rc != DB_OK) return rc;
    return runEach(call, kPolicyRowsSql, policy);
}

void yieldOutcome(ProcCall& call, int refusal) {
    call.yield({0LL, static_cast<long long>(refusal), std::string(policyDeletionRefusalText(refusal)), 0LL, 0LL, 0LL,
                0LL});
}

int archGroupCopyDeleteBody(ProcCall& call) {
    const long long policy = call.intInput(0);
    const long long copy = call.intInput(1);
    PolicyDeletionVerdict verdict;
    if (int rc = judgePolicyDeletion(call, policy, copy, verdict); rc != DB_OK) return rc;
    const int refusal = verdict.found ? verdict.refusal : kNoSuchPolicyOrCopy;
    if (refusal == kNoObjection) {
        int rc = copy != 0 ? deleteCopyRows(call, policy, copy) : deletePolicyRows(call, policy);
        if (rc != DB_OK) return rc;
    }
    yieldOutcome(call, refusal);
    return DB_OK;
}

std::vector<std::string> statements() {
    std::vector<std::string> all = policyDeletionVerdictStatements();
    all.insert(all.end(), kCopyRowsSql.begin(), kCopyRowsSql.end());
    all.insert(all.end(), kPolicyRowsSql.begin(), kPolicyRowsSql.end());
    all.push_back(kCopiesOfPolicySql);
    all.push_back(kClearSnapCopySql);
    return all;
}

const ProcRegistrar registrar("ArchGroupCopyDelete", &archGroupCopyDeleteBody, statements());

}  // namespace
}  // namespace archmgr::catalog
