#pragma once
// The work rows of ArchChunkToReplicate made from a set of archive files S
// (columns auxCopyJobId, backupJobId, archFileId, quadrelId, destCopyId) read
// from one source copy: a waiting row for each chunk of each file's valid
// copy there. A statement is kWorkRowInsert, " FROM " and the set S, then
// kWorkRowSources and its own WHERE text (ending in ON CONFLICT DO NOTHING,
// so a chunk that has its row keeps it). Its parameters, in order: the
// destination stream, those of S, the source copy, those of the WHERE text.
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

}  // namespace archmgr::catalog::chunktoreplicate
