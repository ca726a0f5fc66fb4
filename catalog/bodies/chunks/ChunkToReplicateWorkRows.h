#pragma once
// The work rows of ArchChunkToReplicate made from a set of archive files S
// (columns auxCopyJobId, backupJobId, archFileId, quadrelId, destCopyId) read
// from one source copy: a waiting row for each chunk of each file's valid
// copy there. A statement is kWorkRowInsert, " FROM " and the set S, then
// kWorkRowSources and its own WHERE text (ending in ON CONFLICT DO NOTHING,
// so a chunk that has its row keeps it). Its parameters, in order: the
// destination stream, those of S, the source copy, those of the WHERE text.
//
// A procedure that populates the work rows of a job and destination copy
// from such a set runs populateWorkRows (below) with its statements.
#include <string>

#include "platform/db/DBProcRegistry.h"

namespace archmgr::catalog::chunktoreplicate {

inline constexpr const char* kWorkRowInsert =
    "INSERT INTO ArchChunkToReplicate (AdminJobId, BackupJobId, ArchFileId, QuadrelId, ArchChunkId, ChunkQuadrelId,"
    " ChunkNumber, lastChunkNumber, ArchGroupId, SrcCopyId, SrcStreamNum, DestCopyId, DestStreamNum, PhysicalOffset,"
    " LogicalOffset, PhysicalSize, LogicalSize, unCompBytesSize, VolumeId, MediaId, MediaGroupId, MediaType,"
    " SrcDrivePoolId, appId, fileType, archFileCopyFlags, encKeyType, fileMarkerNo, chunkCreateTime, chunkVersion,"
    " chunkPhysicalSize, chunkLogicalSize, chunkHwEncKey, archFileEncKey, destSIDBStoreId)"
    " SELECT S.auxCopyJobId, S.backupJobId, S.archFileId, S.quadrelId, M.archChunkId, M.chunkQuadrelId,"
    " M.chunkNumber, FC.lastChunkNumber, F.archGroupId, FC.archCopyId, FC.streamNum, S.destCopyId, ?,"
    " M.physicalOffset, M.logicalOffset, M.physicalSize, M.logicalSize, M.unCompSize, C.volumeId,"
    " COALESCE(V.MediaId, 0), COALESCE(V.MediaGroupId, 0), COALESCE(MD.MediaTypeId, 0), COALESCE(G.DrivePoolId, 0),"
    " F.appId, F.fileType, FC.flags, FC.encKeyType, C.fileMarkerNo, C.createTime, C.version, C.physicalSize,"
    " C.logicalSize, C.hwEncKey, FC.encKey, COALESCE(D.SIDBStoreId, 0)";

inline constexpr const char* kWorkRowSources =
    " JOIN archFile F ON F.id = S.archFileId AND F.quadrelId = S.quadrelId"
    " JOIN archFileCopy FC ON FC.archFileId = S.archFileId AND FC.quadrelId = S.quadrelId AND FC.archCopyId = ?"
    " AND FC.isValid = 1"
    " JOIN archChunkMapping M ON M.archFileId = FC.archFileId AND M.quadrelId = FC.quadrelId"
    " AND M.archCopyId = FC.archCopyId"
    " JOIN archChunk C ON C.id = M.archChunkId AND C.quadrelId = M.chunkQuadrelId"
    " LEFT JOIN MMVolume V ON V.VolumeId = C.volumeId"
    " LEFT JOIN MMMedia MD ON MD.MediaId = V.MediaId"
    " LEFT JOIN MMMediaGroup G ON G.MediaGroupId = V.MediaGroupId"
    " LEFT JOIN archGroupCopy D ON D.id = S.destCopyId";

// The part of a WHERE text that keeps the chunks of one source stream
// (parameters: the source stream twice, 0 or below for every stream) and, when
// asked, those of the local deployment only (parameters: 1 to ask, the local
// deployment).
inline constexpr const char* kWorkRowStreamAndDeployment =
    " (? <= 0 OR FC.streamNum = ?) AND (? = 0 OR S.quadrelId = ?)";

// Keeps, when asked, only the backup jobs that have no row of the job and
// destination copy yet; parameter: 1 to ask.
inline constexpr const char* kWorkRowNewJobsOnly =
    " AND (? = 0 OR NOT EXISTS (SELECT 1 FROM ArchChunkToReplicate W WHERE W.AdminJobId = S.auxCopyJobId"
    " AND W.DestCopyId = S.destCopyId AND W.BackupJobId = S.backupJobId))";

// True when the source copy holds no valid copy with chunks of the archive
// file of S; parameter: the source copy.
inline constexpr const char* kNoSourceChunks =
    " NOT EXISTS (SELECT 1 FROM archFileCopy FC"
    " JOIN archChunkMapping M ON M.archFileId = FC.archFileId AND M.quadrelId = FC.quadrelId"
    " AND M.archCopyId = FC.archCopyId"
    " WHERE FC.archFileId = S.archFileId AND FC.quadrelId = S.quadrelId AND FC.archCopyId = ? AND FC.isValid = 1)";

// Puts the assigned rows of a job and destination copy back to waiting.
// Parameters: waiting, job, destination copy, assigned.
inline constexpr const char* kWorkRowResetSql =
    "UPDATE ArchChunkToReplicate SET Status = ?, streamReaderID = 0"
    " WHERE AdminJobId = ? AND DestCopyId = ? AND Status = ?";

// The inputs of a population procedure, in order.
enum PopulationInput {
    kJobId,
    kDestCopyId,
    kDestStream,
    kSrcCopyId,
    kSrcStream,
    kQuadrelOrder,
    kForAuxCopyManager,
    kResetPartialChunks,
    kNewBackupJobsOnly
};

// A population statement with its parameters.
struct WorkRowStatement {
    const std::string& sql;
    zk::db::DBRowValues params;
};

// The parameters of a population call that its statements take: the local
// deployment-only flag (order 3) and the local deployment.
zk::db::DBValue localOnlyFlag(const zk::db::ProcCall& call);
zk::db::DBValue localDeployment();

// Resets the assigned rows when the call asks, inserts the work rows and
// yields one row: retVal 0, the number that skipped counts, the rows inserted.
int populateWorkRows(zk::db::ProcCall& call, const WorkRowStatement& insert, const WorkRowStatement& skipped);

}  // namespace archmgr::catalog::chunktoreplicate
