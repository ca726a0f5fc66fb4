// Deletion of data interface pairs by id, by client and by interfaces: the
// rows go, the work queue hears of each on the same transaction, and a
// failure of any step leaves every pair in place.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "frame/ArchiveManagerHX.h"
#include "platform/db/DBFaults.h"
#include "platform/db/DBtran.h"
#include "platform/log/LogCapture.h"
#include "service/policycreation/WildcardDIPWorkqueueParams.h"
#include "service/policydeletion/PipelineDeletionRecords.h"
#include "tests/support/TestCatalog.h"
#include "tests/support/workqueue/WorkQueueStub.h"

namespace {

using App::WildcardDIPWorkqueueParams;
using zk::db::faults::Point;

// Pairs 1 and 2 are one pair between clients 900 and 910 in both directions;
// 3 joins the same clients over other interfaces; 4 to 7 have group ends.
constexpr const char* kPairs =
    "INSERT INTO archPipeline (id, srcClientId, srcInterface, destClientId, destInterface, srcGroupId, destGroupId)"
    " VALUES (1, 900, 'c-eth0', 910, 'm-eth0', 0, 0), (2, 910, 'm-eth0', 900, 'c-eth0', 0, 0),"
    " (3, 900, 'c-eth1', 910, 'm-eth1', 0, 0), (4, 0, 'g-if', 910, 'm-if', 40, 0),"
    " (5, 910, 'm-if', 0, 'g-if', 0, 40), (6, 0, 'a', 0, 'b', 40, 41), (7, 0, 'b', 0, 'a', 41, 40)";

// Gives each test the seven pairs and a stubbed work queue. A test calls hx and then compares
// three views: the ids left in the table, the tokens the stub received, and the log text that
// names the failing step.
class PipelineDeletion : public zk::test::CatalogTest {
protected:
    // A fatal failure here keeps the test body from running against a table without its pairs.
    void SetUp() override { ASSERT_EQ(catalog.exec(kPairs), 0); }

    // The inner query orders the ids so that results compare as plain text, such as "1,2,4".
    // group_concat over no rows gives null, which coalesce turns into an empty text.
    std::string pairIds() const {
        return catalog.text("SELECT coalesce(group_concat(id, ','), '') FROM (SELECT id FROM archPipeline ORDER BY id)");
    }

    // The pair id and request type of each token submitted since the first,
    // as "id:type".
    std::vector<std::string> tokens(size_t first = 0) const {
        // Submissions pile up over a test, so a caller that wants only the latest ones passes the
        // number of calls made before its step. The type, mode and option of each token are
        // checked on the way, and a token without a pair id shows as -1.
        std::vector<std::string> out;
        for (size_t i = first; i < queue.calls().size(); ++i) {
            const WorkQueueStubCall& call = queue.calls()[i];
            WildcardDIPWorkqueueParams token;
            EXPECT_EQ(token.unserialize(call.params), 0);
            EXPECT_EQ(call.tokenType, 54);
            EXPECT_EQ(call.mode, 2);
            EXPECT_EQ(call.option, 0);
            const long long* pairId = token.getNumber(WildcardDIPWorkqueueParams::kPairId);
            out.push_back(std::to_string(pairId ? *pairId : -1) + ":" +
                          std::to_string(*token.getNumber(WildcardDIPWorkqueueParams::kRequestType)));
        }
        return out;
    }

    // Without a transaction the deletion opens and commits its own. The id stays 64 bits wide up
    // to the call, which the test with a large id relies on.
    int deleteById(uint64_t id, DBtran* tran = nullptr) {
        DeleteArchPipeLineArgs_t args;
        args.id = id;
        args.tran = tran;
        return hx.deleteArchPipeLine(&args, nullptr);
    }

