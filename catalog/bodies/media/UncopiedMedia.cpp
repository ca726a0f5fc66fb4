// Bodies of the procedures archUncopiedMedia and archSourceMediaForAdminJob:
// the media of a source copy that hold data still to be copied, one row per
// media group, stream and medium with the bytes of the chunks there, ordered
// by media group so that the rows of one group come next to each other. Read
// only.
#include <string>

#include "catalog/bodies/rows/YieldQueryRows.h"
#include "platform/db/DBProcRegistry.h"

namespace archmgr::catalog {
namespace {

using namespace zk::db;

// Waiting(jobId, quadrelId, dataType, srcId) comes first: the job rows still
// to be copied (in play, not aged) and the copy each reads from, its source
// copy or, without one, the policy's default copy.
constexpr const char* kWaitingHead =
    "WITH Waiting(jobId, quadrelId, dataType, srcId) AS (SELECT DISTINCT S.jobId, S.quadrelId, S.dataType,"
    " CASE WHEN G.sourceCopyId <> 0 THEN G.sourceCopyId ELSE P.defaultCopy END";

// The media: the waiting rows' valid archive files of the row's data type,
// the valid copies of those on the source copy and the chunks there that are
// not aged. The media tables keep no unique ids or attributes: those columns
// are empty or 0.
constexpr const char* kMediaColumns =
    " SELECT SG.archGroupId, COALESCE(P.name, ''), SG.id, SG.name, FC.streamNum, V.MediaGroupId, MM.MediaId, '',"
    " MM.BarCode, 0, 0, COALESCE(ML.LibraryId, 0), COALESCE(L.AliasName, ''), MM.MediaLocation,"
    " COALESCE(ML.LibraryId, 0), COALESCE(L.AliasName, ''), SUM(M.physicalSize)";
constexpr const char* kMediaFrom =
    " FROM Waiting W"
    " CROSS JOIN archFile AF ON AF.jobId = W.jobId AND AF.quadrelId = W.quadrelId AND AF.fileType = W.dataType"
    " AND AF.isValid = 1"
    " CROSS JOIN archFileCopy FC ON FC.archFileId = AF.id AND FC.quadrelId = AF.quadrelId AND FC.archCopyId = W.srcId"
    " AND FC.isValid = 1"
    " CROSS JOIN archChunkMapping M ON M.archFileId = AF.id AND M.quadrelId = AF.quadrelId AND M.archCopyId = W.srcId"
    " AND (M.flags & 256) = 0"
    " JOIN archChunk C ON C.id = M.archChunkId AND C.quadrelId = M.chunkQuadrelId"
    " JOIN MMVolume V ON V.VolumeId = C.volumeId"
    " JOIN MMMedia MM ON MM.MediaId = V.MediaId"
    " JOIN archGroupCopy SG ON SG.id = W.srcId"
    " LEFT JOIN archGroup P ON P.id = SG.archGroupId"
    " LEFT JOIN MMMediaLocation ML ON ML.MediaId = MM.MediaId"
    " LEFT JOIN MMLibrary L ON L.LibraryId = ML.LibraryId"
    " GROUP BY V.MediaGroupId, FC.streamNum, MM.MediaId, SG.id"
    " ORDER BY V.MediaGroupId, FC.streamNum, MM.MediaId, SG.id";

// ?1 storage policy, ?2 the copy to be fed. The reason column is always 0.
const std::string kUncopiedMediaSql =
    std::string(kWaitingHead) +
    " FROM archGroupCopy G JOIN archGroup P ON P.id = G.archGroupId"
    " CROSS JOIN JMJobDataStats S ON S.archGrpCopyId = G.id"
    " WHERE G.id = ?2 AND G.archGroupId = ?1 AND S.status IN (101, 102, 103) AND (S.disabled & 257) = 0)" +
    kMediaColumns + ", 0" + kMediaFrom;

// ?1 storage policy, ?2 the auxiliary-copy job that claimed the rows.
const std::string kSourceMediaOfJobSql =
    std::string(kWaitingHead) +
    " FROM JMJobDataStats S JOIN archGroupCopy G ON G.id = S.archGrpCopyId JOIN archGroup P ON P.id = G.archGroupId"
    " WHERE S.auxCopyJobId = ?2 AND S.archGrpId = ?1 AND S.status IN (101, 102, 103) AND (S.disabled & 257) = 0)" +
    kMediaColumns + kMediaFrom;

// Inputs: storage policy, copy.
int uncopiedMediaBody(ProcCall& call) {
    return yieldQueryRows(call, kUncopiedMediaSql.c_str(), {call.input(0), call.input(1)});
}

// Inputs: storage policy, auxiliary-copy job, job type. The rows a job
// claimed say what it copies, whatever its type: the type is not read.
int sourceMediaForAdminJobBody(ProcCall& call) {
    return yieldQueryRows(call, kSourceMediaOfJobSql.c_str(), {call.input(0), call.input(1)});
}

const ProcRegistrar uncopiedRegistrar("archUncopiedMedia", &uncopiedMediaBody, {kUncopiedMediaSql});
const ProcRegistrar sourceRegistrar("archSourceMediaForAdminJob", &sourceMediaForAdminJobBody,
                                    {kSourceMediaOfJobSql});

}  // namespace
}  // namespace archmgr::catalog
