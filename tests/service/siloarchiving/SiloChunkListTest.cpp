// The chunks that a silo copy archives, in both versions of the request,
// served through post and read from the reply while its block is alive.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include <array>
#include <fstream>
#include <string>
#include <vector>

#include "Db/Proc/archGetSiloChunksByCopy.h"
#include "frame/ArchiveManagerHX.h"
#include "platform/db/DBFaults.h"
#include "platform/log/LogCapture.h"
#include "platform/net/InProcessNetwork.h"
#include "platform/net/ZkSessionSend.h"
#include "platform/net/zksDatabuf.h"
#include "service/siloarchiving/SiloMsgs.h"
#include "tests/service/siloarchiving/SiloFixture.h"
#include "tests/support/ProcedureStandIn.h"

namespace {

using namespace silotest;
namespace Col = zkfam::ArchGetSiloChunksByCopy_col;

std::string chunkText(int64_t chunk) { return std::to_string(chunk); }
std::string chunkText(const SiloChunkMsg_t& chunk) {
    return std::to_string(chunk.chunkId) + "/" + std::to_string(chunk.chunkToSiloFlags);
}

// The reply as text: "status quadrel guid | mount path: volume@store [chunks] ... | ...",
// with "gap" where an entry does not follow the one before it in the block.
template <class Chunk>
std::string describe(const ZKA_ListSiloChunkResp<Chunk>& reply) {
    std::string text = std::to_string(reply.status) + " " + std::to_string(reply.quadrelNumber) + " " + reply.qdGUID;
    if (reply.numOfMountPaths == 0) return text + (reply.mountPaths ? " stray block" : "");
    const SiloVolumeMsg<Chunk>* nextVolume = reply.mountPaths[0].volumes;
    const Chunk* nextChunk = nextVolume->chunks;
    for (uint32_t p = 0; p < reply.numOfMountPaths; ++p) {
        const auto& path = reply.mountPaths[p];
        text += " | " + std::to_string(path.mountPathId) + " " + path.mountPathName + " " + path.userName + " " +
                path.password + ":";
        if (path.volumes != nextVolume) text += " gap";
        for (int v = 0; v < path.numOfVolumes; ++v, ++nextVolume) {
            const auto& volume = path.volumes[v];
            text += " " + std::to_string(volume.volumeId) + "@" + std::to_string(volume.SIDBStoreId) + " [";
            if (volume.chunks != nextChunk) text += "gap ";
            for (int c = 0; c < volume.numOfChunks; ++c, ++nextChunk)
                text += (c ? " " : "") + chunkText(volume.chunks[c]);
            text += "]";
        }
    }
    return text;
}

class SiloChunkListTest : public SiloFixture {
protected:
    // Posts the request of the version and describes the reply inside the send.
    template <class Req, class Chunk>
    std::string list(uint64_t code, uint64_t copyId, const char* hostClient = nullptr, const std::string& peer = "ma2",
                     InProcessPeer kind = InProcessPeer::Remote) {
        InProcessNetwork net(peer, kind);
        std::string text = "no reply";
        net.setSink([&](uint64_t replyCode, uint64_t, const void* data, size_t length) {
            EXPECT_EQ(replyCode, code + 1);
            EXPECT_EQ(length, sizeof(ZKA_ListSiloChunkResp<Chunk>));
            text = describe(*static_cast<const ZKA_ListSiloChunkResp<Chunk>*>(data));
        });
        ZkSessionSend session(&net);
        ArchiveManagerHX hx(&session);
        Req req;
        req.jobId = 77;
        req.copyId = copyId;
        req.hostClient = hostClient;
        zksDatabuf buffer{sizeof req, sizeof req, 0, &req};
        hx.post(code, 0, &buffer);
        EXPECT_EQ(net.replies().size(), 1u);
        return text;
    }

