// One backup stream's requests through the dispatcher, in the order a media
// agent sends them, on a fresh catalogue: a new chunk id, its registration on
// the volume, its close and commit (asking for the next id), for several
// chunks, then the finalisation of the archive file on the copy.
#include <set>
#include <vector>

#include "service/archfilecopies/ArchFileCopyMsgs.h"
#include "service/chunks/ChunkIdMsgs.h"
#include "service/chunks/CloseChunkMsgs.h"
#include "tests/service/chunks/ChunkTestKit.h"

namespace {

constexpr uint64_t kFile = 10, kQuadrel = 2, kPolicy = 4, kCopy = 5, kVolume = 70, kJob = 31;
constexpr int64_t kChunkBytes = 4096;
constexpr int kChunks = 3;

class BackupStreamTest : public chunktest::ChunkTest {
protected:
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
};

TEST_F(BackupStreamTest, ChunksAreDrawnRegisteredCommittedInOrderAndTheFileIsFinalised) {
    net.clearReplies();
    postEmpty(0x0D00009B);
    int64_t chunkId = onlyReply<ZKA_GetNewChunkIdResp_t>(0x0D00009C).archChunkId;
    std::vector<int64_t> chunks;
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
    EXPECT_EQ(std::set<int64_t>(chunks.begin(), chunks.end()).size(), chunks.size()) << "each chunk its own id";

    ZKA_AfileFinalizeCopyReq_t finalize;
    finalize.quadrelId = kQuadrel;
    finalize.archGroupId = kPolicy;
    finalize.archFileId = kFile;
    finalize.archCopyId = kCopy;
    EXPECT_EQ((send<ZKA_AfileFinalizeCopyResp_t>(0x0D000009, 0x0D00000A, finalize).status), 0);

    // Every chunk committed on the volume with its piece, numbered in order.
    for (int n = 0; n < kChunks; ++n) {
        const std::string chunk = std::to_string(chunks[n]);
        EXPECT_EQ(catalog.scalar("SELECT physicalSize FROM archChunk WHERE id = " + chunk + " AND volumeId = 70"),
                  kChunkBytes);
        EXPECT_EQ(catalog.scalar("SELECT chunkNumber FROM archChunkMapping WHERE archChunkId = " + chunk +
                                 " AND archFileId = 10 AND archCopyId = 5"),
                  n + 1);
        EXPECT_EQ(catalog.scalar("SELECT physicalOffset FROM archChunkMapping WHERE archChunkId = " + chunk),
                  n * kChunkBytes);
    }
    EXPECT_EQ(catalog.scalar("SELECT COUNT(*) FROM archChunk"), kChunks);
    EXPECT_EQ(catalog.scalar("SELECT lastChunkNumber FROM archFileCopy WHERE archFileId = 10 AND archCopyId = 5"),
              kChunks);
    EXPECT_EQ(catalog.scalar("SELECT physicalSize FROM archFileCopy WHERE archFileId = 10 AND archCopyId = 5"),
              kChunks * kChunkBytes);
}

}  // namespace