    // Members are built in this order and destroyed in reverse, so the queue stub and the log
    // capture are there before hx and outlast it.
    zk::test::WorkQueueStub queue{ARCHMGR_WORKQUEUE_STUB_DIR};
    zk::log::Capture log;
    ArchiveManagerHX hx{nullptr};
};

TEST_F(PipelineDeletion, ById) {
    EXPECT_EQ(deleteById(3), 0);
    EXPECT_EQ(pairIds(), "1,2,4,5,6,7");
    EXPECT_EQ(tokens(), (std::vector<std::string>{"3:2"}));
    // No transaction was passed in, so this one is the deletion's own: the token is submitted on
    // it rather than outside a transaction.
    EXPECT_NE(queue.calls()[0].tran, nullptr);
    EXPECT_TRUE(log.contains("Submitting workqueue token WORK_TOKEN_WILDCARD_DIP [54] params:["));

    // No such row, or an id whose low half names a row: nothing goes, nothing is announced.
    EXPECT_EQ(deleteById(99), 0);
    // The id is 4294967297, whose low 32 bits are 1. Cut down to an int it would delete pair 1.
    EXPECT_EQ(deleteById(0x100000000ULL + 1), 0);
    EXPECT_EQ(pairIds(), "1,2,4,5,6,7");
    EXPECT_EQ(queue.calls().size(), 1u);

    // A pair must not go without its request, so a refused submission makes the call fail and the
    // row stays.
    queue.refuse(true);
    EXPECT_EQ(deleteById(1), 2);
    EXPECT_TRUE(log.contains("Failed to submit workqueue token WORK_TOKEN_WILDCARD_DIP [54] params:["));
    EXPECT_EQ(pairIds(), "1,2,4,5,6,7");

    // On the caller's transaction the caller decides.
    queue.refuse(false);
    DBtran tran;
    ASSERT_EQ(tran.startTran(), 0);
    EXPECT_EQ(deleteById(1, &tran), 0);
    // The transaction must still be open, and the token must have been submitted on that same
    // object. The rollback then brings pair 1 back, so nothing was committed behind the caller's
    // back.
    EXPECT_TRUE(tran.isActive());
    EXPECT_EQ(queue.calls().back().tran, &tran);
    tran.rollbackTran();
    EXPECT_EQ(pairIds(), "1,2,4,5,6,7");
}

TEST_F(PipelineDeletion, ByClientAnnouncesTheClientFirst) {
    queue.refuse(true);
    // The client's token comes before the pairs are touched, so a refusal ends the call with the
    // firewall message and all seven rows in place.
    EXPECT_EQ(hx.deleteArchPipeLineByClient(910, nullptr), 2);
    EXPECT_TRUE(log.contains("Error updating archPipelineFirewall entries for client [910]"));
    EXPECT_EQ(pairIds(), "1,2,3,4,5,6,7");

    queue.refuse(false);
    EXPECT_EQ(hx.deleteArchPipeLineByClient(910, nullptr), 0);
    // Pairs 1 to 5 have client 910 at one end or the other. Pairs 6 and 7 join two groups and
    // store client id 0, so they stay.
    EXPECT_EQ(pairIds(), "6,7");
    EXPECT_EQ(hx.deleteArchPipeLineByClient(555, nullptr), 0);  // announced without pairs too
    // The stub records refused submissions as well: call 0 is the refused one, call 1 is for
    // client 910 and call 2 for client 555. Five pairs went for client 910 with a single token, so
    // this form announces the client and not its pairs.
    ASSERT_EQ(queue.calls().size(), 3u);
    for (const std::string& params : {queue.calls()[1].params, queue.calls()[2].params}) {
        WildcardDIPWorkqueueParams token;
        ASSERT_EQ(token.unserialize(params), 0);
        // The request type is 8 with a client record, where the deletion of a pair sends type 2
        // with a pair id.
        EXPECT_EQ(*token.getNumber(WildcardDIPWorkqueueParams::kRequestType), 8);
        EXPECT_NE(token.getRecord(WildcardDIPWorkqueueParams::kClient), nullptr);
    }
}

// By id or by client, a step that fails keeps every pair and names the step.
TEST_F(PipelineDeletion, ByIdAndByClientFailuresKeepEveryPair) {
    const struct {
        bool byClient;
        Point point;  // the fault, or Call for the catalogue's refusal of the delete
        const char* logged;
    } cases[] = {
        {false, Point::Start, "Error starting transaction in ArMgrHX::deleteArchPipeLine(). - "},
        {false, Point::Fetch,
         "Error deleting interface pair [3] in archPipeline table. - the work-queue requests of the pair could not "
         "be gathered"},
        {false, Point::Call, "Error deleting interface pair [3] in archPipeline table. - refused"},
        {false, Point::Commit, "Error committing transaction in ArMgrHX::deleteArchPipeLine(). - [1025, "},
        {true, Point::Start, "Error starting transaction with error [1025]: "},
        {true, Point::Call, "Error deleting interface pair for client [910] with error ["},
        {true, Point::Commit, "Error committing transaction with error [1025]: "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.logged);
        log.clear();
        // A trigger makes the delete statement itself fail, and its text 'refused' is what the
        // expected message for pair 3 ends with. The other points are injected into the database
        // layer with code 1025.
        if (c.point == Point::Call)
            ASSERT_EQ(catalog.exec("CREATE TRIGGER refuse BEFORE DELETE ON archPipeline"
                                   " BEGIN SELECT RAISE(ABORT, 'refused'); END"),
                      0);
        else
            zk::db::faults::injectNext(c.point, 1025);
        EXPECT_EQ(c.byClient ? hx.deleteArchPipeLineByClient(910, nullptr) : deleteById(3), 2);
        EXPECT_TRUE(log.contains(c.logged));
        EXPECT_EQ(pairIds(), "1,2,3,4,5,6,7");
        // A fault that was not used up must not strike the next case, and neither may the trigger.
        // IF EXISTS is needed because only the Call cases create one.
        zk::db::faults::clearAll();
        ASSERT_EQ(catalog.exec("DROP TRIGGER IF EXISTS refuse"), 0);
    }
}

// Either end may be named first: the pair in the given direction goes together with its mirror
// image, and the tokens follow that order. Naming pair 2's ends gives "2:2" before "1:2".
TEST_F(PipelineDeletion, ByInterfacesDeletesBothDirections) {
    struct Case {
        const char* what;
        int srcClient, destClient;
        const char *srcIf, *destIf;
        int srcGroup, destGroup;
        const char* left;
        std::vector<std::string> tokens;  // the given direction's first
    };
    // A non-zero group id decides its end, and the client id beside it is not matched: "group to
    // client" passes client 1, yet deletes pair 4, which stores 0. The quoted names would match
    // many rows if they were pasted into the statement, so here they must match none.
    const std::vector<Case> cases = {
        {"between clients", 900, 910, "c-eth0", "m-eth0", 0, 0, "3,4,5,6,7", {"1:2", "2:2"}},
        {"from the reverse end", 910, 900, "m-eth0", "c-eth0", 0, 0, "3,4,5,6,7", {"2:2", "1:2"}},
        {"group to client", 1, 910, "g-if", "m-if", 40, 0, "1,2,3,6,7", {"4:2", "5:2"}},
        {"client to group", 910, 1, "m-if", "g-if", 0, 40, "1,2,3,6,7", {"5:2", "4:2"}},
        {"group to group, client ids unused", 910, 900, "a", "b", 40, 41, "1,2,3,4,5", {"6:2", "7:2"}},
        {"a crafted name widens nothing", 900, 910, "c-eth0' OR '1'='1", "m-eth0' OR '1'='1", 0, 0,
         "1,2,3,4,5,6,7", {}},
        {"no such pair", 900, 910, "c-eth0", "m-eth1", 0, 0, "1,2,3,4,5,6,7", {}},
    };
    for (const Case& c : cases) {
        // The queue keeps the calls of earlier cases, so only those from this index on belong to
        // the case.
        const size_t before = queue.calls().size();
        EXPECT_EQ(hx.deleteArchPipeLineByInterfaces(c.srcClient, c.destClient, c.srcIf, c.destIf, c.srcGroup,
                                                    c.destGroup, nullptr),
                  0)
            << c.what;
        EXPECT_EQ(pairIds(), c.left) << c.what;
        EXPECT_EQ(tokens(before), c.tokens) << c.what;
        // The table is emptied and filled again because the pairs have fixed ids, and rows left by
        // the last case would collide with them.
        ASSERT_EQ(catalog.exec("DELETE FROM archPipeline"), 0);
        ASSERT_EQ(catalog.exec(kPairs), 0);
    }
}

TEST_F(PipelineDeletion, ByInterfacesMatchesEveryEndAndInterface) {
    // Each row differs from pair 1, 4, 5 or 6 in one end or one interface.
    ASSERT_EQ(catalog.exec("INSERT INTO archPipeline (id, srcClientId, srcInterface, destClientId, destInterface,"
                           " srcGroupId, destGroupId) VALUES"
                           " (101, 901, 'c-eth0', 910, 'm-eth0', 0, 0), (102, 900, 'c-eth0', 911, 'm-eth0', 0, 0),"
                           " (103, 900, 'c-eth9', 910, 'm-eth0', 0, 0), (104, 900, 'c-eth0', 910, 'm-eth9', 0, 0),"
                           " (111, 0, 'g-if', 910, 'm-if', 42, 0), (112, 0, 'g-if', 911, 'm-if', 40, 0),"
                           " (113, 0, 'g-if9', 910, 'm-if', 40, 0), (114, 0, 'g-if', 910, 'm-if9', 40, 0),"
                           " (121, 911, 'm-if', 0, 'g-if', 0, 40), (122, 910, 'm-if', 0, 'g-if', 0, 42),"
                           " (123, 910, 'm-if9', 0, 'g-if', 0, 40), (124, 910, 'm-if', 0, 'g-if9', 0, 40),"
                           " (131, 0, 'a', 0, 'b', 42, 41), (132, 0, 'a', 0, 'b', 40, 42),"
                           " (133, 0, 'a9', 0, 'b', 40, 41), (134, 0, 'a', 0, 'b9', 40, 41)"),
              0);
    // Repeats of pairs 1, 4, 5 and 6, which go with them.
    ASSERT_EQ(catalog.exec("INSERT INTO archPipeline (id, srcClientId, srcInterface, destClientId, destInterface,"
                           " srcGroupId, destGroupId) VALUES (105, 900, 'c-eth0', 910, 'm-eth0', 0, 0),"
                           " (115, 0, 'g-if', 910, 'm-if', 40, 0), (125, 910, 'm-if', 0, 'g-if', 0, 40),"
                           " (135, 0, 'a', 0, 'b', 40, 41)"),
              0);
    // The last digit tells what differs: 1 the source end, 2 the destination end, 3 the source
    // interface, 4 the destination interface. The tens follow pairs 1, 4, 5 and 6, so a lost
    // condition shows up as one particular missing id.
    const std::string nearMisses = "101,102,103,104,111,112,113,114,121,122,123,124,131,132,133,134";
    // This call takes 1 and its repeat 105 in the given direction, then 2 in reverse, and sends
    // its requests in that order. The next two calls do the same for pairs 4 and 5 and for pairs 6
    // and 7.
    EXPECT_EQ(hx.deleteArchPipeLineByInterfaces(900, 910, "c-eth0", "m-eth0", 0, 0, nullptr), 0);
    EXPECT_EQ(hx.deleteArchPipeLineByInterfaces(1, 910, "g-if", "m-if", 40, 0, nullptr), 0);
    EXPECT_EQ(hx.deleteArchPipeLineByInterfaces(0, 0, "a", "b", 40, 41, nullptr), 0);
    // Pair 3 joins the same clients as pair 1 over other interfaces, so it stays along with the
    // near misses.
    EXPECT_EQ(pairIds(), "3," + nearMisses);
    // Requests go for the deleted pairs only, those of one direction in the
    // order of their ids.
    EXPECT_EQ(tokens(), (std::vector<std::string>{"1:2", "105:2", "2:2", "4:2", "115:2", "5:2", "125:2", "6:2",
                                                  "135:2", "7:2"}));
}

TEST_F(PipelineDeletion, ByInterfacesFailuresKeepEveryPair) {
    // A refused submission after both directions were deleted.
    queue.refuse(true);
    EXPECT_EQ(hx.deleteArchPipeLineByInterfaces(900, 910, "c-eth0", "m-eth0", 0, 0, nullptr), 2);
    EXPECT_EQ(queue.calls().size(), 1u);  // the first refusal stops the call
    EXPECT_TRUE(log.contains("Failed to submit workqueue token WORK_TOKEN_WILDCARD_DIP [54]"));
    // Both directions had already been deleted on the call's own transaction, so the full list
    // shows that the refusal rolled them back.
    EXPECT_EQ(pairIds(), "1,2,3,4,5,6,7");
    queue.refuse(false);

    struct Fault {
        Point point;
        // passes is the number of times the point is let through before the fault strikes. Each
        // direction of this pair has one row, so reading it takes one fetch for the row and one
        // for the end: 1 strikes the end of the first direction, 3 the end of the second.
        int passes, code;
        const char* logged;
        const char* alsoLogged = "";
    };
    const std::vector<Fault> faults = {
        {Point::Start, 0, 1025, "Error starting transaction with error [1025]"},
        // The rows of a direction cannot be read to their end: no pair may go
        // without its request.
        {Point::Fetch, 1, 2010, "Error deleting interface pair for clientGroup [40] and clientGroup [41] with error [2]",
         "Error during deleting archpipeline entries. Error : ["},
        {Point::Fetch, 3, 2010, "Error deleting interface pair for clientGroup [40] and clientGroup [41] with error [2]",
         "Error during deleting archpipeline entries. Error : ["},
        {Point::Commit, 0, 1025, "Error committing transaction with error [1025]"},
    };
    for (const Fault& f : faults) {
        log.clear();
        zk::db::faults::injectAfter(f.point, f.passes, f.code);
        EXPECT_EQ(hx.deleteArchPipeLineByInterfaces(0, 0, "a", "b", 40, 41, nullptr), 2) << f.logged;
        // Cleared at once, so that a fault the call did not reach cannot strike the next case.
        zk::db::faults::clearAll();
        EXPECT_TRUE(log.contains(f.logged)) << f.logged;
        EXPECT_TRUE(log.contains(f.alsoLogged)) << f.alsoLogged;
        EXPECT_EQ(pairIds(), "1,2,3,4,5,6,7") << f.logged;
    }
    // The catalogue refuses the delete.
    ASSERT_EQ(catalog.exec("CREATE TRIGGER refuse BEFORE DELETE ON archPipeline BEGIN SELECT RAISE(ABORT, 'refused');"
                           " END"),
              0);
    // The trigger stays in place for the rest of the test and refuses any later delete, so cases
    // that need a working delete belong above it.
    log.clear();
    // The call returns 2 as for the other failures, but here the log carries the database's own
    // code 2019 and the trigger's text. The fetch faults above are logged with [2] instead.
    EXPECT_EQ(hx.deleteArchPipeLineByInterfaces(0, 0, "a", "b", 40, 41, nullptr), 2);
    EXPECT_TRUE(
        log.contains("Error deleting interface pair for clientGroup [40] and clientGroup [41] with error [2019]: "
                     "refused"));
    EXPECT_EQ(pairIds(), "1,2,3,4,5,6,7");
}

}  // namespace