    std::string list80(uint64_t copyId, const char* hostClient = nullptr, const std::string& peer = "ma2") {
        return list<ZKA_ListSiloChunk80Req_t, int64_t>(0x0D000122, copyId, hostClient, peer);
    }
    std::string listNew(uint64_t copyId, const char* hostClient = nullptr, const std::string& peer = "ma2",
                        InProcessPeer kind = InProcessPeer::Remote) {
        return list<ZKA_ListSiloChunkReq_t, SiloChunkMsg_t>(0x0D00016A, copyId, hostClient, peer, kind);
    }
};

// Mount path A (volume 1: chunks 10 and 11; volume 2: chunk 12) and mount path
// B (volume 3: chunk 13); the archived volume 4 and the other copy's volume 5
// stay out.
TEST_F(SiloChunkListTest, BothVersionsGroupTheChunksByMountPathAndVolume) {
    EXPECT_EQ(list80(kSiloCopy), "0 77 guid-77 | 1 A ua enc-a: 1@1 [10 11] 2@1 [12] | 2 B ub enc-b: 3@1 [13]");
    EXPECT_EQ(listNew(kSiloCopy),
              "0 77 guid-77 | 1 A ua enc-a: 1@1 [10/0 11/0] 2@1 [12/0] | 2 B ub enc-b: 3@1 [13/0]");
    EXPECT_TRUE(capture.contains("Got numOfMountPaths [2] numOfVolumes [3] numOfChunks [4] for copyId [201] "
                                 "hostClientId [0]."));
    EXPECT_FALSE(capture.contains("enc-a"));  // logins go out as stored and are never logged
}

TEST_F(SiloChunkListTest, MediaAgentNamedByNameOrHostNameNarrowsTheMountPaths) {
    // ma3 reaches mount path A only through a data path of another copy.
    sql("INSERT INTO MMDataPath (DataPathId, CopyId, DrivePoolId, HostClientId) VALUES (4, 102, 1, 912)");
    const struct Case {
        const char* hostClient;
        std::string expected;
    } cases[] = {
        {"ma1", "0 77 guid-77 | 1 A ua enc-a: 1@1 [10/0 11/0] 2@1 [12/0]"},
        {"ma2.example.com", "0 77 guid-77 | 2 B ub enc-b: 3@1 [13/0]"},
        {"ma3", "0 0 "},  // a media agent without a data path of either copy: nothing to list
        {"nobody", "2 0 "},
    };
    for (const Case& c : cases) EXPECT_EQ(listNew(kSiloCopy, c.hostClient), c.expected) << c.hostClient;
    EXPECT_TRUE(capture.contains("getClientId returns error [100] for hostClient [nobody]"));
}

TEST_F(SiloChunkListTest, EmptyListingAndInvalidCopy) {
    EXPECT_EQ(list80(kOtherSiloCopy, nullptr, "ma3"), "2 0 ");
    EXPECT_EQ(listNew(kOtherSiloCopy, nullptr, "ma3"), "0 0 ");
    EXPECT_TRUE(capture.contains("numOfChunks [0] for copyId [202] hostClientId [0]. Return immediately."));
    EXPECT_EQ(list80(0), "9 0 ");
    EXPECT_EQ(listNew(0), "9 0 ");
    EXPECT_TRUE(capture.contains("Invalid copyId [0]"));
}

TEST_F(SiloChunkListTest, AnUnsentListingIsLogged) {
    InProcessNetwork net("ma2");
    net.setFailSends(true);
    ZkSessionSend session(&net);
    ArchiveManagerHX hx(&session);
    ZKA_ListSiloChunkReq_t req;
    req.jobId = 77;
    req.copyId = kSiloCopy;
    req.hostClient = nullptr;
    zksDatabuf buffer{sizeof req, sizeof req, 0, &req};
    hx.post(0x0D00016A, 0, &buffer);
    EXPECT_TRUE(net.replies().empty());
    EXPECT_TRUE(capture.contains("Error sending response: ["));
}

// The media agents of the silo copy's and of its dedup copy's data paths are
// served, and the server's own processes; no one else.
TEST_F(SiloChunkListTest, OnlyMediaAgentsOfTheCopyOrItsSourceAreServed) {
    const struct Case {
        const char* peer;
        InProcessPeer kind;
        bool served;
    } cases[] = {
        {"ma1", InProcessPeer::Remote, true},   // dedup copy
        {"ma2", InProcessPeer::Remote, true},   // silo copy
        {"ma3", InProcessPeer::Remote, false},  // a media agent of another copy
        {"stranger", InProcessPeer::Remote, false},
        {"zkd", InProcessPeer::LocalHostProcess, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(listNew(kSiloCopy, nullptr, c.peer, c.kind).substr(0, 2), c.served ? "0 " : "2 ") << c.peer;
    EXPECT_TRUE(capture.contains("is not a media agent of the copy or of its source copy: the request is refused."));
}

// {mount path, volume, chunk, flags} of each row the stand-in procedure
// answers; the counts row first (mount paths negated).
using StandInRows = std::vector<std::array<long long, 4>>;
StandInRows g_rows;

int standInChunksBody(zk::db::ProcCall& call) {
    for (const auto& r : g_rows) {
        zk::db::DBRowValues row(zkfam::ArchGetSiloChunksByCopy_columnCount, zk::db::DBValue(0LL));
        const bool counts = &r == &g_rows.front();
        row[Col::o_qdGUID] = std::string(counts ? "" : "g");
        row[Col::o_MountPathName] = std::string(counts ? "" : "path");
        row[Col::o_UserName] = std::string(counts ? "" : "u");
        row[Col::o_UserPassword] = std::string(counts ? "" : "p");
        row[Col::o_VolumeName] = std::string();
        row[Col::o_QuadrelNumber] = counts ? 0LL : 7LL;
        row[Col::o_SIDBStoreId] = counts ? 0LL : 3LL;
        row[Col::o_MountPathId] = r[0];
        row[Col::o_VolumeId] = r[1];
        row[Col::o_ChunkId] = r[2];
        row[Col::o_ChunkToSiloFlags] = r[3];
        call.yield(row);
    }
    return 0;
}

// Rows that the counts of row 1 do not describe answer status 2 without
// entries; nothing is written outside the block.
TEST_F(SiloChunkListTest, RowsThatDoNotMatchTheCountsAnswerStatusTwo) {
    zk::test::ProcedureStandIn standIn("archGetSiloChunksByCopy", &standInChunksBody);
    const struct Case {
        const char* what;
        StandInRows rows;
        std::string expected;
    } cases[] = {
        {"rows as counted", {{-1, 1, 1, 0}, {5, 8, 10, -1}}, "0 7 g | 5 path u p: 8@3 [10/-1]"},
        {"a negative count", {{1, 1, 1, 0}, {5, 8, 10, 0}}, "2 0 "},
        {"more chunks than counted", {{-1, 1, 1, 0}, {5, 8, 10, 0}, {5, 8, 11, 0}}, "2 0 "},
        {"fewer chunks than counted", {{-1, 1, 2, 0}, {5, 8, 10, 0}}, "2 0 "},
        {"more volumes than counted", {{-1, 1, 2, 0}, {5, 8, 10, 0}, {5, 9, 11, 0}}, "2 0 "},
        {"more mount paths than counted", {{-1, 2, 2, 0}, {5, 8, 10, 0}, {6, 9, 11, 0}}, "2 0 "},
        {"a volume left without chunks", {{-1, 2, 1, 0}, {5, 8, 10, 0}}, "2 0 "},
        {"counts without a mount path", {{0, 1, 1, 0}, {5, 8, 10, 0}}, "2 0 "},
    };
    for (const Case& c : cases) {
        g_rows = c.rows;
        EXPECT_EQ(listNew(kSiloCopy), c.expected) << c.what;
        EXPECT_EQ(list80(kSiloCopy).substr(0, 2), c.expected.substr(0, 2)) << c.what;
    }
    EXPECT_TRUE(capture.contains("copyId [201]: the chunk rows do not match the counts of the first row."));
}

// The address sanitizer's allocator stops the process on a failed allocation
// instead of answering null, so the out-of-memory answer is seen only without it.
#if defined(__SANITIZE_ADDRESS__)
#define SILO_ALLOCATION_CAN_FAIL 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define SILO_ALLOCATION_CAN_FAIL 0
#endif
#endif
#ifndef SILO_ALLOCATION_CAN_FAIL
#define SILO_ALLOCATION_CAN_FAIL 1
#endif

// Counts that no block can hold answer out of memory without entries. The
// address space is held to a little more than the process has, so that the
// block cannot be had on any machine.
TEST_F(SiloChunkListTest, CountsBeyondMemoryAnswerOutOfMemory) {
    if (!SILO_ALLOCATION_CAN_FAIL) GTEST_SKIP() << "the address sanitizer stops a failed allocation";
    zk::test::ProcedureStandIn standIn("archGetSiloChunksByCopy", &standInChunksBody);
    g_rows = {{-0x7FFFFFFF, 0x7FFFFFFF, 0x7FFFFFFF, 0}, {5, 8, 10, 0}};
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_AS, &saved), 0);
    unsigned long long pages = 0;
    std::ifstream("/proc/self/statm") >> pages;
    ASSERT_GT(pages, 0u);
    rlimit tight = saved;
    tight.rlim_cur = pages * static_cast<unsigned long long>(sysconf(_SC_PAGESIZE)) + (1ull << 30);
    ASSERT_EQ(setrlimit(RLIMIT_AS, &tight), 0);
    const std::string newForm = listNew(kSiloCopy);
    const std::string oldForm = list80(kSiloCopy);
    setrlimit(RLIMIT_AS, &saved);
    EXPECT_EQ(newForm, "268435466 0 ");
    EXPECT_EQ(oldForm, "268435466 0 ");
    EXPECT_TRUE(capture.contains("Unable to allocate memory ["));
}

TEST_F(SiloChunkListTest, DatabaseErrorAnswersStatusTwo) {
    zk::db::faults::injectNext(zk::db::faults::Point::Call, 2011, "archGetSiloChunksByCopy");
    EXPECT_EQ(list80(kSiloCopy), "2 0 ");
    EXPECT_TRUE(capture.contains("copyId [201]: "));
}

}  // namespace
