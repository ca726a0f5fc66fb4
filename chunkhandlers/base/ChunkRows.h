#pragma once
// The chunks of a stream reader as its next-chunks procedure hands them out
// (one row per piece of an archive file in a chunk), mapped into the reader's
// chunk map. Every handler's procedure returns the same columns; what differs
// is data: how chunk entries are keyed, which column gives an archive file's
// logical offset, and what column 30 carries (a hardware key that the handler
// makes readable for its media agent, or a plain text). Replication maps its
// own offsets per destination copy; readers with a source side only get one
// offset entry, for the source copy.
#include <string>

#include "catalog/values/CopyFlags.h"
#include "chunkhandlers/base/AMChunkHandlerTypes.h"

struct ChunkRowShape {
    bool keyByArchiveFile;           // an entry per (archive file, chunk); else per chunk
    bool logicalOffsetUncompressed;  // an archive file's logicalOffset is its uncompressed byte count
};

namespace amhx::chunkhandlers {

// Reader kinds that read a source copy only: their offsets are on that copy.
constexpr int kVerificationReader = 12;
constexpr int kRecoveryReader = 26;
// Chunk flags: the destination archive file copy has flag 0x8; file type 2
// data that goes through a NAS drive pool.
constexpr int kDestCopyFlag8 = 0x8;
constexpr int kChunkDestFlag8 = 0x4;
constexpr int kChunkNasFileType2 = 0x8;
constexpr int kNasFileType = 2;
using archmgr::catalog::values::kSingleInstancing;

inline bool readsSourceOnly(const AMStreamReaderInfo& reader) {
    return reader.opType == kVerificationReader || reader.opType == kRecoveryReader;
}

}  // namespace amhx::chunkhandlers

template <class Row>
AMStreamReaderInfo::ChunkKey chunkKeyOf(const Row& row, const ChunkRowShape& shape) {
    return {shape.keyByArchiveFile ? static_cast<uint32_t>(row.o_archFileId) : 0,
            static_cast<uint64_t>(row.o_archChunkId)};
}

// The chunk's own fields (not its text of column 30).
template <class Row>
void fillChunkEntry(AMVolumeChunkInfo& chunk, const Row& row, const AMStreamReaderInfo& reader) {
    using namespace amhx::chunkhandlers;
    chunk.archChunkId = row.o_archChunkId;
    chunk.quadrelId = row.o_quadrelId;
    chunk.volumeId = row.o_volumeId;
    chunk.fileMarkerNo = row.o_fileMarkerNo;
    chunk.chunkCreateTime = row.o_chunkCreateTime;
    chunk.chunkVersion = row.o_chunkVersion;
    chunk.chunkPhysicalSize = row.o_chunkPhysicalSize;
    chunk.chunkLogicalSize = row.o_chunkLogicalSize;
    chunk.flags = 0;
    if (row.o_destAFCopyFlags & kDestCopyFlag8) chunk.flags |= kChunkDestFlag8;
    const bool nas =
        reader.srcCopy.drivePoolType == AMCopyReservationInfo::kNASDrivePool || reader.isDestinationDrivePoolTypeNAS();
    if (row.o_fileType == kNasFileType && nas) chunk.flags |= kChunkNasFileType2;
}

template <class Row>
void fillArchFileEntry(AMArchFileInfo& file, const Row& row, const ChunkRowShape& shape) {
    file.archFileId = row.o_archFileId;
    file.backupJobId = row.o_backupJobId;
    file.backupStartTime = row.o_backupStartTime;
    file.backupEndTime = row.o_backupEndTime;
    file.appId = row.o_appId;
    file.appType = row.o_appType;
    file.clientId = row.o_clientId;
    file.fullCycleNum = row.o_fullCycleNum;
    file.lastChunkNumber = row.o_lastChunkNumber;
    file.chunkNumber = row.o_chunkNumber;
    file.physicalOffset = row.o_physicalOffset;
    file.logicalOffset = shape.logicalOffsetUncompressed ? row.o_unCompBytesSize : row.o_logicalOffset;
    file.physicalSize = row.o_physicalSize;
    file.logicalSize = row.o_logicalSize;
    file.archFileCopyFlags = row.o_archFileCopyFlags;
    file.extraFlags = row.o_extraFlags;
    if (row.o_srcEncKeyType > 0) file.extraFlags |= AMArchFileInfo::kSourceKeyTyped;
}

// The archive file's one offset entry, keyed by the reader's source copy. A
// reader that reads its source only has the offsets on that copy; any other
// record (a synthetic-full reader, or the empty record of a failed look-up)
// has the procedure's write offsets.
template <class Row>
void fillSourceOffset(AMArchFileInfo& file, const Row& row, const AMStreamReaderInfo& reader) {
    const AMCopyReservationInfo& source = reader.srcCopy;
    AMArchFileOffset& offset = file.offsets[source.copyId];
    if (offset.copyId != 0) return;
    offset.copyId = source.copyId;
    offset.encType = 0;
    offset.encKeyLen = 0;
    offset.flags = (source.dedupeFlags & amhx::chunkhandlers::kSingleInstancing) ? AMArchFileOffset::kDedupCopy : 0;
    const bool onSource = amhx::chunkhandlers::readsSourceOnly(reader);
    offset.physicalOffset = onSource ? row.o_physicalOffset : row.o_destPhysicalSize;
    offset.logicalOffset = onSource ? row.o_logicalOffset : row.o_destLogicalSize;
}

// One row for a reader with a source side only. Only the first row of a
// chunk, archive file or offset fills it; chunkText(column 30) gives the
// chunk's text once, when the chunk is first filled.
template <class Row, class ChunkText>
void takeSourceChunkRow(AMStreamReaderInfo& reader, const Row& row, const ChunkRowShape& shape,
                        ChunkText&& chunkText) {
    if (row.o_archChunkId == 0) return;
    AMVolumeChunkInfo& chunk = reader.chunks[chunkKeyOf(row, shape)];
    if (chunk.archChunkId == 0) {
        fillChunkEntry(chunk, row, reader);
        chunk.chunkHwEncKey = chunkText(row);
    }
    AMArchFileInfo& file = chunk.archFiles[static_cast<uint32_t>(row.o_archFileId)];
    if (file.archFileId == 0) fillArchFileEntry(file, row, shape);
    fillSourceOffset(file, row, reader);
}
