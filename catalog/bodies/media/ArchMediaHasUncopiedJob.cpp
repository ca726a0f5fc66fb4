// Body of the cursor archMediaHasUncopiedJob: whether a medium holds jobs that
// an active copy fed from the medium's copy still has to receive. It answers
// one row (retVal, retErr) in every case: a database error ends the check with
// retVal 0 and its code in retErr.
#include <vector>

#include "platform/db/DBProcRegistry.h"
#include "platform/db/DBResult.h"

namespace archmgr::catalog {
namespace {

using namespace zk::db;

// ?1 medium. The copy of the stream that writes the medium's media groups; a
// second such stream makes the medium's copy ambiguous (read two rows to see it).
constexpr const char* kSourceCopySql =
    "SELECT COALESCE(archGroupCopyId, 0) FROM archStream"
    " WHERE mediaGroupId IN (SELECT MediaGroupId FROM MMVolume WHERE MediaId = ?1) LIMIT 2";

// ?1 copy: its storage policy and the policy's default copy.
constexpr const char* kPolicySql =
    "SELECT P.id, P.defaultCopy FROM archGroupCopy G JOIN archGroup P ON P.id = G.archGroupId WHERE G.id = ?1";

// ?1 medium, ?2 its copy, ?3 the copy's policy, ?4 the policy's default copy.
// Dest: the active copies fed from the medium's copy (a copy without a source
// is fed from the default copy). Files: the archive files with chunks on the
// medium, less those whose copy there is invalid or aged. Jobs: the valid
// files' jobs whose data is complete and in play on the medium's copy. The
// answer is whether one of those jobs waits to be copied to a destination.
constexpr const char* kUncopiedJobSql =
    "WITH Dest(copyId) AS (SELECT id FROM archGroupCopy WHERE archGroupId = ?3 AND id <> ?4 AND isActive = 1"
    " AND (sourceCopyId = ?2 OR (sourceCopyId = 0 AND ?2 = ?4))),"
    " Files(archFileId, quadrelId) AS (SELECT DISTINCT M.archFileId, M.quadrelId FROM MMVolume V"
    " CROSS JOIN archChunk C ON C.volumeId = V.VolumeId"
    " CROSS JOIN archChunkMapping M ON M.archChunkId = C.id AND M.chunkQuadrelId = C.quadrelId"
    " WHERE V.MediaId = ?1 AND (M.flags & 256) = 0"
    " AND NOT EXISTS (SELECT 1 FROM archFileCopy FC WHERE FC.archFileId = M.archFileId"
    " AND FC.quadrelId = M.quadrelId AND FC.archCopyId = ?2 AND (FC.isValid <> 1 OR (FC.flags & 256) <> 0))),"
    " Jobs(jobId, quadrelId, dataType) AS (SELECT DISTINCT AF.jobId, AF.quadrelId, AF.fileType FROM Files F"
    " CROSS JOIN archFile AF ON AF.id = F.archFileId AND AF.quadrelId = F.quadrelId WHERE AF.isValid = 1"
    " AND NOT EXISTS (SELECT 1 FROM JMJobDataStats S WHERE S.jobId = AF.jobId AND S.archGrpCopyId = ?2"
    " AND S.dataType = AF.fileType AND S.quadrelId = AF.quadrelId"
    " AND (S.status <> 100 OR (S.disabled & 257) <> 0)))"
    " SELECT EXISTS (SELECT 1 FROM Jobs J CROSS JOIN Dest D CROSS JOIN JMJobDataStats S ON S.jobId = J.jobId"
    " AND S.archGrpCopyId = D.copyId AND S.dataType = J.dataType AND S.quadrelId = J.quadrelId"
    " WHERE S.status IN (101, 102, 103) AND (S.disabled & 257) = 0)";

// 1 or 0 into retVal, or a database error code.
int hasUncopiedJob(ProcCall& call, long long& retVal) {
    std::vector<DBRowValues> streams;
    int rc = call.query(kSourceCopySql, {call.input(0)}, streams);
    if (rc != DB_OK) return rc;
    if (streams.size() > 1) {
        call.setError("several streams write the medium's media groups");
        return DB_MANY_ROWS;
    }
    const long long sourceCopy = streams.empty() ? 0 : asInt64(streams[0][0]);
    if (sourceCopy == 0) return DB_OK;
    DBRowValues policy;
    rc = call.queryOne(kPolicySql, {sourceCopy}, policy);
    if (rc == DB_NO_DATA) return DB_OK;
    if (rc != DB_OK) return rc;
    DBRowValues answer;
    rc = call.queryOne(kUncopiedJobSql, {call.input(0), sourceCopy, policy[0], policy[1]}, answer);
    if (rc == DB_OK) retVal = asInt64(answer[0]);
    return rc;
}

// Input: media id. Output: retVal, retErr.
int mediaHasUncopiedJobBody(ProcCall& call) {
    long long retVal = 0;
    const int retErr = hasUncopiedJob(call, retVal);
    call.yield({retErr == DB_OK ? retVal : 0LL, static_cast<long long>(retErr)});
    return DB_OK;
}

const ProcRegistrar registrar("archMediaHasUncopiedJob", &mediaHasUncopiedJobBody,
                              {kSourceCopySql, kPolicySql, kUncopiedJobSql});

}  // namespace
}  // namespace archmgr::catalog
