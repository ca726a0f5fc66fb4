#pragma once
// What one backup stream leaves in a fresh catalogue, written through the
// dispatcher in the order a media agent sends its requests: a new chunk id,
// its registration on the volume, its close and commit (asking for the next
// id), for each chunk, then the finalisation of the archive file on the copy.
// Archive file 10 of deployment 2 and storage policy 4, copy 5, job 31: chunk
// n (from 0) holds the file's bytes from n * kChunkBytes, on volume 70.
#include <cstdint>
#include <vector>

#include "service/archfilecopies/ArchFileCopyMsgs.h"
#include "service/chunks/ChunkIdMsgs.h"
#include "service/chunks/CloseChunkMsgs.h"
#include "tests/service/chunks/ChunkTestKit.h"

namespace chunktest {

class BackupStreamTest : public ChunkTest {
protected:
    static constexpr uint64_t kFile = 10, kQuadrel = 2, kPolicy = 4, kCopy = 5, kVolume = 70, kJob = 31;
    static constexpr int64_t kChunkBytes = 4096;
    static constexpr int kChunks = 3;

    void SetUp() override {
        ChunkTest::SetUp();
        sql("INSERT INTO archFile (id, quadrelId, archGroupId, jobId) VALUES (10, 2, 4, 31);"
            "INSERT INTO archFileCopy (archFileId, quadrelId, archCopyId) VALUES (10, 2, 5)");
    }

    template <class Resp, class Req>
    Resp send(uint64_t code, uint64_t replyCode, Req& request) {
        net.clearReplies();
        post(code, request);
        return onlyReply<Resp>(replyCode);
    }

    // Closes the chunk holding the archive file's piece at offset; the next chunk's id.
    int64_t close(int64_t chunkId, int64_t offset, bool last) {
        CloseChunkArchFile110Msg_t piece;
        piece.archFileId = kFile;
        piece.physicalOffset = piece.logicalOffset = offset;
        piece.physicalSize = piece.logicalSize = piece.unCompSize = kChunkBytes;
        piece.isLastChunk = last ? 1 : 0;
        piece.primaryObjects = 2;
        piece.jobId = kJob;
        ZKA_CloseChunk110Req_t request;
        request.jobId = kJob;
        request.quadrelId = kQuadrel;
        request.archCopyId = kCopy;
        request.archChunkId = chunkId;
        request.nextChunkIdMode = last ? 0 : 1;
        request.volumeId = kVolume;
        request.archFileCount = 1;
        request.archFiles = &piece;
        request.mediaAgentId = 8;
        const auto reply = send<ZKA_CloseChunkResp_t>(0x0D000197, 0x0D00001A, request);
        EXPECT_EQ(reply.status, 0) << "chunk " << chunkId;
        return reply.nextChunkId;
    }

    // The stream's chunks drawn, registered and committed in order: their ids
    // into chunks. Wrap in ASSERT_NO_FATAL_FAILURE.
    void writeChunks(std::vector<int64_t>& chunks) {
        net.clearReplies();
        postEmpty(0x0D00009B);
        int64_t chunkId = onlyReply<ZKA_GetNewChunkIdResp_t>(0x0D00009C).archChunkId;
        for (int n = 0; n < kChunks; ++n) {
            ASSERT_GT(chunkId, 0) << "chunk " << n;
            chunks.push_back(chunkId);
            ZKA_SetVolumeIdForChunk80Req_t registration;
            registration.archChunkId = chunkId;
            registration.archFileId = kFile;
            registration.quadrelId = kQuadrel;
            registration.archCopyId = kCopy;
            registration.volumeId = kVolume;
            ASSERT_EQ((send<ZKA_SetVolumeIdForChunk80Resp_t>(0x0D000144, 0x0D000145, registration).status), 0);
            chunkId = close(chunkId, n * kChunkBytes, n == kChunks - 1);
        }
        EXPECT_EQ(chunkId, 0) << "the last close asked for no next chunk";
    }

    // The archive file finalised on the copy with the request's flags: the reply's status.
    int64_t finalize(uint64_t flags = 0) {
        ZKA_AfileFinalizeCopyReq_t request;
        request.flags = flags;
        request.quadrelId = kQuadrel;
        request.archGroupId = kPolicy;
        request.archFileId = kFile;
        request.archCopyId = kCopy;
        return send<ZKA_AfileFinalizeCopyResp_t>(0x0D000009, 0x0D00000A, request).status;
    }

    // The whole stream: writeChunks, then finalize. Wrap in ASSERT_NO_FATAL_FAILURE.
    void writeStream(std::vector<int64_t>& chunks) {
        writeChunks(chunks);
        if (HasFatalFailure()) return;
        ASSERT_EQ(finalize(), 0);
    }
};

}  // namespace chunktest
