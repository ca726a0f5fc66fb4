// Body of the procedure archGetStreamArrayFromArchFile: the archive files of
// the backup job that wrote an archive file, of one file type, that have a
// copy on the given copy, grouped by the stream that wrote them (stream
// number, then archive file id). Each row carries the job, the primary copy of
// the archive file's policy and the deployment, how many archive files its
// stream has and how many streams there are. No rows when the archive file is
// not in the catalogue.
#include "catalog/bodies/rows/YieldQueryRows.h"
#include "platform/db/DBProcRegistry.h"

namespace archmgr::catalog {
namespace {

constexpr const char* kStreamArraySql =
    "WITH Origin AS (SELECT A.jobId, A.quadrelId, G.defaultCopy FROM archFile A"
    "  LEFT JOIN archGroup G ON G.id = A.archGroupId WHERE A.id = ?1 AND A.quadrelId = ?4),"
    " Files AS (SELECT C.streamNum, F.id, O.jobId, O.defaultCopy, O.quadrelId FROM Origin O"
    "  JOIN archFile F ON F.jobId = O.jobId AND F.quadrelId = O.quadrelId AND F.fileType = ?3"
    "  JOIN archFileCopy C ON C.archFileId = F.id AND C.quadrelId = F.quadrelId AND C.archCopyId = ?2) "
    "SELECT streamNum, id, jobId, COALESCE(defaultCopy, 0), quadrelId,"
    " COUNT(*) OVER (PARTITION BY streamNum), (SELECT COUNT(DISTINCT streamNum) FROM Files)"
    " FROM Files ORDER BY streamNum, id";

int streamArrayBody(zk::db::ProcCall& call) {
    return yieldQueryRows(call, kStreamArraySql,
                          {call.intInput(0), call.intInput(1), call.intInput(2), call.intInput(3)});
}

const zk::db::ProcRegistrar registrar("archGetStreamArrayFromArchFile", &streamArrayBody, {kStreamArraySql});

}  // namespace
}  // namespace archmgr::catalog
