#include <iterator>
#include <string>
#include <tuple>
#include <vector>

#include "platform/db/DBtran.h"
#include "service/mediaagents/MediaAgentMsgs.h"
#include "tests/service/mediaagents/MediaAgentTestKit.h"
#include "tests/support/OwnSql.h"

namespace {

using matest::MediaAgentTest;

// Pairs: 1 and 2 between client 900 and media agent 910 (2 stored from 910's
// side), 3 between 911 and client group 40 (which holds client 900), 4 between
// client groups 40 and 41.
class PipelinesTest : public MediaAgentTest {
protected:
    void SetUp() override {
        MediaAgentTest::SetUp();
        sql("INSERT INTO archPipeline (id, srcClientId, srcInterface, destClientId, destInterface, isActive,"
            " srcGroupId, destGroupId) VALUES (1, 900, 'c-eth0', 910, 'm-eth0', 1, 0, 0),"
            " (2, 910, 'm-eth1', 900, 'c-eth1', 0, 0, 0), (3, 911, 'm2-eth0', 0, 'g40-if', 1, 0, 40),"
            " (4, 0, 'g40-a', 0, 'g41-b', 1, 40, 41);"
            "INSERT INTO APP_ClientGroupAssoc (clientGroupId, clientId) VALUES (40, 900);"
            "INSERT INTO archPipeConfig (appNumber, compressWhere, numNWAgents, NWWriteSpeed) VALUES (500, 1, 3, 100)");
    }
};

// Pairs 5 (group 40 to client 911) and 6 (group 41 to group 40) run the other
// way from pairs 3 and 4; 7 (group 41 to client 911), 8 (client 912 to
// group 40), 9 (client 911 to group 41) and 10 (client 912 to media agent
// 910) each share one party with them or with pairs 1 and 2 only.
TEST_F(PipelinesTest, PairsBetweenTwoPartiesComeOrientedToTheFirst) {
    sql("INSERT INTO archPipeline (id, srcClientId, srcInterface, destClientId, destInterface, isActive, srcGroupId,"
        " destGroupId) VALUES (5, 0, 'g40-c', 911, 'm2-eth1', 1, 40, 0), (6, 0, 'g41-c', 0, 'g40-c', 1, 41, 40),"
        " (7, 0, 'g41-d', 911, 'm2-eth2', 1, 41, 0), (8, 912, 'm3-eth0', 0, 'g40-if', 1, 0, 40),"
        " (9, 911, 'm2-eth3', 0, 'g41-e', 1, 0, 41), (10, 912, 'm3-eth1', 910, 'm-eth2', 1, 0, 0)");
    struct Case {
        const char* what;
        uint64_t c1, c2, sg, dg;
        std::vector<std::string> pairs;  // "id:src>dest"
    };
    const std::vector<Case> cases = {
        {"client to media agent", 900, 910, 0, 0, {"1:c-eth0>m-eth0", "2:c-eth1>m-eth1"}},
        {"media agent to client", 910, 900, 0, 0, {"1:m-eth0>c-eth0", "2:m-eth1>c-eth1"}},
        {"client to a group", 911, 0, 0, 40, {"3:m2-eth0>g40-if", "5:m2-eth1>g40-c"}},
        {"group to a client", 0, 911, 40, 0, {"3:g40-if>m2-eth0", "5:g40-c>m2-eth1"}},
        {"group to group", 0, 0, 41, 40, {"4:g41-b>g40-a", "6:g41-c>g40-c"}},
    };
    for (const Case& c : cases) {
        GetArchPipeLineListArgs_t args;
        args.clientId1 = c.c1;
        args.clientId2 = c.c2;
        args.srcGroupId = c.sg;
        args.destGroupId = c.dg;
        GetArchPipeLineListRet_t ret;
        ASSERT_EQ(hx.getArchPipeLineList(&args, &ret), 0) << c.what;
        std::vector<std::string> pairs;
        for (const auto& el : ret.pipelines)
            pairs.push_back(std::to_string(el.id) + ":" + el.srcInterface + ">" + el.destInterface);
        EXPECT_EQ(pairs, c.pairs) << c.what;
    }
    GetArchPipeLineListArgs_t none;
    none.clientId1 = 900;
    none.clientId2 = 912;
    GetArchPipeLineListRet_t empty;
    EXPECT_EQ(hx.getArchPipeLineList(&none, &empty), 20);
    zk::db::faults::injectNext(zk::db::faults::Point::Fetch, 2005);
    EXPECT_EQ(hx.getArchPipeLineList(&none, &empty), 2);
    // A read failing after the first pair ends with the read's own code.
    GetArchPipeLineListArgs_t two;
    two.clientId1 = 900;
    two.clientId2 = 910;
    GetArchPipeLineListRet_t cut;
    zk::db::faults::injectAfter(zk::db::faults::Point::Fetch, 1, 2005);
    EXPECT_EQ(hx.getArchPipeLineList(&two, &cut), 2005);
    EXPECT_EQ(cut.pipelines.size(), 1u);
}

TEST_F(PipelinesTest, PairsThatTouchAClientIncludeThoseOfItsGroups) {
    GetArchPipeLineListForClientRet_t ret;
    ASSERT_EQ(hx.getArchPipeLineListForClient(900, &ret, nullptr), 0);
    std::vector<int64_t> ids;
    for (const auto& el : ret.pipelines) ids.push_back(el.id);
    EXPECT_EQ(ids, (std::vector<int64_t>{1, 2, 3, 4}));
    EXPECT_EQ(ret.pipelines.back().srcGroupId, 40);

    GetArchPipeLineListForClientRet_t all;
    all.pipelines.resize(1);  // lists are appended to
    ASSERT_EQ(hx.getArchPipeLineListForClient(0, &all, nullptr), 0);
    ASSERT_EQ(all.pipelines.size(), 5u);
    EXPECT_EQ(std::next(all.pipelines.begin())->id, 1);  // every pair, in the order of their ids
    EXPECT_EQ(all.pipelines.back().id, 4);

    GetArchPipeLineListForClientRet_t none;
    EXPECT_EQ(hx.getArchPipeLineListForClient(912, &none, nullptr), 20);

    // A read failing at the first pair answers 2; after it, the read's own code.
    GetArchPipeLineListForClientRet_t unread, cut;
    zk::db::faults::injectNext(zk::db::faults::Point::Fetch, 2005);
    EXPECT_EQ(hx.getArchPipeLineListForClient(900, &unread, nullptr), 2);
    zk::db::faults::injectAfter(zk::db::faults::Point::Fetch, 1, 2005);
    EXPECT_EQ(hx.getArchPipeLineListForClient(900, &cut, nullptr), 2005);
    EXPECT_EQ(cut.pipelines.size(), 1u);
}

// Pair 5 runs from another client, 922, to the same media agent 910; pair 6
// is a second one from client 900, listed after pair 1.
TEST_F(PipelinesTest, PipeConfigListOfAnApplicationTowardsItsCopysMediaAgent) {
    sql("INSERT INTO archPipeline (id, srcClientId, srcInterface, destClientId, destInterface, isActive, srcGroupId,"
        " destGroupId) VALUES (5, 922, 'd-eth0', 910, 'm-eth2', 1, 0, 0), (6, 900, 'c-eth2', 910, 'm-eth3', 1, 0, 0)");
    GetPipeConfigListArgs_t args;
    args.appNumber = 500;
    args.copyId = 101;
    GetPipeConfigListRet_t ret;
    ASSERT_EQ(hx.getPipeConfigList(&args, &ret), 0);
    EXPECT_EQ(ret.compressWhere, 1);
    ASSERT_EQ(ret.pipes.size(), 2u);
    EXPECT_EQ(ret.pipes.front().id, 1);
    EXPECT_EQ(ret.pipes.front().srcInterface, "c-eth0");
    EXPECT_EQ(ret.pipes.back().id, 6);

    args.copyId = 102;  // media agent 911: no pair from client 900
    GetPipeConfigListRet_t none;
    EXPECT_EQ(hx.getPipeConfigList(&args, &none), 20);
    EXPECT_TRUE(capture.contains("No pipelines configured for appNum [500], copy [102]"));

    args.appNumber = 555;
    GetPipeConfigListRet_t noClient;
    EXPECT_EQ(hx.getPipeConfigList(&args, &noClient), 18);

    // A pair the caller's transaction added is listed on that transaction.
    DBtran tran(false);
    ASSERT_EQ(tran.startTran(), 0);
    ASSERT_EQ(zk::test::execStatement(&tran, "INSERT INTO archPipeline (id, srcClientId, srcInterface, destClientId,"
                                           " destInterface, isActive, srcGroupId, destGroupId) VALUES"
                                           " (7, 900, 'c-eth7', 911, 'm-eth7', 1, 0, 0)",
                                    {}),
              0);
    args.appNumber = 500;
    args.copyId = 102;
    args.tran = &tran;
    GetPipeConfigListRet_t added;
    EXPECT_EQ(hx.getPipeConfigList(&args, &added), 0);
    ASSERT_EQ(added.pipes.size(), 1u);
    EXPECT_EQ(added.pipes.front().id, 7);
    ASSERT_EQ(tran.rollbackTran(), 0);
    args.tran = nullptr;

    // The configuration, the media agent or a pair after the first not read: 2
    // or the media agent's own answer; a pair read is kept with the configuration.
    args.copyId = 101;
    GetPipeConfigListRet_t noConfig;
    zk::db::faults::injectNext(zk::db::faults::Point::Fetch, 2005);
    EXPECT_EQ(hx.getPipeConfigList(&args, &noConfig), 2);
    EXPECT_TRUE(capture.contains("Failed to get ArchPipeConfig info for app [500]"));
    args.copyId = 999;
    GetPipeConfigListRet_t noMediaAgent;
    EXPECT_EQ(hx.getPipeConfigList(&args, &noMediaAgent), 100);
    args.copyId = 101;
    GetPipeConfigListRet_t cut;
    // The configuration and the media agent take the first eight fetches.
    zk::db::faults::injectAfter(zk::db::faults::Point::Fetch, 8, 2005);
    EXPECT_EQ(hx.getPipeConfigList(&args, &cut), 2);
    EXPECT_EQ(cut.pipes.size(), 1u);
    EXPECT_EQ(cut.compressWhere, 1);

    // The pairs cannot be read without their table.
    sql("DROP TABLE archPipeline");
    args.copyId = 101;
    GetPipeConfigListRet_t unread;
    EXPECT_EQ(hx.getPipeConfigList(&args, &unread), 2);
    EXPECT_TRUE(capture.contains("Error opening cursor in ArMgrHX::getPipeConfigList()"));
}

TEST_F(PipelinesTest, PipeConfigurationOfAnApplication) {
    GetArchConfigArgs_t args;
    // The answer for the application in args: compression, network agents, write speed.
    auto expectAnswer = [&](int compressWhere, int numNWAgents, int writeSpeed) {
        GetArchConfigRet_t answer;
        ASSERT_EQ(hx.getArchConfig(&args, &answer), 0) << args.appNumber;
        EXPECT_EQ(answer.compressWhere, compressWhere) << args.appNumber;
        EXPECT_EQ(answer.numNWAgents, numNWAgents) << args.appNumber;
        EXPECT_EQ(answer.NWWriteSpeed, writeSpeed) << args.appNumber;
    };
    args.appNumber = 500;
    expectAnswer(1, 3, 100);
    // Another application's row is neither read nor taken for a duplicate.
    sql("INSERT INTO archPipeConfig (appNumber, compressWhere, numNWAgents, NWWriteSpeed) VALUES (501, 3, 5, 200)");
    args.appNumber = 501;
    expectAnswer(3, 5, 200);
    EXPECT_FALSE(matest::hasEvent(capture, 0x0D000025));
    sql("DELETE FROM archPipeConfig WHERE appNumber = 501");
    args.appNumber = 500;

    // A missing row answers the defaults and is written with them; the next
    // read finds it.
    sql("DELETE FROM archPipeConfig");
    expectAnswer(2, 2, -1);
    EXPECT_EQ(catalog.scalar("SELECT COUNT(*) FROM archPipeConfig WHERE appNumber = 500 AND compressWhere = 2"
                             " AND numNWAgents = 2 AND NWWriteSpeed = -1"),
              1);
    sql("UPDATE archPipeConfig SET numNWAgents = 4");
    GetArchConfigRet_t created;
    ASSERT_EQ(hx.getArchConfig(&args, &created), 0);
    EXPECT_EQ(created.numNWAgents, 4);

    // A failed creation is not reported: the defaults are still answered.
    sql("DELETE FROM archPipeConfig");
    zk::db::faults::injectNext(zk::db::faults::Point::Start, 1025);
    GetArchConfigRet_t unwritten;
    ASSERT_EQ(hx.getArchConfig(&args, &unwritten), 0);
    EXPECT_EQ(unwritten.compressWhere, 2);
    EXPECT_EQ(catalog.scalar("SELECT COUNT(*) FROM archPipeConfig"), 0);
    sql("INSERT INTO archPipeConfig (appNumber, compressWhere, numNWAgents, NWWriteSpeed) VALUES (500, 1, 3, 100)");

    zk::db::faults::injectNext(zk::db::faults::Point::Fetch, 1004);
    GetArchConfigRet_t duplicate;
    EXPECT_EQ(hx.getArchConfig(&args, &duplicate), 0);
    EXPECT_TRUE(matest::hasEvent(capture, 0x0D000025));
    EXPECT_TRUE(
        capture.contains("Duplicate rows of app [500] in archPipeConfig table were found. Operation continues."));

    zk::db::faults::injectNext(zk::db::faults::Point::Fetch, 2005);
    EXPECT_EQ(hx.getArchConfig(&args, &duplicate), 2);
}

// The configuration is updated in place or inserted, in a transaction of its
// own that a failure rolls back, or on the caller's, which is left open.
TEST_F(PipelinesTest, CreatingAPipeConfiguration) {
    sql("INSERT INTO APP_Application (id, clientId, appTypeId, subclientName) VALUES (512, 900, 17, 'unixfs')");
    const auto row = [&](int app) {
        return catalog.scalar("SELECT compressWhere * 10000 + numNWAgents * 100 + NWWriteSpeed FROM archPipeConfig"
                              " WHERE appNumber = " + std::to_string(app));
    };
    CreateArchConfigArgs_t update;
    update.appNumber = 500;
    update.compressWhere = 3;
    update.numNWAgents = 4;
    update.NWWriteSpeed = 5;
    ASSERT_EQ(hx.createArchConfig(&update, nullptr), 0);
    EXPECT_EQ(row(500), 30405);
    EXPECT_EQ(catalog.scalar("SELECT COUNT(*) FROM archPipeConfig"), 1);

    CreateArchConfigArgs_t insert;  // 0 agents: the application's default, written back
    insert.appNumber = 512;
    insert.compressWhere = 1;
    insert.NWWriteSpeed = 7;
    ASSERT_EQ(hx.createArchConfig(&insert, nullptr), 0);
    EXPECT_EQ(insert.numNWAgents, 1);
    EXPECT_EQ(row(512), 10107);

    CreateArchConfigArgs_t failing = update;
    failing.compressWhere = 9;
    zk::db::faults::injectNext(zk::db::faults::Point::Start, 1025);
    EXPECT_EQ(hx.createArchConfig(&failing, nullptr), 2);
    zk::db::faults::injectNext(zk::db::faults::Point::Commit, 1025);
    EXPECT_EQ(hx.createArchConfig(&failing, nullptr), 1025);
    EXPECT_EQ(row(500), 30405);

    DBtran caller;
    ASSERT_EQ(caller.startTran(), 0);
    failing.tran = &caller;
    ASSERT_EQ(hx.createArchConfig(&failing, nullptr), 0);
    EXPECT_TRUE(caller.isActive());
    ASSERT_EQ(caller.rollbackTran(), 0);
    EXPECT_EQ(row(500), 30405);
}

TEST_F(PipelinesTest, DefaultNumberOfNetworkAgentsAndUnixFileSystemPipelines) {
    sql("INSERT INTO APP_Application (id, clientId, appTypeId, subclientName) VALUES"
        " (510, 900, 3, 'fs-win'), (511, 922, 3, 'fs-unix'), (512, 900, 17, 'unixfs'), (513, 999, 3, 'orphan'),"
        " (514, 930, 3, 'unknown-os');"
        "INSERT INTO APP_Client (id, name, net_hostname, simOperatingSystemId) VALUES (930, 'odd', 'odd.net', 77)");
    struct Case {
        unsigned long appId;
        int agents;
        int unixFS;
    };
    const Case cases[] = {{500, 2, 0}, {510, 2, 0}, {511, 1, 0}, {512, 1, 1}, {513, 2, 0}, {514, 2, 0}, {555, 2, 2}};
    for (const Case& c : cases) {
        EXPECT_EQ(hx.GetNumDefaultNetworkAgents(c.appId, nullptr), c.agents) << c.appId;
        EXPECT_EQ(hx.CheckIfUnixFSPipeline(c.appId, 0), c.unixFS) << c.appId;
    }
    EXPECT_TRUE(capture.contains("IsUnix failed with error [100]")) << "operating system 77 is unknown";
    EXPECT_EQ(hx.CheckIfUnixFSPipeline(0, 0), 2);
    for (unsigned long appType : {17, 19, 21, 29, 36, 63, 64})
        EXPECT_EQ(hx.CheckIfUnixFSPipeline(555, appType), 1) << appType;
    EXPECT_EQ(hx.CheckIfUnixFSPipeline(555, 3), 0);
}

TEST_F(MediaAgentTest, ReplicationDataPathOfACopy) {
    sql("UPDATE archGroupCopy SET flags = 67108865 WHERE id = 102; UPDATE archGroupCopy SET flags = 1 WHERE id = 101;"
        "INSERT INTO MMMountPath (MountPathId, MasterPoolId, MountPathTypeId, MountPathName) VALUES (5, 61, 1, "
        "'/repl/dest')");
    GetReplicationDataPathInfoHXArgs_t args;
    args.appId = 500;
    args.archGroupId = 10;
    args.copyId = 102;
    GetReplicationDataPathInfoHXRet_t ret;
    ASSERT_EQ(hx.GetReplicationDataPathInfo(&args, &ret), 0);
    EXPECT_EQ(ret.copyId, 102);
    EXPECT_TRUE(ret.useHardwareSnapshot);
    EXPECT_EQ(ret.hostClientId, 911);
    EXPECT_EQ(ret.mangledClientName, "ma2.net*ma2*8400*8401");
    EXPECT_EQ(ret.destFolder, "/repl/dest");

    args.copyId = 101;
    GetReplicationDataPathInfoHXRet_t plain;
    ArchiveManagerHX::diagnosticLogging = 1;  // the answer is logged
    ASSERT_EQ(hx.GetReplicationDataPathInfo(&args, &plain), 0);
    ArchiveManagerHX::diagnosticLogging = -1;
    EXPECT_FALSE(plain.useHardwareSnapshot);
    EXPECT_TRUE(capture.contains("Returned copyId [101] useHardwareSnapshot [0] hostClientId ["));

    args.copyId = 999;
    GetReplicationDataPathInfoHXRet_t untouched;
    untouched.copyId = 7;
    EXPECT_EQ(hx.GetReplicationDataPathInfo(&args, &untouched), 96);
    EXPECT_EQ(untouched.copyId, 7);

    zk::db::faults::injectNext(zk::db::faults::Point::Call, 2005, "archReplcationDataPathInfo");
    EXPECT_EQ(hx.GetReplicationDataPathInfo(&args, &untouched), 2);

    // Without a copy: the replication copy (type 9) of the policy, or of the subclient's data policy without one.
    sql("UPDATE archGroupCopy SET type = 9 WHERE id IN (102, 202)");
    for (const auto& [policy, copy, host] : {std::tuple{20, 202, 912}, std::tuple{0, 102, 911}}) {
        args.archGroupId = policy;
        args.copyId = 0;
        GetReplicationDataPathInfoHXRet_t replica;
        ASSERT_EQ(hx.GetReplicationDataPathInfo(&args, &replica), 0) << policy;
        EXPECT_EQ(replica.copyId, copy) << policy;
        EXPECT_EQ(replica.hostClientId, host) << policy;
    }
}

}  // namespace
