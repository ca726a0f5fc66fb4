#pragma once
// The chunkMsg elements with which a stream reader's report reaches a
// procedure: one empty element per chunk, side by side without a root.
// A real XML parser reads them, so an escaped error text comes back as the
// reader's own text; the values then reach SQL only as bound parameters.
#include <optional>
#include <string>
#include <vector>

namespace archmgr::catalog {

// One chunk of the report.
struct ChunkMsgRow {
    long long chunkId = 0;
    long long chunkQuadrelId = 0;  // 0 when the element does not carry it
    long long unCompBytesSize = 0;
    long long skippedReason = 0;
    long long errorCode = 0;
    std::string errorString;
};

// The chunks in document order (none for an empty document); nothing when the
// document holds anything but empty chunkMsg elements, or a number attribute
// other than chunkQuadrelId is missing or not the decimal of a 64-bit word.
std::optional<std::vector<ChunkMsgRow>> readChunkMsgRows(const std::string& document);

// One volume range of a dedup-database recovery reader's report: a VolMsg
// element around the chunkMsg elements of its chunks.
struct VolMsgRow {
    long long volumeId = 0;
    long long minChunkId = 0;
    long long maxChunkId = 0;
    long long chunkQuadrelId = 0;
    std::vector<ChunkMsgRow> chunks;
};

// The volumes in document order (none for an empty document); nothing when
// the document holds anything but VolMsg elements of chunkMsg elements, or a
// number attribute is missing or not the decimal of a 64-bit word.
std::optional<std::vector<VolMsgRow>> readVolMsgRows(const std::string& document);

}  // namespace archmgr::catalog
