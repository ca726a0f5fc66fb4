#pragma once
// The archive files that a synthetic-full job reads: the valid files of its
// subclient's backups since the subclient's last full backup (every backup
// when it has none), the job's own left out. The job is its running-backup
// row of the local deployment; its sources are the active copies of the
// job's storage policy, and each file is read from the first of them, in
// ascending copy id, that holds it valid.
#include <string>

namespace archmgr::catalog::syntheticfull {

// A sub-select with the columns auxCopyJobId, backupJobId, archFileId,
// quadrelId and policyId. Parameter: the job.
inline constexpr const char* kJobFiles =
    "SELECT J.jobId AS auxCopyJobId, B.jobId AS backupJobId, F.id AS archFileId, F.quadrelId AS quadrelId,"
    " J.dataPolicy AS policyId"
    " FROM JMBkpJobInfo J"
    " JOIN JMBkpStats B ON B.appId = J.applicationId AND B.jobId <> J.jobId"
    " AND B.servStartDate >= COALESCE((SELECT MAX(L.servStartDate) FROM JMBkpStats L"
    " WHERE L.appId = J.applicationId AND L.bkpLevel = 1 AND L.jobId <> J.jobId), 0)"
    " JOIN archFile F ON F.jobId = B.jobId AND F.quadrelId = B.quadrelId AND F.isValid = 1"
    " WHERE J.jobId = ? AND J.quadrelId = 2";

// Whether a source copy holds file S valid; the caller closes the
// parenthesis, after a further condition on E.archCopyId where it needs one.
inline constexpr const char* kHeldBySource =
    "EXISTS (SELECT 1 FROM archFileCopy E JOIN archGroupCopy EC ON EC.id = E.archCopyId"
    " WHERE E.archFileId = S.archFileId AND E.quadrelId = S.quadrelId AND E.isValid = 1"
    " AND EC.archGroupId = S.policyId AND EC.isActive = 1";

// The ids of the job's archive files that no source copy holds valid, in
// ascending order. Parameter: the job.
const std::string& unheldFilesSql();

}  // namespace archmgr::catalog::syntheticfull
