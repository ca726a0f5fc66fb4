#pragma once
// The chunkMsg elements with which a handler hands a reader's chunk list to a
// report procedure: one empty element per chunk, side by side, with no root,
// declaration or separator. The verification handler sends them as the whole
// document; the dedup-database recovery handler puts them inside the element
// of each volume. The forms differ only in their attributes (as data below).
// The error text is the media agent's: it is escaped, so it reaches the
// procedure's XML parser as its own text and can add no markup.
#include <cstdint>
#include <string>

#include "chunkhandlers/base/AMChunkReportRecords.h"

struct ChunkMsgForm {
    bool withQuadrelId;    // the chunkQuadrelId attribute after chunkId
    bool signedErrorCode;  // ErrorCode as a signed decimal (else unsigned)
};

// Verification: chunkId, chunkQuadrelId, UnCompBytesSize, SkippedReason, ErrorCode (unsigned), ErrorString.
inline constexpr ChunkMsgForm kVerifyChunkMsg{true, false};
// Dedup-database recovery: chunkId, UnCompBytesSize, SkippedReason, ErrorCode (signed), ErrorString.
inline constexpr ChunkMsgForm kRecoverChunkMsg{false, true};

// Appends the element of one chunk.
void appendChunkMsg(std::string& document, const ChunkReportEntry& chunk, const ChunkMsgForm& form);
// The elements of a chunk list in list order; empty for no chunks.
std::string chunkMsgDocument(const ChunkReportEntry* chunks, uint32_t count, const ChunkMsgForm& form);
// The VolMsg element of each volume of a recovery reader's report, in list
// order, around the chunkMsg elements (recovery form) of its chunks; empty for
// no volumes.
std::string volMsgDocument(const VolumeReportEntry* volumes, uint32_t count);
