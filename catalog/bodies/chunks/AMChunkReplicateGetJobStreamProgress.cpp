// Body of the procedure AMChunkReplicateGetJobStreamProgress: the data of
// each source and destination stream pair of an auxiliary-copy job, from its
// work rows. Inputs: job, then source copy, source stream, destination copy
// and destination stream, each 0 for any. A pair's resource ids are those
// that the job's stream readers of its source stream and of its destination
// stream record (0 while no reader of the stream holds one). Total data
// counts the rows that are to be copied (skipped rows are not), data
// processed the copied ones. Rows in copy and stream order.
#include "catalog/values/ChunkToReplicateStates.h"
#include "platform/db/DBProcRegistry.h"

namespace archmgr::catalog {
namespace {

using namespace zk::db;
namespace state = chunktoreplicate;

// ?1 job, ?2 source copy, ?3 source stream, ?4 destination copy, ?5
// destination stream, ?6 copied, ?7 skipped.
constexpr const char* kPairsSql =
    "WITH pairs AS (SELECT ArchGroupId, SrcCopyId, SrcStreamNum, DestCopyId, DestStreamNum,"
    " SUM(CASE WHEN Status = ?7 THEN 0 ELSE PhysicalSize END) AS total,"
    " SUM(CASE WHEN Status = ?6 THEN PhysicalSize ELSE 0 END) AS processed"
    " FROM ArchChunkToReplicate WHERE AdminJobId = ?1 AND (?2 = 0 OR SrcCopyId = ?2)"
    " AND (?3 = 0 OR SrcStreamNum = ?3) AND (?4 = 0 OR DestCopyId = ?4) AND (?5 = 0 OR DestStreamNum = ?5)"
    " GROUP BY ArchGroupId, SrcCopyId, SrcStreamNum, DestCopyId, DestStreamNum)"
    " SELECT P.ArchGroupId, P.SrcCopyId, P.SrcStreamNum,"
    " COALESCE((SELECT MAX(S.SrcRCId) FROM ArchJobStreamStatus S WHERE S.JobId = ?1 AND S.SrcCopyId = P.SrcCopyId"
    " AND S.SrcStreamNum = P.SrcStreamNum), 0),"
    " P.DestCopyId, P.DestStreamNum,"
    " COALESCE((SELECT MAX(S.DestRCId) FROM ArchJobStreamStatus S WHERE S.JobId = ?1 AND S.DestCopyId = P.DestCopyId"
    " AND S.DestStreamNum = P.DestStreamNum), 0),"
    " P.total, P.processed, P.total - P.processed"
    " FROM pairs P ORDER BY P.SrcCopyId, P.SrcStreamNum, P.DestCopyId, P.DestStreamNum";

int jobStreamProgressBody(ProcCall& call) {
    DBRowValues params = call.inputs();
    params.push_back(static_cast<long long>(state::kCopied));
    params.push_back(static_cast<long long>(state::kSkipped));
    return call.yieldQuery(kPairsSql, params);
}

const ProcRegistrar registrar("AMChunkReplicateGetJobStreamProgress", &jobStreamProgressBody, {kPairsSql});

}  // namespace
}  // namespace archmgr::catalog
