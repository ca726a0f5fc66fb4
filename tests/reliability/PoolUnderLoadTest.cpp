// Many sessions posting, at once and in a loop, requests whose handlers read a
// second table while the first one still holds its connection: every request
// is answered, and rightly, however few connections the pool may open.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <latch>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "frame/ArchiveManagerHX.h"
#include "platform/db/DBConnection.h"
#include "platform/net/InProcessNetwork.h"
#include "platform/net/ZkSessionSend.h"
#include "platform/net/zksDatabuf.h"
#include "platform/settings/Settings.h"
#include "service/common/CommonMsgs.h"
#include "service/lookups/ConvertCopyMsgs.h"
#include "tests/support/TestCatalog.h"

namespace {

using Clock = std::chrono::steady_clock;

// Each request with the reply it must get: policy 5's copy 18 has precedence
// 2, and volume 70 holds a chunk with a piece of an archive file.
struct Exchange {
    uint64_t code;
    uint64_t request[2];
    uint64_t replyCode;
    uint64_t reply[2];
    size_t requestSize;
};
constexpr Exchange kExchanges[] = {
    {0x0D000180, {5, 18}, 0x0D000181, {2, 0}, 16},  // copy id to precedence: precedence 2, status 0
    {0x0D000043, {5, 2}, 0x0D000044, {18, 0}, 16},  // precedence to copy id: copy 18, status 0
    {0x0D00005F, {70, 0}, 0x0D000060, {2, 1}, 8},   // volume check: in use
};
static_assert(sizeof(ZKA_ConvertCopyIdToPrecResp_t) == 16 && sizeof(ZKA_ConvertPrecToCopyIdResp_t) == 16 &&
              sizeof(ZKA_CheckVolumeForAfilesResp_t) == 16);

class PoolUnderLoad : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(catalog.exec("INSERT INTO archGroup (id, defaultCopy, name) VALUES (5, 17, 'sp5');"
                               "INSERT INTO archGroupCopy (id, archGroupId, copy) VALUES (17, 5, 1), (18, 5, 2);"
                               "INSERT INTO archChunk (id, quadrelId, volumeId) VALUES (1, 2, 70), (2, 2, 70);"
                               "INSERT INTO archChunkMapping (archChunkId, archFileId, quadrelId, chunkQuadrelId)"
                               " VALUES (2, 5, 2, 2);"),
                  0);
        // A request that waited for a connection the pool never gives shows
        // as a failed reply within seconds, not after the default half minute.
        zk::db::setDefaultQueryTimeout(10);
    }
    void TearDown() override {
        zk::db::setDefaultQueryTimeout(30);
        zk::settings::erase("Database", "MAX_CONNECTIONS");
        zk::settings::resetOnceValues();
        zk::db::closeIdleConnections();
    }

    static void capConnections(const char* cap) {
        zk::settings::set("Database", "MAX_CONNECTIONS", cap);
        zk::settings::resetOnceValues();
    }

    // Runs the sessions, each on its own thread, every session posting every
    // exchange rounds times; the replies that were missing or wrong. A
    // session stops at its first: one that waited out its time-out would
    // only wait again.
    static std::vector<std::string> runSessions(int sessions, int rounds) {
        std::latch together(sessions);
        std::mutex lock;
        std::vector<std::string> faults;
        std::vector<std::thread> threads;
        for (int s = 0; s < sessions; ++s)
            threads.emplace_back([&, s] {
                InProcessNetwork net("mediaagent1");
                ZkSessionSend session(&net);
                ArchiveManagerHX hx(&session);
                together.arrive_and_wait();
                for (int r = 0; r < rounds; ++r)
                    for (const Exchange& e : kExchanges) {
                        uint64_t request[2] = {e.request[0], e.request[1]};
                        zksDatabuf buffer{e.requestSize, e.requestSize, 0, request};
                        net.clearReplies();
                        hx.post(e.code, 0, &buffer);
                        std::string fault = check(e, net);
                        if (fault.empty()) continue;
                        std::lock_guard<std::mutex> guard(lock);
                        faults.push_back("session " + std::to_string(s) + ": " + fault);
                        return;
                    }
            });
        for (auto& thread : threads) thread.join();
        return faults;
    }

    static std::string check(const Exchange& e, InProcessNetwork& net) {
        const auto& replies = net.replies();
        if (replies.size() != 1) return "code " + std::to_string(e.code) + ": " + std::to_string(replies.size()) + " replies";
        uint64_t got[2] = {};
        if (replies[0].code != e.replyCode || replies[0].bytes.size() != sizeof(got))
            return "code " + std::to_string(e.code) + ": reply code " + std::to_string(replies[0].code);
        std::memcpy(got, replies[0].bytes.data(), sizeof(got));
        if (got[0] != e.reply[0] || got[1] != e.reply[1])
            return "code " + std::to_string(e.code) + ": reply {" + std::to_string(got[0]) + ", " +
                   std::to_string(got[1]) + "}";
        return {};
    }

    zk::test::TestCatalog catalog;
};

TEST_F(PoolUnderLoad, OneSessionMoreThanTheCapAllFinishRightly) {
    constexpr int kCap = 2;
    capConnections("2");
    const std::vector<std::string> faults = runSessions(kCap + 1, 150);
    for (size_t i = 0; i < faults.size() && i < 10; ++i) ADD_FAILURE() << faults[i];
    EXPECT_TRUE(faults.empty()) << faults.size() << " replies missing or wrong";
    EXPECT_LE(zk::db::openConnections(), size_t(2 * kCap)) << "the connections past twice the cap were closed again";
}

TEST_F(PoolUnderLoad, TwoHundredFiftySixSessionsFinishWithinTheBound) {
    const auto start = Clock::now();
    const std::vector<std::string> faults = runSessions(256, 10);
    const auto took = std::chrono::duration_cast<std::chrono::seconds>(Clock::now() - start);
    for (size_t i = 0; i < faults.size() && i < 10; ++i) ADD_FAILURE() << faults[i];
    EXPECT_TRUE(faults.empty()) << faults.size() << " replies missing or wrong";
    EXPECT_LT(took.count(), 120) << "the sessions took " << took.count() << " s";
}

}  // namespace
