#pragma once
// What the four chunk look-ups of a restore share: the reply under
// construction with the key text and pieces it points at, the chunk found,
// the check of the request's archive file list, the chunk's hardware key
// re-wrapped for the caller and the log lines of failed media-manager steps.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "frame/ArchiveManagerHX.h"
#include "frame/records/Status.h"
#include "service/restorelookups/ChunkLookupMsgs.h"
#include "service/restorelookups/ChunkMedia.h"

namespace amhx::restorelookups {

// Status words of the chunk look-up replies beyond the shared ones.
constexpr int kStatusNoChunk = 3;
constexpr int kStatusNextChunkDatabaseError = 4;

// The chunk that holds the piece sought, and the piece.
struct FoundChunk {
    long long chunkId = 0;
    int chunkQuadrelId = 0;
    int volumeId = 0;
    int fileMarkerNo = 0;
    int version = 0;
    long long physicalSize = 0;
    long long logicalSize = 0;
    std::string hwEncKey;  // stored form; empty when the chunk has none
};

// The context of a request's log lines.
struct LookupLog {
    EvDebug& log;
    const char* tag;
    long long jobId;
};

// A reply and what it points at, kept until it is sent.
template <class Resp>
class ChunkReply {
public:
    ChunkReply() { record.encKey = m_key; }
    ChunkReply(const ChunkReply&) = delete;
    ChunkReply& operator=(const ChunkReply&) = delete;

    void fill(const FoundChunk& chunk) {
        record.archChunkId = chunk.chunkId;
        record.volumeId = chunk.volumeId;
        record.fileMarkerNo = chunk.fileMarkerNo;
        record.chunkVersion = chunk.version;
        record.physicalSize = chunk.physicalSize;
        record.logicalSize = chunk.logicalSize;
    }
    // Room for count pieces, zeroed.
    ChunkMappingMsg_t* allocateEntries(uint32_t count) {
        m_entries.assign(count, ChunkMappingMsg_t{});
        record.count = count;
        record.entries = m_entries.empty() ? nullptr : m_entries.data();
        return record.entries;
    }
    char* keyText() { return m_key; }
    // Sends the reply with the status: the send result.
    int send(ArchiveManagerHX& hx, int status) {
        record.status = static_cast<uint64_t>(static_cast<int64_t>(status));
        return hx.sendRequestReply(&record, sizeof(record));
    }

    Resp record;

private:
    char m_key[kChunkKeyTextSize] = {};
    std::vector<ChunkMappingMsg_t> m_entries;
};

// The first listed archive file id, or nothing (logged) when the request
// lists none: a count of 0 or a null list.
std::optional<uint64_t> firstListedFile(const LookupLog& log, uint32_t count, const uint64_t* archFileIds);

// The chunk's hardware key under the caller's network password into keyText
// (kChunkKeyTextSize bytes): 0, also for a chunk without a key; 33 when the
// request names no caller host; 2 when the caller has no network password (or
// an empty one) or the key cannot be re-wrapped, the text then empty.
int rewrapHardwareKey(ArchiveManagerHX& hx, const LookupLog& log, const FoundChunk& chunk, const char* callerHost,
                      char* keyText);

// Logs a failed media-manager step of the chunk's look-up; withCallerHost
// names the caller in the line of the medium.
void logMediaFailure(const LookupLog& log, const FoundChunk& chunk, const char* callerHost,
                     const MediaFailure& failure, bool withCallerHost);

// Logs a failed read of the piece sought: by offset, or after the current chunk.
void logOffsetLookupFailure(const LookupLog& log, const ZKA_GetChunkReq70_t& req, uint64_t archFileId,
                            const char* error);
void logNextLookupFailure(const LookupLog& log, const ZKA_GetNextChunkReq70_t& req, uint64_t archFileId,
                          const char* error);

// The reply status of a failed media-manager step: its error code, or 2 when the step left none.
int mediaStatus(const MediaFailure& failure);

}  // namespace amhx::restorelookups
