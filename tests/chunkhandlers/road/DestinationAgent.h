#pragma once
// The media agent of a destination copy, played through the service object's
// post as a real one sends its requests: it writes each chunk a stream reader
// was handed to the destination copy (the archive file copy made on first
// sight, a new chunk id, the chunk's volume, its close and commit with the
// pieces of its archive files) and finalises each archive file once all its
// chunks are there.
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "chunkhandlers/base/AMChunkHandlerTypes.h"
#include "platform/base/LocalDeployment.h"
#include "programs/road/RoadRequests.h"
#include "service/archfilecopies/ArchFileCopyMsgs.h"
#include "service/chunks/ChunkIdMsgs.h"
#include "service/chunks/CloseChunkMsgs.h"

namespace replicateroad {

constexpr road::Kind kCreateCopy{0x0D0000C6, 0x0D0000C7, "archive file copy"};

class DestinationAgent {
public:
    DestinationAgent(uint64_t policy, uint64_t copy, uint64_t volume, uint64_t jobId)
        : m_policy(policy), m_copy(copy), m_volume(volume), m_jobId(jobId) {}

    // Writes one handed-out chunk entry to the destination copy: "" or what failed.
    std::string write(const AMVolumeChunkInfo& chunk) {
        for (const auto& [archFileId, file] : chunk.archFiles)
            if (std::string failure = createCopy(archFileId); !failure.empty()) return failure;
        ZKA_GetNewChunkIdResp_t drawn;
        bool ok = m_session.ask(road::kNewChunkId, nullptr, 0, sizeof drawn, [&](const void* data) {
            drawn = *static_cast<const ZKA_GetNewChunkIdResp_t*>(data);
        });
        if (!ok || drawn.status != 0 || drawn.archChunkId <= 0) return "no chunk id";
        std::vector<CloseChunkArchFile110Msg_t> pieces;
        for (const auto& [archFileId, file] : chunk.archFiles) {
            ZKA_SetVolumeIdForChunk80Req_t placing;
            placing.archChunkId = drawn.archChunkId;
            placing.archFileId = archFileId;
            placing.quadrelId = kLocalDeployment;
            placing.archCopyId = m_copy;
            placing.volumeId = m_volume;
            const auto placed = m_session.ask<ZKA_SetVolumeIdForChunk80Resp_t>(road::kChunkVolume, placing, ok);
            if (!ok || placed.status != 0) return "chunk volume: " + std::to_string(placed.status);
            pieces.push_back(pieceOf(file));
        }
        ZKA_CloseChunk110Req_t close;
        close.jobId = m_jobId;
        close.quadrelId = kLocalDeployment;
        close.archCopyId = m_copy;
        close.archChunkId = drawn.archChunkId;
        close.volumeId = m_volume;
        close.archFileCount = static_cast<uint32_t>(pieces.size());
        close.archFiles = pieces.data();
        close.mediaAgentId = road::kMediaAgent;
        const auto closed = m_session.ask<ZKA_CloseChunkResp_t>(road::kCloseChunk, close, ok);
        if (!ok || closed.status != 0) return "close and commit: " + std::to_string(closed.status);
        for (const auto& [archFileId, file] : chunk.archFiles) {
            m_written[archFileId].insert(file.chunkNumber);
            if (static_cast<int>(m_written[archFileId].size()) == file.lastChunkNumber)
                if (std::string failure = finalize(archFileId); !failure.empty()) return failure;
        }
        return "";
    }

    const std::set<uint64_t>& finalized() const { return m_finalized; }

private:
    // The piece of an archive file in the copied chunk: where the source
    // chunk held it in the archive file, placed after what the destination
    // holds of the file already.
    CloseChunkArchFile110Msg_t pieceOf(const AMArchFileInfo& file) const {
        CloseChunkArchFile110Msg_t piece;
        piece.archFileId = static_cast<uint64_t>(file.archFileId);
        piece.chunkNumber = file.chunkNumber;
        const auto destination = file.offsets.find(static_cast<int>(m_copy));
        piece.physicalOffset = destination == file.offsets.end() ? 0 : destination->second.physicalOffset;
        piece.logicalOffset = file.logicalOffset;
        piece.physicalSize = file.physicalSize;
        piece.logicalSize = file.logicalSize;
        piece.unCompSize = file.logicalSize;
        piece.isLastChunk = file.chunkNumber == file.lastChunkNumber ? 1 : 0;
        piece.primaryObjects = 1;
        piece.jobId = m_jobId;
        return piece;
    }

    std::string createCopy(uint64_t archFileId) {
        if (!m_created.insert(archFileId).second) return "";
        ZKA_CreateAfileCopyReq_t request;
        request.quadrelId = kLocalDeployment;
        request.archGroupId = m_policy;
        request.archFileId = archFileId;
        request.archCopyId = m_copy;
        bool ok = false;
        const auto made = m_session.ask<ZKA_CreateAfileCopyResp_t>(kCreateCopy, request, ok);
        if (!ok || made.status != 0) return "archive file copy: " + std::to_string(made.status);
        return "";
    }

    std::string finalize(uint64_t archFileId) {
        ZKA_AfileFinalizeCopyReq_t request;
        request.quadrelId = kLocalDeployment;
        request.archGroupId = m_policy;
        request.archFileId = archFileId;
        request.archCopyId = m_copy;
        bool ok = false;
        const auto closed = m_session.ask<ZKA_AfileFinalizeCopyResp_t>(road::kFinalize, request, ok);
        if (!ok || closed.status != 0) return "finalisation: " + std::to_string(closed.status);
        m_finalized.insert(archFileId);
        return "";
    }

    uint64_t m_policy, m_copy, m_volume, m_jobId;
    road::RoadSession m_session{road::kMediaAgentName};
    std::set<uint64_t> m_created;
    std::map<uint64_t, std::set<int>> m_written;  // chunk numbers committed, by archive file
    std::set<uint64_t> m_finalized;
};

}  // namespace replicateroad
