/*
 * Checks the requests that tell a client how its data pipe is set up: agent count, compression
 * place, write speed, interface pairs and lists of pairs. Network tests go through post(), which
 * lays a request out as 64-bit words for `served`; the sink then turns the reply into a Seen while
 * its pointers are still valid. Other tests call `hx` in process and check the result records and
 * return values. Rows from SetUp feed most answers, while injected faults, recorded procedure
 * inputs and the platform's list answer are shared state that tests set right before the request
 * and clear afterwards where they would linger.
 */
#include <cstdlib>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "frame/ArchiveManagerHX.h"
#include "frame/records/InProcessArgs.h"
#include "platform/clients/ArMgrDBInterface.h"
#include "platform/db/DBFaults.h"
#include "platform/net/InProcessNetwork.h"
#include "platform/net/ZkSessionSend.h"
#include "platform/net/zksDatabuf.h"
#include "service/datapath/PipeConfigMsgs.h"
#include "tests/service/mediaagents/MediaAgentTestKit.h"
#include "tests/support/ProcedureStandIn.h"
#include "tests/support/RecordingProcedure.h"

namespace {

using zk::db::faults::injectNext;
using zk::db::faults::Point;
using Pairs = std::vector<std::pair<std::string, std::string>>;

// A reply as it reached the peer, its texts read before the handler frees them.
struct Seen {
    // Fields that a reply type lacks keep these defaults. post() resets `seen` first, so a code of
    // 0 means that no reply came.
    uint64_t code = 0;
    uint64_t status = 0;
    uint64_t numNWAgents = 0;
    uint64_t compressWhere = 0;
    uint64_t writeSpeed = 0;
    std::string src, dest;
    Pairs pairs;
};

// Keeps a null pointer apart from an empty string; building a std::string from null would be
// undefined.
std::string text(const char* value) { return value ? value : "<null>"; }

// The numbers that the pipe configuration replies share.
template <class Resp>
void readCounts(Seen& s, const Resp& r) {
    s.status = r.status;
    s.numNWAgents = r.numNWAgents;
    s.compressWhere = r.compressWhere;
}

// Subclient 500 (client1, Windows) has its pipe configuration row; subclient
// 501 (a Unix file system of dest15) has none, so its default is one network
// agent. client1 (900) has active pairs with ma1 (910) twice and with ma2
// (911), the latter stored from ma2's side, and an inactive one with ma3 (912).
class PipeConfigRequestsTest : public matest::MediaAgentTest {
protected:
    void SetUp() override {
        MediaAgentTest::SetUp();
        sql("INSERT INTO APP_Application (id, clientId, appTypeId, instance, backupSet, subclientName) VALUES"
            " (501, 922, 17, 1, 1, 'default');"
            "INSERT INTO archPipeConfig (appNumber, compressWhere, numNWAgents, NWWriteSpeed) VALUES (500, 1, 4, 300);"
            "INSERT INTO archPipeline (id, srcClientId, srcInterface, destClientId, destInterface, isActive) VALUES"
            " (1, 900, 'c-eth0', 910, 'm1-eth0', 1), (2, 911, 'm2-eth0', 900, 'c-eth1', 1),"
            " (3, 900, 'c-off', 912, 'm3-off', 0), (4, 900, 'c-eth2', 910, 'm1-eth2', 1)");
        net.setSink([this](uint64_t code, uint64_t, const void* data, size_t) { seen = read(code, data); });
        // The list answer is held outside the fixture, so it is reset before and after each test
        // and one test's pairs cannot reach the next.
        zk::clients::resetMangledDIPListAnswer();
    }
    void TearDown() override { zk::clients::resetMangledDIPListAnswer(); }

