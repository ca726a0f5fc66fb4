#include <cstdint>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include "frame/ArchiveManagerHX.h"
#include "service/mediaagents/MediaAgentMsgs.h"
#include "tests/service/mediaagents/MediaAgentTestKit.h"

namespace {

using matest::MediaAgentTest;

class PipePairTest : public MediaAgentTest {
protected:
    void SetUp() override {
        MediaAgentTest::SetUp();
        // Two pairs between client 900 and media agent 910; the second is stored
        // from the media agent's side.
        sql("INSERT INTO archPipeline (id, srcClientId, srcInterface, destClientId, destInterface, isActive) VALUES"
            " (1, 900, 'c-eth0', 910, 'm-eth0', 1), (2, 910, 'm-eth1', 900, 'c-eth1', 1),"
            " (3, 900, 'c-off', 910, 'm-off', 0)");
    }

    int pick(uint64_t src, uint64_t dest, uint64_t job, GetPipePairByRoundRobinRet_t& ret) {
        GetPipePairByRoundRobinArgs_t args;
        args.srcClientId = src;
        args.destClientId = dest;
        args.jobId = job;
        return hx.getPipePairByRoundRobin(&args, &ret);
    }
};

TEST_F(PipePairTest, JobsTakeTheConfiguredPairsInTurnOrientedToTheAskedSource) {
    std::vector<std::string> sources;
    for (uint64_t job = 1; job <= 4; ++job) {
        GetPipePairByRoundRobinRet_t ret;
        ASSERT_EQ(pick(900, 910, job, ret), 0);
        sources.push_back(ret.srcInterface + ">" + ret.destInterface);
    }
    EXPECT_EQ(sources, (std::vector<std::string>{"c-eth0>m-eth0", "c-eth1>m-eth1", "c-eth0>m-eth0", "c-eth1>m-eth1"}));

    // The other direction gets the media agent's interface as its source.
    GetPipePairByRoundRobinRet_t back;
    ASSERT_EQ(pick(910, 900, 5, back), 0);
    EXPECT_EQ(back.srcInterface, "m-eth0");
    EXPECT_EQ(back.destInterface, "c-eth0");

    // A configuration look-up sees a pair without taking a turn.
    const long long usesBefore = catalog.scalar("SELECT SUM(useCount_h) FROM archPipeline");
    GetPipePairByRoundRobinRet_t config;
    ASSERT_EQ(pick(900, 910, 0, config), 0);
    EXPECT_EQ(catalog.scalar("SELECT SUM(useCount_h) FROM archPipeline"), usesBefore);
}

// A client id from 2^31 to 2^32 - 1 is the negative number its column holds:
// media agent 2^32 - 5's pair is found and turned to the asked source whether
// the id comes widened with its sign or not.
TEST_F(PipePairTest, AClientIdFrom2To31IsTheNegativeIdItsColumnHolds) {
    sql("INSERT INTO archPipeline (id, srcClientId, srcInterface, destClientId, destInterface, isActive) VALUES"
        " (4, -5, 'u-eth0', 900, 'c-eth4', 1)");
    for (const uint64_t agent : {uint64_t{0xFFFFFFFB}, ~uint64_t{4}}) {
        GetPipePairByRoundRobinRet_t toAgent, fromAgent;
        ASSERT_EQ(pick(900, agent, 1, toAgent), 0) << agent;
        EXPECT_EQ(toAgent.srcInterface + ">" + toAgent.destInterface, "c-eth4>u-eth0") << agent;
        ASSERT_EQ(pick(agent, 900, 1, fromAgent), 0) << agent;
        EXPECT_EQ(fromAgent.srcInterface + ">" + fromAgent.destInterface, "u-eth0>c-eth4") << agent;
    }
}

TEST_F(PipePairTest, WithoutAPairTheClientsNetworkHostNamesAreUsed) {
    GetPipePairByRoundRobinRet_t ret;
    ASSERT_EQ(pick(900, 911, 1, ret), 0);
    EXPECT_EQ(ret.srcInterface, "client1.net");
    EXPECT_EQ(ret.destInterface, "ma2.net");

    sql("UPDATE APP_Client SET net_hostname = '' WHERE id = 900");
    GetPipePairByRoundRobinRet_t missing;
    EXPECT_EQ(pick(900, 911, 1, missing), 33);
    EXPECT_TRUE(missing.destInterface.empty());
    EXPECT_TRUE(capture.contains("ArMgrHX::getPipePairByRoundRobin(): ZKClient::getNetworkHostname() failed."));
}

TEST_F(PipePairTest, DatabaseErrorGives20) {
    zk::db::faults::injectNext(zk::db::faults::Point::Call, 2005, "archPipePairRoundRobin");
    GetPipePairByRoundRobinRet_t ret;
    EXPECT_EQ(pick(900, 910, 1, ret), 20);
    EXPECT_TRUE(capture.contains("Error retrieving interface pairs for Src [900] Dest [910]"));
}

// The turn is kept in the pair rows of the catalogue: choosers on several
// threads (each with its own service object and connection) must neither fail
// nor lose a turn, so the pairs stay evenly used.
TEST_F(PipePairTest, ConcurrentChoosersShareTheTurnsOnOneCatalogueFile) {
    constexpr int kThreads = 6;
    constexpr int kPicksEach = 20;
    std::mutex lock;
    std::map<std::string, int> picked;
    int failures = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            ArchiveManagerHX own(nullptr);
            for (int i = 0; i < kPicksEach; ++i) {
                GetPipePairByRoundRobinArgs_t args;
                args.srcClientId = 900;
                args.destClientId = 910;
                args.jobId = static_cast<uint64_t>(1000 + t * kPicksEach + i);
                GetPipePairByRoundRobinRet_t ret;
                const int rc = own.getPipePairByRoundRobin(&args, &ret);
                std::lock_guard<std::mutex> guard(lock);
                if (rc != 0)
                    ++failures;
                else
                    ++picked[ret.srcInterface];
            }
        });
    }
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(failures, 0);
    EXPECT_EQ(picked["c-eth0"], kThreads * kPicksEach / 2);
    EXPECT_EQ(picked["c-eth1"], kThreads * kPicksEach / 2);
    EXPECT_EQ(catalog.scalar("SELECT SUM(useCount_h) FROM archPipeline"), kThreads * kPicksEach);
}

}  // namespace
