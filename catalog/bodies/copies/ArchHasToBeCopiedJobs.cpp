// Body of the procedure archHasToBeCopiedJobs: per destination copy of an
// auxiliary-copy job, whether backup jobs remain to be copied to it. The job's
// storage policy and copy come from its row in JMAdminJobInfoTable; its
// destination copies are that copy, or every active copy of the policy but
// the primary (none when the job has no row). A copy answers 0 when some job
// is marked to be copied there (JMJobDataStats status 101, not disabled),
// else 31. Only the marks are read: the archive files that a marked job still
// lacks on the copy are the selection's business.
#include <vector>

#include "Db/Proc/archHasToBeCopiedJobs.h"
#include "catalog/values/CopySelectionAnswers.h"
#include "platform/base/LocalDeployment.h"
#include "platform/db/DBProcRegistry.h"

namespace archmgr::catalog {
namespace {

using namespace zk::db;

using archmgr::catalog::values::kJobsToCopy;
using archmgr::catalog::values::kNoJobsToCopy;

// ?1 job, ?2 deployment: the job's destination copies with their policy's and their own names.
constexpr const char* kCopiesSql =
    "SELECT C.archGroupId, C.id, G.name, C.name FROM JMAdminJobInfoTable J"
    " JOIN archGroupCopy C ON C.archGroupId = J.archGrpID"
    " JOIN archGroup G ON G.id = C.archGroupId"
    " WHERE J.jobId = ?1 AND J.quadrelId = ?2 AND C.id <> G.defaultCopy AND C.isActive <> 0"
    " AND (J.archGrpCopyID = 0 OR C.id = J.archGrpCopyID)"
    " ORDER BY C.id";
// ?1 copy: whether some job is marked to be copied to it.
constexpr const char* kMarkedSql =
    "SELECT EXISTS (SELECT 1 FROM JMJobDataStats WHERE archGrpCopyId = ?1 AND status = 101 AND (disabled & 1) = 0)";

int hasToBeCopiedJobsBody(ProcCall& call) {
    std::vector<DBRowValues> copies;
    int rc = call.query(kCopiesSql, {call.input(0), kLocalDeployment}, copies);
    for (size_t i = 0; rc == DB_OK && i < copies.size(); ++i) {
        const DBRowValues& copy = copies[i];
        DBRowValues marked;
        if ((rc = call.queryOne(kMarkedSql, {copy[1]}, marked)) != DB_OK) break;
        call.yield({copy[0], copy[1], asInt64(marked[0]) != 0 ? kJobsToCopy : kNoJobsToCopy, copy[2], copy[3]});
    }
    return rc;
}

const ProcRegistrar registrar("archHasToBeCopiedJobs", &hasToBeCopiedJobsBody, {kCopiesSql, kMarkedSql});

}  // namespace
}  // namespace archmgr::catalog