    // The reply's own code selects the record type to cast to. A code not listed here gives a Seen
    // with nothing but the code filled in.
    static Seen read(uint64_t code, const void* data) {
        Seen s;
        s.code = code;
        if (code == 0x0D000012) {
            const auto* r = static_cast<const ZKA_GetPipeConfigResp_t*>(data);
            readCounts(s, *r);
            s.src = text(r->srcInterface);
            s.dest = text(r->destInterface);
        } else if (code == 0x0D000098) {
            readCounts(s, *static_cast<const ZKA_GetCompressionSettingResp_t*>(data));
        } else if (code == 0x0D0000E7) {
            const auto* r = static_cast<const ZKA_GetDataPipeConfigInfoResp_t*>(data);
            readCounts(s, *r);
            s.writeSpeed = r->writeSpeed;
        } else if (code == 0x0D0000F3) {
            const auto* r = static_cast<const ZKA_GetMangledInterfacePairResp_t*>(data);
            s.status = r->status;
            s.src = text(r->mangledSrcHostName);
            s.dest = text(r->mangledDstHostName);
        } else if (code == 0x0D00014F) {
            const auto* r = static_cast<const ZKA_GetMangledDIPListResp_t*>(data);
            s.status = r->status;
            for (uint32_t i = 0; i < r->count; ++i)
                s.pairs.emplace_back(text(r->entries[i].mangledSrcHostName), text(r->entries[i].mangledDstHostName));
        }
        return s;
    }

    // Posts a request whose first words are numbers and whose texts sit at the
    // given word positions.
    Seen post(uint64_t code, std::vector<uint64_t> words,
              const std::vector<std::pair<size_t, const char*>>& texts = {}) {
        // A text travels as its address in a 64-bit word, so its position must match the request
        // record and lie within `words`, which operator[] does not check. The text must live until
        // the post returns.
        for (const auto& [at, value] : texts) words[at] = reinterpret_cast<uint64_t>(value);
        net.clearReplies();
        seen = {};
        zksDatabuf buffer{words.size() * 8, words.size() * 8, 0, words.data()};
        served.post(code, 0, &buffer);
        EXPECT_EQ(net.replies().size(), 1u) << std::hex << code;
        return seen;
    }

    Seen pipeConfig(uint64_t appId, const char* src, const char* dest) {
        return post(0x0D000011, {appId, 0, 0, 0, 0, 0}, {{4, src}, {5, dest}});
    }
    Seen byClients(const char* src, const char* dest) { return post(0x0D000047, {0, 0, 0, 0}, {{1, src}, {3, dest}}); }
    Seen compression(uint64_t appId) { return post(0x0D000097, {0, appId}); }
    Seen dataPipe(uint64_t appId) { return post(0x0D0000E6, {appId}); }
    // The 7 in the first word does not reach the pair look-up: the switch test below expects 0 as
    // the third input.
    Seen mangledPair(const char* src, const char* dest) { return post(0x0D0000F2, {7, 0, 0}, {{1, src}, {2, dest}}); }
    // The in-process pair list of a client, its texts taken out and freed.
    Pairs pairListOf(const char* client) {
        ZKA_GetMangledDIPListReq_t req;
        req.jobId = 7;
        req.srcClientName = const_cast<char*>(client);
        ZKA_GetMangledDIPListResp_t resp;
        // The in-process call leaves the reply's memory to the caller. Each text is copied into
        // `pairs` before it is freed, and the array goes last because the loop still reads the
        // pointers from it.
        EXPECT_EQ(hx.getMangledDIPList2(&req, &resp), 0);
        EXPECT_EQ(resp.status, 0u);
        Pairs pairs;
        for (uint32_t i = 0; i < resp.count; ++i) {
            pairs.emplace_back(resp.entries[i].mangledSrcHostName, resp.entries[i].mangledDstHostName);
            std::free(resp.entries[i].mangledSrcHostName);
            std::free(resp.entries[i].mangledDstHostName);
        }
        std::free(resp.entries);
        return pairs;
    }

