#include <string>
#include <tuple>
#include <vector>

#include "service/restorelookups/ChunkClipMsgs.h"
#include "tests/service/chunks/ChunkTestKit.h"

namespace {

constexpr uint64_t kClipRequest = 0x0D000089, kClipReply = 0x0D00008A;

struct Clip {
    int64_t chunkId;
    int64_t volumeId;
    std::string clip;
    bool operator==(const Clip&) const = default;
};

class ChunkClipsTest : public chunktest::ChunkTest {
protected:
    void SetUp() override {
        ChunkTest::SetUp();
        net.setSink([this](uint64_t, uint64_t, const void* data, size_t length) {
            if (length != sizeof(ZKA_GetAfileCClipResp_t)) return;
            const auto* reply = static_cast<const ZKA_GetAfileCClipResp_t*>(data);
            entriesSet = reply->entries != nullptr;
            for (uint32_t i = 0; i < reply->count; ++i)
                clips.push_back({reply->entries[i].chunkId, reply->entries[i].volumeId, reply->entries[i].clip});
        });
    }

    // A chunk of deployment chunkQuadrelId holding a piece of archive file 10 (deployment 2) on copy.
    void piece(long long chunkId, int archCopyId, int volumeId, const std::string& clip, int chunkQuadrelId = 2,
               int archFileId = 10) {
        sql("INSERT INTO archChunk (id, quadrelId, volumeId, cclip) VALUES (" + std::to_string(chunkId) + ", " +
            std::to_string(chunkQuadrelId) + ", " + std::to_string(volumeId) + ", '" + clip + "')");
        sql("INSERT INTO archChunkMapping (archChunkId, archFileId, quadrelId, archCopyId, chunkNumber, chunkQuadrelId)"
            " VALUES (" + std::to_string(chunkId) + ", " + std::to_string(archFileId) + ", 2, " +
            std::to_string(archCopyId) + ", 1, " + std::to_string(chunkQuadrelId) + ")");
    }

    ZKA_GetAfileCClipResp_t ask(uint64_t archFileId, uint64_t quadrelId, uint64_t archCopyId) {
        net.clearReplies();
        clips.clear();
        entriesSet = false;
        ZKA_GetAfileCClipReq_t req{archFileId, quadrelId, archCopyId};
        post(kClipRequest, req);
        return onlyReply<ZKA_GetAfileCClipResp_t>(kClipReply);
    }

    std::vector<Clip> clips;
    bool entriesSet = false;
};

// Every chunk of the archive file on the copy, in ascending chunk id; other
// copies and archive files do not count, and a chunk's volume keeps its sign.
TEST_F(ChunkClipsTest, TheChunksOfTheArchiveFileCopyComeInChunkIdOrder) {
    piece(5003, 5, 70, "clip-3");
    piece(5001, 5, -4, "clip-1");
    piece(5002, 5, 71, "");
    piece(6001, 6, 70, "other copy");
    piece(7001, 5, 70, "other file", 2, 11);
    piece(5004, 5, 72, "chunk of deployment 3", 3);
    // Chunk 5002 also of deployment 4 (no piece of the file), and chunk 5005 with a piece of archive file 10
    // of deployment 3.
    sql("INSERT INTO archChunk (id, quadrelId, volumeId, cclip) VALUES (5002, 4, 73, 'chunk 5002 of deployment 4'),"
        " (5005, 2, 74, 'piece of another deployment''s file');"
        "INSERT INTO archChunkMapping (archChunkId, archFileId, quadrelId, archCopyId, chunkNumber, chunkQuadrelId)"
        " VALUES (5005, 10, 3, 5, 1, 2)");
    const ZKA_GetAfileCClipResp_t reply = ask(10, 2, 5);
    EXPECT_EQ(reply.status, 0u);
    EXPECT_EQ(reply.count, 4u);
    const std::vector<Clip> expected = {
        {5001, -4, "clip-1"}, {5002, 71, ""}, {5003, 70, "clip-3"}, {5004, 72, "chunk of deployment 3"}};
    EXPECT_EQ(clips, expected);
}

// An archive file without chunks on the copy, or ids that no 32-bit column
// holds, is answered with status 0 and no entries.
TEST_F(ChunkClipsTest, NoChunksIsAnEmptyList) {
    piece(5001, 5, 70, "clip-1");
    for (const auto& [archFileId, quadrelId, archCopyId] :
         {std::tuple<uint64_t, uint64_t, uint64_t>{10, 2, 6}, {12, 2, 5}, {0x10000000Aull, 2, 5}, {10, 2, 0x100000005ull}}) {
        const ZKA_GetAfileCClipResp_t reply = ask(archFileId, quadrelId, archCopyId);
        EXPECT_EQ(reply.status, 0u);
        EXPECT_EQ(reply.count, 0u);
        EXPECT_FALSE(entriesSet);
    }
}

TEST_F(ChunkClipsTest, AFailedReadIsStatus2WithoutEntries) {
    piece(5001, 5, 70, "clip-1");
    injectFetchFault(2011);
    const ZKA_GetAfileCClipResp_t reply = ask(10, 2, 5);
    EXPECT_EQ(reply.status, 2u);
    EXPECT_EQ(reply.count, 0u);
    EXPECT_FALSE(entriesSet);
    EXPECT_EQ(linesWith("getAfileCClip(): Error retrieving cclip for archFileId [10] quadrelId [2] copy [5]: "), 1);
}

}  // namespace