    // Built in this order because the session needs the network's address and the manager the
    // session's.
    InProcessNetwork net{"client1"};
    ZkSessionSend session{&net};
    ArchiveManagerHX served{&session};
    Seen seen;
};

TEST_F(PipeConfigRequestsTest, ConfigurationRepliesCarryTheApplicationsRowOrCreateItsDefault) {
    // The row holds -1 and the reply field is unsigned, so "no limit" arrives as 2^64 - 1.
    const uint64_t noLimit = static_cast<uint64_t>(-1);
    struct Case {
        uint64_t appId, agents, compressWhere, writeSpeed;
    } cases[] = {{500, 4, 1, 300}, {501, 1, 2, noLimit}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.appId);
        // For 501 this first request meets no row and has the default created; the next two
        // requests read the same values. The count of 1 at the end shows that no second row was
        // added.
        const Seen config = pipeConfig(c.appId, "client1", "ma1");
        EXPECT_EQ(config.status, 0u);
        EXPECT_EQ(config.numNWAgents, c.agents);
        EXPECT_EQ(config.compressWhere, c.compressWhere);
        const Seen compressionReply = compression(c.appId);
        EXPECT_EQ(compressionReply.code, 0x0D000098u);
        EXPECT_EQ(compressionReply.status, 0u);
        EXPECT_EQ(compressionReply.numNWAgents, c.agents);
        EXPECT_EQ(compressionReply.compressWhere, c.compressWhere);
        const Seen dataPipeReply = dataPipe(c.appId);
        EXPECT_EQ(dataPipeReply.code, 0x0D0000E7u);
        EXPECT_EQ(dataPipeReply.status, 0u);
        EXPECT_EQ(dataPipeReply.numNWAgents, c.agents);
        EXPECT_EQ(dataPipeReply.compressWhere, c.compressWhere);
        EXPECT_EQ(dataPipeReply.writeSpeed, c.writeSpeed);
    }
    EXPECT_EQ(catalog.scalar("SELECT COUNT(*) FROM archPipeConfig WHERE appNumber = 501 AND compressWhere = 2 AND"
                             " numNWAgents = 1 AND NWWriteSpeed = -1"),
              1);
}

TEST_F(PipeConfigRequestsTest, BothPipeRequestsGiveTheRequestedSourcesInterfaceFirst) {
    // client1 and ma1 share two active pairs, 1 and 4, and both requests are expected to give pair
    // 1. Pair 2 is stored with ma2 as source, so for client1 its sides are swapped: c-eth1, the
    // stored destination, comes first.
    struct Case {
        const char *src, *dest, *srcInterface, *destInterface;
    } cases[] = {
        {"client1", "ma1", "c-eth0", "m1-eth0"},
        {"client1", "ma2", "c-eth1", "m2-eth0"},          // stored from ma2's side
        {"ma2", "client1", "m2-eth0", "c-eth1"},
        {"client1", "ma3", "client1.net", "ma3.net"},     // only an inactive pair: the network host names
        {"client1", "ma1.net", "c-eth0", "m1-eth0"},      // the destination may be named by its host name
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.src) + ">" + c.dest);
        const Seen config = pipeConfig(500, c.src, c.dest);
        const Seen plain = byClients(c.src, c.dest);
        for (const Seen& reply : {config, plain}) {
            EXPECT_EQ(reply.code, 0x0D000012u);
            EXPECT_EQ(reply.status, 0u);
            EXPECT_EQ(reply.src, c.srcInterface);
            EXPECT_EQ(reply.dest, c.destInterface);
        }
        EXPECT_EQ(config.numNWAgents, 4u);
        EXPECT_EQ(config.compressWhere, 1u);
        // The by-clients request does not look at the application's row.
        EXPECT_EQ(plain.numNWAgents, 2u);
        EXPECT_EQ(plain.compressWhere, 2u);
    }
}

// The pair is asked for as a configuration look-up (no job, fourth input 2,
// switch 1) by the configuration and mangled-pair requests, with the switch
// off by the by-clients request.
TEST_F(PipeConfigRequestsTest, EachPipeRequestAsksForThePairWithItsOwnSwitch) {
    const struct {
        const char* what;
        std::function<Seen()> ask;
        long long configLookup;
    } cases[] = {
        {"configuration", [&] { return pipeConfig(500, "client1", "ma1"); }, 1},
        {"by clients", [&] { return byClients("client1", "ma1"); }, 0},
        {"mangled pair", [&] { return mangledPair("client1", "ma1"); }, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The list is global, so it is emptied before each case; the size check of 1 then counts
        // this case's calls alone.
        zk::test::g_recordedInputs.clear();
        {
            zk::test::ProcedureStandIn recording("archPipePairRoundRobin", &zk::test::recordingBody);
            c.ask();
        }
        ASSERT_EQ(zk::test::g_recordedInputs.size(), 1u);
        EXPECT_EQ(zk::test::g_recordedInputs[0],
                  (zk::db::DBRowValues{900LL, 910LL, 0LL, 2LL, c.configLookup}));
    }
    zk::test::g_recordedInputs.clear();
}

TEST_F(PipeConfigRequestsTest, PipeRequestsFailOnUnknownClientsAndFailedLookUps) {
    // The source is looked up by its name alone.
    for (const auto& [src, dest] : {std::pair{"client1.net", "ma1"}, std::pair{"client1", "nobody"}}) {
        SCOPED_TRACE(std::string(src) + ">" + dest);
        // The row and the pair are looked up separately: an unknown client gives status 3, but the
        // row's 4 agents still arrive. By clients the agent count is 0 in place of the usual 2.
        const Seen config = pipeConfig(500, src, dest);
        EXPECT_EQ(config.status, 3u);
        EXPECT_EQ(config.numNWAgents, 4u) << "the configuration still goes out";
        EXPECT_EQ(config.src, "<null>");
        const Seen plain = byClients(src, dest);
        EXPECT_EQ(plain.status, 3u);
        EXPECT_EQ(plain.numNWAgents, 0u);
    }
    injectNext(Point::Call, 2001, "archPipePairRoundRobin");
    EXPECT_EQ(pipeConfig(500, "client1", "ma1").status, 3u);
    EXPECT_TRUE(capture.contains("AMHX::getPipelineConfig(): Error retrieving DataPipe interface pairs"));
    // A fault serves one call, so the second request needs its own.
    injectNext(Point::Call, 2001, "archPipePairRoundRobin");
    EXPECT_EQ(byClients("client1", "ma1").status, 3u);

    // With no procedure named, the fault hits the next fetch, here that of the archPipeConfig row.
    // This gives status 2, against 3 for a failed pair look-up, and leaves the counts at 0.
    injectNext(Point::Fetch, 2005);
    const Seen config = pipeConfig(500, "client1", "ma1");
    EXPECT_EQ(config.status, 2u);
    EXPECT_EQ(config.numNWAgents, 0u);
    EXPECT_TRUE(capture.contains("AMHX::getPipelineConfig(): Failed to get ArchPipeConfig info for app [500]"));
}

TEST_F(PipeConfigRequestsTest, ConfigurationRequestsAnswerTwoWhenTheRowCannotBeRead) {
    injectNext(Point::Fetch, 2005);
    const Seen compressionReply = compression(500);
    EXPECT_EQ(compressionReply.status, 2u);
    EXPECT_EQ(compressionReply.numNWAgents, 0u);
    injectNext(Point::Fetch, 2005);
    const Seen dataPipeReply = dataPipe(500);
    EXPECT_EQ(dataPipeReply.status, 2u);
    // A failed read gives 0, which differs from the all-ones value of a row without a limit.
    EXPECT_EQ(dataPipeReply.writeSpeed, 0u);
    EXPECT_TRUE(capture.contains("AMHX::getCompressionSetting(): Failed to get ArchPipeConfig info for app [500]"));
}

TEST_F(PipeConfigRequestsTest, InProcessCallersGetTheResultRecordAndNothingIsSent) {
    GetPipelineConfigArgsHX_t args;
    args.appId = 500;
    args.srcClientName = "client1";
    args.dstClientName = "ma2";
    GetPipelineConfigRetHX_t ret;
    // Called directly, the handler reports through `ret` and its return value: an unknown client
    // gives 18 where a network peer sees status 3.
    EXPECT_EQ(hx.getPipelineConfig(&args, &ret), 0);
    EXPECT_EQ(ret.srcInterface, "c-eth1");
    EXPECT_EQ(ret.destInterface, "m2-eth0");
    EXPECT_EQ(ret.numNWAgents, 4);
    EXPECT_EQ(ret.compressWhere, 1);
    args.dstClientName = "nobody";
    EXPECT_EQ(hx.getPipelineConfig(&args, &ret), 18);

    GetPipeConfigByClientsArgs_t byArgs;
    byArgs.srcClientName = "client1";
    byArgs.dstClientName = "ma1";
    GetPipeConfigByClientsRet_t byRet;
    EXPECT_EQ(hx.getPipeConfigByClients(&byArgs, &byRet), 0) << "no session is no failed send";
    EXPECT_EQ(byRet.srcInterface, "c-eth0");
    byArgs.srcClientName = "nobody";
    EXPECT_EQ(hx.getPipeConfigByClients(&byArgs, &byRet), 18);
    EXPECT_TRUE(net.replies().empty());
}

TEST_F(PipeConfigRequestsTest, AMangledPairCombinesEachInterfaceWithItsClientAndPorts) {
    struct Case {
        // Each mangled side reads interface*client*port*port. The source client1.net is accepted
        // here, although the pipe configuration request refuses it. client1 and dest15 share no
        // pair, so their network host names take the interfaces' place, and dest15 shows 0 for
        // both ports.
        const char *src, *dest, *mangledSrc, *mangledDest;
    } cases[] = {
        {"client1", "ma2", "c-eth1*client1*8400*8401", "m2-eth0*ma2*8400*8401"},
        // Names known only as host names: the source keeps the request's name
        // and its client's ports, the destination goes by its short name.
        {"client1.net", "ma1.net", "c-eth0*client1.net*8400*8401", "m1-eth0*ma1*8400*8401"},
        {"client1", "dest15", "client1.net*client1*8400*8401", "dest15.net*dest15*0*0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.src) + ">" + c.dest);
        const Seen reply = mangledPair(c.src, c.dest);
        EXPECT_EQ(reply.code, 0x0D0000F3u);
        EXPECT_EQ(reply.status, 0u);
        EXPECT_EQ(reply.src, c.mangledSrc);
        EXPECT_EQ(reply.dest, c.mangledDest);
    }
}

TEST_F(PipeConfigRequestsTest, AMangledPairFailsOnUnknownClientsAndAFailedLookUp) {
    struct Case {
        // The status is 3 for either client, so the log line tells which one failed. A null source
        // travels as a zero word and is logged as empty brackets.
        const char *src, *dest, *line;
    } cases[] = {
        {"nobody", "ma1", "Error retrieving source client ID. srcClientName [nobody]"},
        {nullptr, "ma1", "Error retrieving source client ID. srcClientName []"},
        {"client1", "nobody", "Error retrieving destination client ID. dstClientName [nobody]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        const Seen reply = mangledPair(c.src, c.dest);
        EXPECT_EQ(reply.status, 3u);
        EXPECT_EQ(reply.src, "<null>");
        EXPECT_TRUE(capture.contains(c.line));
    }
    injectNext(Point::Call, 2001, "archPipePairRoundRobin");
    EXPECT_EQ(mangledPair("client1", "ma1").status, 3u);
    EXPECT_TRUE(capture.contains("Error retrieving interface pairs. srcClientName [client1] dstClientName [ma1]"));
}

TEST_F(PipeConfigRequestsTest, ThePairListNamesTheAskingClientsSideFirstInFetchOrder) {
    // Pairs 1, 2 and 4 in id order: pair 2 is stored from ma2's side and is turned round, and pair
    // 3 is inactive and left out.
    EXPECT_EQ(pairListOf("client1"), (Pairs{{"c-eth0*client1*8400*8401", "m1-eth0*ma1*8400*8401"},
                            {"c-eth1*client1*8400*8401", "m2-eth0*ma2*8400*8401"},
                            {"c-eth2*client1*8400*8401", "m1-eth2*ma1*8400*8401"}}));
}

// A client whose id its column holds as a negative number (2^32 - 5) is
// found on its own side of each pair, however the pair was stored, and named
// on the other side of its peers' pairs.
TEST_F(PipeConfigRequestsTest, ThePairListOfAClientWithANegativeIdStartsOnItsSide) {
    // Pair 5 has the new client as source and pair 6 as destination, which covers both directions.
    // As unsigned 32 bits -5 is 4294967291; comparing one form with the other would miss the
    // client's own side. Its ports differ from client1's, so swapped ends show up.
    sql("INSERT INTO APP_Client (id, name, net_hostname, releaseId, simOperatingSystemId, zkdPort, evmgrcPort)"
        " VALUES (-5, 'upper', 'upper.net', 15, 31, 8500, 8501);"
        "INSERT INTO archPipeline (id, srcClientId, srcInterface, destClientId, destInterface, isActive) VALUES"
        " (5, -5, 'u-eth5', 900, 'c-eth5', 1), (6, 900, 'c-eth6', -5, 'u-eth6', 1)");
    EXPECT_EQ(pairListOf("upper"), (Pairs{{"u-eth5*upper*8500*8501", "c-eth5*client1*8400*8401"},
                                          {"u-eth6*upper*8500*8501", "c-eth6*client1*8400*8401"}}));
    const Pairs ofClient1 = pairListOf("client1");
    ASSERT_GE(ofClient1.size(), 2u);
    // client1 now has five pairs, with 1, 2 and 4 ahead of the new ones. The ASSERT above keeps
    // end() - 2 in range.
    EXPECT_EQ(Pairs(ofClient1.end() - 2, ofClient1.end()),
              (Pairs{{"c-eth5*client1*8400*8401", "u-eth5*upper*8500*8501"},
                     {"c-eth6*client1*8400*8401", "u-eth6*upper*8500*8501"}}));
}

TEST_F(PipeConfigRequestsTest, ThePairListFailsOrIsEmptyWithoutAListedPair) {
    // Result and status are separate: a known client without an active pair gives result 0 with
    // status 3, whereas an unknown name, a null name or a failed read gives 0x10000001. In all
    // four cases `entries` is null, so there is nothing to free.
    struct Case {
        const char* client;
        int fault;
        int result;
        const char* line;
    } cases[] = {
        {"ma3", 0, 0, "No DIP was found for srcClientName [ma3]. "},  // only an inactive pair
        {"nobody", 0, 0x10000001, "Error retrieving source client ID. srcClientName [nobody]"},
        {nullptr, 0, 0x10000001, "Error retrieving source client ID. srcClientName [NULL]"},
        {"client1", 2005, 0x10000001, "Error retrieving interface pairs for srcClientName [client1]. "},
    };
    zk::settings::set("EventManager", "ARCHIVE_DEBUG_LEVEL", "1");  // the empty list is a level-1 line
    // Settings that are read once keep their value until this call, so it must follow each change
    // of the level, here and when the level is put back at the end.
    zk::settings::resetOnceValues();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        if (c.fault) injectNext(Point::Fetch, c.fault);
        ZKA_GetMangledDIPListReq_t req;
        req.srcClientName = const_cast<char*>(c.client);
        ZKA_GetMangledDIPListResp_t resp;
        EXPECT_EQ(hx.getMangledDIPList2(&req, &resp), c.result);
        EXPECT_EQ(resp.status, 3u);
        EXPECT_EQ(resp.count, 0u);
        EXPECT_EQ(resp.entries, nullptr);
        EXPECT_TRUE(capture.contains(c.line));
    }
    zk::settings::set("EventManager", "ARCHIVE_DEBUG_LEVEL", "0");
    zk::settings::resetOnceValues();
}

TEST_F(PipeConfigRequestsTest, ThePairListMessageSendsThePlatformsListAndItsFailure) {
    // client1 has three active pairs in the catalogue, yet this message answers with none: its
    // list is the platform's answer, not the archPipeline rows that getMangledDIPList2 reads.
    EXPECT_EQ(post(0x0D00014E, {7, 0}, {{1, "client1"}}).pairs, Pairs{}) << "the default: no pair";
    const Pairs listed{{"a*client1*1*2", "b*ma1*3*4"}, {"c*client1*1*2", "d*ma2*5*6"}};
    zk::clients::setMangledDIPListAnswer(0, 0, listed);
    Seen reply = post(0x0D00014E, {7, 0}, {{1, "client1"}});
    EXPECT_EQ(reply.code, 0x0D00014Fu);
    EXPECT_EQ(reply.status, 0u);
    EXPECT_EQ(reply.pairs, listed);
    // The first argument decides the status: 0 above gave status 0, and 5 gives status 3. The
    // pairs are sent in both cases.
    zk::clients::setMangledDIPListAnswer(5, 0, {listed[0]});
    // No text is given, so the name word stays 0, a null name, which is logged as [NULL].
    reply = post(0x0D00014E, {7, 0});
    EXPECT_EQ(reply.status, 3u);
    EXPECT_EQ(reply.pairs, Pairs{listed[0]}) << "what the platform found still goes out";
    EXPECT_TRUE(capture.contains("Error while retreiving DIP for srcClientName [NULL]. "));
}

// Under the diagnostic logging setting the answers are written to the log.
TEST_F(PipeConfigRequestsTest, DiagnosticLoggingRecordsWhatIsAnswered) {
    zk::settings::set("Hubrix", "ARCHIVE_DIAGNOSTIC_LOGGING", "1");
    // -1 makes the manager read the setting again. The member is static, so this covers both
    // `served` and `hx`, used in turn below, and it must be repeated once the setting is back at
    // 0.
    ArchiveManagerHX::diagnosticLogging = -1;
    dataPipe(500);
    mangledPair("client1", "ma2");
    EXPECT_EQ(pairListOf("client1").size(), 3u);
    zk::settings::set("Hubrix", "ARCHIVE_DIAGNOSTIC_LOGGING", "0");
    ArchiveManagerHX::diagnosticLogging = -1;
    EXPECT_TRUE(capture.contains("Return numNWAgents [4] compressWhere [1] writeSpeed [300] for app [500]"));
    EXPECT_TRUE(capture.contains("Got mangledSrcHostName [c-eth1*client1*8400*8401] mangledDstHostName "
                                 "[m2-eth0*ma2*8400*8401] for srcClientName [client1] dstClientName [ma2]"));
    EXPECT_TRUE(capture.contains("Got mangledSrcHostName [c-eth0*client1*8400*8401] mangledDstHostName "
                                 "[m1-eth0*ma1*8400*8401] for srcClientName [client1]"));
}

TEST_F(PipeConfigRequestsTest, APipeConfigurationByClientsThatCannotBeSentIsLogged) {
    net.setFailSends(true);
    // Laid out as in byClients(), with the names in words 1 and 3, but posted by hand: post()
    // expects exactly one recorded reply, and this send is meant to fail.
    std::vector<uint64_t> words{0, reinterpret_cast<uint64_t>("client1"), 0, reinterpret_cast<uint64_t>("ma1")};
    zksDatabuf buffer{words.size() * 8, words.size() * 8, 0, words.data()};
    served.post(0x0D000047, 0, &buffer);
    EXPECT_TRUE(capture.contains("Error sending DataPipe configuration response"));
}

}  // namespace
