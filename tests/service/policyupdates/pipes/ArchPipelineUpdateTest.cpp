// Data interface pairs between two clients: updated whichever way round they
// are stored (each interface at its own client's end), created when missing,
// renamed after a client rename; every change announced to the work queue on
// the same transaction, and undone with an own transaction when a step fails.
#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "frame/ArchiveManagerHX.h"
#include "platform/db/DBFaults.h"
#include "platform/db/DBtran.h"
#include "platform/log/LogCapture.h"
#include "service/policycreation/PipelineRecords.h"
#include "service/policycreation/WildcardDIPWorkqueueParams.h"
#include "tests/support/TestCatalog.h"
#include "tests/support/workqueue/WorkQueueStub.h"

namespace {

using App::WildcardDIPPair;
using App::WildcardDIPWorkqueueParams;
using zk::db::faults::Point;

// A pair of the work-queue message as "src>dest srcIf>destIf active".
std::string pairOf(const VLMessageBase* pair) {
    // A message about a new pair has no previous one, and this text stands for that in the
    // expected tokens.
    if (!pair) return "<none>";
    // A client is held as a nested record whose number at 0, 0 is its id. A missing record or
    // number becomes "?", so a malformed message fails the comparison with readable text instead
    // of dereferencing null.
    auto number = [&](const VLField& field) {
        const VLMessageBase* reference = pair->record({field.index, field.tag});
        const long long* id = reference ? reference->getint64(0, 0, App::WorkQueueRecord::kNoCheck, 0) : nullptr;
        return id ? std::to_string(*id) : std::string("?");
    };
    auto text = [&](const VLField& field) {
        const std::string* value = pair->getstring(field.index, field.tag, App::WorkQueueRecord::kNoCheck, field.check);
        return value ? *value : std::string("?");
    };
    const long long* active = pair->getint64(WildcardDIPPair::kIsActive.index, WildcardDIPPair::kIsActive.tag,
                                             App::WorkQueueRecord::kNoCheck, WildcardDIPPair::kIsActive.check);
    return number(WildcardDIPPair::kSrcClient) + ">" + number(WildcardDIPPair::kDestClient) + " " +
           text(WildcardDIPPair::kSrcInterface) + ">" + text(WildcardDIPPair::kDestInterface) + " " +
           (active ? std::to_string(*active) : "?");
}

// A submitted token as "type N pair P: <current> was <previous>".
std::string tokenOf(const WorkQueueStubCall& call) {
    // Reads the token back from the serialized parameters handed to the queue, so the tests check
    // what a receiver would get. A missing type or pair id shows as -1.
    WildcardDIPWorkqueueParams token;
    if (token.unserialize(call.params) != 0) return "<unreadable>";
    const long long* type = token.getNumber(WildcardDIPWorkqueueParams::kRequestType);
    const long long* id = token.getNumber(WildcardDIPWorkqueueParams::kPairId);
    return "type " + std::to_string(type ? *type : -1) + " pair " + std::to_string(id ? *id : -1) + ": " +
           pairOf(token.getRecord(WildcardDIPWorkqueueParams::kCurrentPair)) + " was " +
           pairOf(token.getRecord(WildcardDIPWorkqueueParams::kPreviousPair));
}

CreateArchPipelineArgs_t pairArgs(uint64_t src, uint64_t dest, std::string srcIf, std::string destIf, int active) {
    CreateArchPipelineArgs_t args;
    args.srcClientId = src;
    args.destClientId = dest;
    args.srcInterface = std::move(srcIf);
    args.destInterface = std::move(destIf);
    args.isActive = active;
    // Stored pairs are expected to read "group 0/0", so a 77 that got through would show in them.
    args.srcGroupId = 77;  // never read: a new pair is between clients
    return args;
}

// Pair 1 ends at client 900 and pair 2 starts there, so both storage directions are at hand. Their
// use counts and flags are not all zero, so an update that reset them would be seen.
class ArchPipelineUpdate : public zk::test::CatalogTest {
protected:
    void SetUp() override {
        ASSERT_EQ(catalog.exec("INSERT INTO archPipeline (id, srcClientId, srcInterface, destClientId,"
                               " destInterface, useCount_h, useCount_l, isActive, flags) VALUES"
                               " (1, 910, 'm-eth0', 900, 'c-eth0', 5, 6, 1, 0),"
                               " (2, 900, 'c-eth1', 911, '10.0.0.0/8', 0, 0, 1, 4)"),
                  0);
    }

    // A pair as "src>dest srcIf>destIf active uses h,l group s/d flags f".
    std::string pair(int id) const {
        return catalog.text("SELECT srcClientId || '>' || destClientId || ' ' || srcInterface || '>' ||"
                            " destInterface || ' ' || isActive || ' uses ' || useCount_h || ',' || useCount_l ||"
                            " ' group ' || srcGroupId || '/' || destGroupId || ' flags ' || flags FROM archPipeline"
                            " WHERE id = " + std::to_string(id));
    }
    // Walks the ids from 1 to the row count, so it is complete only while ids have no gaps. Rows
    // that tests add by hand therefore take the next free id.
    std::vector<std::string> pairs() const {
        std::vector<std::string> all;
        for (int id = 1; id <= count(); ++id) all.push_back(pair(id));
        return all;
    }
    long long count() const { return catalog.scalar("SELECT COUNT(*) FROM archPipeline"); }

    // Takes the record by value, so whatever the method writes into it stays out of the test. No
    // transaction is set in it unless the test does so, which makes the method open its own.
    int update(CreateArchPipelineArgs_t args) { return hx.updateArchPipeLine(&args, nullptr); }

    zk::test::WorkQueueStub queue{ARCHMGR_WORKQUEUE_STUB_DIR};
    zk::log::Capture log;
    ArchiveManagerHX hx{nullptr};
};

TEST_F(ArchPipelineUpdate, APairStoredEitherWayKeepsEachInterfaceAtItsOwnClient) {
    // Stored as (910, 900), called as (900, 910).
    ASSERT_EQ(update(pairArgs(900, 910, "c-new", "m-new", 0)), 0);
    // The call names 900 first, with c-new as its interface, but the row has 900 as destination.
    // So c-new must land in destInterface; copying source to source would give c-new>m-new. Use
    // counts and pair 2 stay as they were.
    EXPECT_EQ(pairs(), (std::vector<std::string>{"910>900 m-new>c-new 0 uses 5,6 group 0/0 flags 0",
                                                 "900>911 c-eth1>10.0.0.0/8 1 uses 0,0 group 0/0 flags 4"}));
    ASSERT_EQ(queue.calls().size(), 1u);
    // Type 3 announces an update. Both pairs are given in the stored direction, not the call's,
    // and the previous one holds the values read before the write.
    EXPECT_EQ(tokenOf(queue.calls()[0]), "type 3 pair 1: 910>900 m-new>c-new 0 was 910>900 m-eth0>c-eth0 1");
    // The caller gave no transaction, so this is the method's own; the message is queued inside it
    // and shares the fate of the row change.
    EXPECT_NE(queue.calls()[0].tran, nullptr);

    // Called the way it is stored; then a pair stored both ways gets both rows right.
    ASSERT_EQ(update(pairArgs(910, 900, "m-2", "c-2", 1)), 0);
    EXPECT_EQ(pair(1), "910>900 m-2>c-2 1 uses 5,6 group 0/0 flags 0");
    EXPECT_EQ(tokenOf(queue.calls()[1]), "type 3 pair 1: 910>900 m-2>c-2 1 was 910>900 m-new>c-new 0");
    // The mirror image of pair 1, so the same two clients are now stored in both directions.
    ASSERT_EQ(catalog.exec("INSERT INTO archPipeline (id, srcClientId, srcInterface, destClientId, destInterface)"
                           " VALUES (3, 900, 'c-x', 910, 'm-x')"),
              0);
    ASSERT_EQ(update(pairArgs(900, 910, "c-3", "m-3", 1)), 0);
    EXPECT_EQ(pair(1), "910>900 m-3>c-3 1 uses 5,6 group 0/0 flags 0");
    EXPECT_EQ(pair(3), "900>910 c-3>m-3 1 uses 0,0 group 0/0 flags 0");
    // Three calls, three messages: the last one changed two rows but was announced once.
    EXPECT_EQ(queue.calls().size(), 3u);
}

// Pair 1 also starts at client 910 and comes first; the pair of 910 and 912 is
// the one read and announced.
// A pair whose ends are one client is written once: written again the other
// way round, its interfaces would swap.
TEST_F(ArchPipelineUpdate, APairOfOneClientKeepsItsInterfacesInTheirOrder) {
    ASSERT_EQ(catalog.exec("INSERT INTO archPipeline (id, srcClientId, srcInterface, destClientId, destInterface,"
                           " isActive) VALUES (3, 920, 'x', 920, 'y', 1)"),
              0);
    EXPECT_EQ(update(pairArgs(920, 920, "p", "q", 1)), 0);
    EXPECT_EQ(pair(3), "920>920 p>q 1 uses 0,0 group 0/0 flags 0");
}

// Pair 3 shares client 910 with pair 1. A look-up by one client could return pair 1 and announce
// m-eth0>c-eth0 as the previous values, or even overwrite them.
TEST_F(ArchPipelineUpdate, ThePairOfBothClientsIsReadNotAnotherPairOfOne) {
    ASSERT_EQ(catalog.exec("INSERT INTO archPipeline (id, srcClientId, srcInterface, destClientId, destInterface)"
                           " VALUES (3, 910, 'm-eth9', 912, 'd-eth0')"),
              0);
    ASSERT_EQ(update(pairArgs(910, 912, "m-new", "d-new", 1)), 0);
    EXPECT_EQ(pair(1), "910>900 m-eth0>c-eth0 1 uses 5,6 group 0/0 flags 0");
    ASSERT_EQ(queue.calls().size(), 1u);
    const std::string token = tokenOf(queue.calls()[0]);
    // Tests for a prefix: rfind at position 0 gives 0 only if the token starts with this text. The
    // previous active value is left out because the insert above left it to the column's default.
    EXPECT_EQ(token.rfind("type 3 pair 3: 910>912 m-new>d-new 1 was 910>912 m-eth9>d-eth0 ", 0), 0u) << token;
}

TEST_F(ArchPipelineUpdate, MissingPairIsCreatedAndInterfacesAreCutTo64OnBothPaths) {
    // 80 characters against the 64 that are kept. The other interface holds quotes and must come
    // back unchanged, as plain text.
    const std::string longIf(80, 'a');
    const std::string cut(64, 'a');
    ASSERT_EQ(update(pairArgs(900, 912, longIf, "m' OR '1'='1", 1)), 0);
    EXPECT_EQ(pair(3), "900>912 " + cut + ">m' OR '1'='1 1 uses 0,0 group 0/0 flags 0");
    ASSERT_EQ(queue.calls().size(), 1u);
    // Type 1 announces a new pair, and the message carries the cut interface, as stored, not the
    // 80 characters passed in.
    EXPECT_EQ(tokenOf(queue.calls()[0]),
              "type 1 pair 3: 900>912 " + cut + ">m' OR '1'='1 1 was <none>");

    // Called from 912 to 900 while the row is stored from 900 to 912, so the 81-character name
    // belongs at the source end. It is cut to the same 64 letters, and only the other interface
    // and the active state change.
    ASSERT_EQ(update(pairArgs(912, 900, "m-eth0", longIf + "b", 0)), 0);
    EXPECT_EQ(pair(3), "900>912 " + cut + ">m-eth0 0 uses 0,0 group 0/0 flags 0");
    EXPECT_EQ(tokenOf(queue.calls()[1]), "type 3 pair 3: 900>912 " + cut + ">m-eth0 0 was 900>912 " + cut +
                                             ">m' OR '1'='1 1");
    // Still three rows: the reversed call found the existing pair and did not create a second one.
    EXPECT_EQ(count(), 3);
}

TEST_F(ArchPipelineUpdate, FailuresUndoAnOwnTransactionAndLeaveTheCallersOpen) {
    const std::vector<std::string> before = pairs();
    // The queue is asked after the row has been written, so its refusal tests the undoing of real
    // changes: an updated pair 1 and a newly created pair for client 913.
    queue.refuse(true);
    EXPECT_EQ(update(pairArgs(900, 910, "c-new", "m-new", 0)), 2);
    EXPECT_TRUE(log.contains("Error updating archPipelineFirewall entries for clientId1 [900] clientId2 [910]"));
    EXPECT_EQ(update(pairArgs(900, 913, "c", "n", 1)), 2);
    EXPECT_TRUE(log.contains("Error creating new archPipelineFirewall entries for clientId1 [900] clientId2 [913]"));
    EXPECT_EQ(pairs(), before);

    DBtran tran;
    ASSERT_EQ(tran.startTran(), 0);
    CreateArchPipelineArgs_t onCaller = pairArgs(900, 913, "c", "n", 1);
    // With a transaction from the caller the method only reports the failure. Undoing the new row
    // is left to the caller, who still finds the transaction active and rolls it back below.
    onCaller.tran = &tran;
    EXPECT_EQ(hx.updateArchPipeLine(&onCaller, nullptr), 2);
    EXPECT_TRUE(tran.isActive());
    // The message goes out on the very transaction the caller passed, not on one of the method's
    // own.
    EXPECT_EQ(queue.calls().back().tran, &tran);
    ASSERT_EQ(tran.rollbackTran(), 0);
    queue.refuse(false);

    // The low 32 bits of this id are 900, so a narrowed id would update pair 1. The comparison at
    // the end of the test covers it.
    EXPECT_EQ(update(pairArgs(1ull << 32 | 900, 910, "c", "m", 1)), 2);  // would name client 900
    ASSERT_EQ(catalog.exec("CREATE TRIGGER refuse BEFORE INSERT ON archPipeline BEGIN SELECT RAISE(ABORT, 'refused'); "
                           "END"),
              0);
    // Taken before the refusals so that each can be checked to queue nothing: a row that was not
    // written must not be announced.
    const size_t tokens = queue.calls().size();
    EXPECT_EQ(update(pairArgs(900, 913, "c", "n", 1)), 2);
    EXPECT_TRUE(log.contains("Error creating new archPipeline entry for clientId1 [900] clientId2 [913]"));
    EXPECT_EQ(queue.calls().size(), tokens);
    ASSERT_EQ(catalog.exec("DROP TRIGGER refuse"), 0);
    // The row stored in the call's direction (900 to 911), or the other way
    // round (910 to 900), is refused.
    for (const auto& [src, dest, logged] :
         {std::tuple{900, 911, "Error updating archPipeline entry for clientId1 [900] clientId2 [911]: refused"},
          std::tuple{900, 910, "Error updating archPipeline entry for clientId1 [900] clientId2 [910]: refused"}}) {
        // Each trigger watches the one row in question. For 900 and 911 that is pair 2, whose
        // source is 900; for 900 and 910 it is pair 1, whose source is 910, reached only by the
        // update the other way round.
        ASSERT_EQ(catalog.exec("CREATE TRIGGER refuse BEFORE UPDATE ON archPipeline WHEN OLD.srcClientId = " +
                               std::to_string(src == 900 && dest == 910 ? 910 : 900) +
                               " BEGIN SELECT RAISE(ABORT, 'refused'); END"),
                  0);
        EXPECT_EQ(update(pairArgs(src, dest, "c-r", "m-r", 1)), 2) << logged;
        EXPECT_TRUE(log.contains(logged)) << logged;
        EXPECT_EQ(queue.calls().size(), tokens);
        // Dropped in each pass because the next one creates a trigger of the same name.
        ASSERT_EQ(catalog.exec("DROP TRIGGER refuse"), 0);
    }
    struct Fault {
        Point point;
        // The status is what the call must return: 2 for a failed start or look-up, but the
        // database's own code, here 1025, for a failed commit.
        int code, status;
        const char* logged;
    };
    for (const Fault& f : {Fault{Point::Start, 1025, 2, "Error starting transaction in ArMgrHX::updateArchPipeLine()"},
                           Fault{Point::Fetch, 1025, 2,
                                 "Error retrieving old values for archPipeline entry for clientId1 [900] clientId2 "
                                 "[910]"},
                           Fault{Point::Commit, 1025, 1025,
                                 "Error committing transaction in ArMgrHX::updateArchPipeLine(): [1025"}}) {
        log.clear();
        zk::db::faults::injectNext(f.point, f.code);
        EXPECT_EQ(update(pairArgs(900, 910, "c-f", "m-f", 0)), f.status) << f.logged;
        EXPECT_TRUE(log.contains(f.logged)) << f.logged;
        // Removes a fault the call did not reach, so that it cannot strike the next case or the
        // comparison after the loop.
        zk::db::faults::clearAll();
    }
    EXPECT_EQ(pairs(), before);
}

TEST_F(ArchPipelineUpdate, RenameRewritesTheClientsEndsAndAnnouncesTheRename) {
    // Both ends of pairs 3 and 4 read 'old', so only the client id can tell which end to rename.
    ASSERT_EQ(catalog.exec("INSERT INTO archPipeline (id, srcClientId, srcInterface, destClientId, destInterface)"
                           " VALUES (3, 912, 'old', 900, 'old'), (4, 900, 'old', 913, 'old')"),
              0);
    // Only the interfaces equal to the old name, at the client's ends.
    ASSERT_EQ(hx.renameArchPipeLine(900, "old", "new'", nullptr), 0);
    // Client 900 is the destination of pair 3 and the source of pair 4, and just those ends
    // change. Its other interfaces, c-eth0 and c-eth1, do not equal the old name and stay. The
    // quote in the new name is stored as given.
    EXPECT_EQ(pairs(), (std::vector<std::string>{"910>900 m-eth0>c-eth0 1 uses 5,6 group 0/0 flags 0",
                                                 "900>911 c-eth1>10.0.0.0/8 1 uses 0,0 group 0/0 flags 4",
                                                 "912>900 old>new' 0 uses 0,0 group 0/0 flags 0",
                                                 "900>913 new'>old 0 uses 0,0 group 0/0 flags 0"}));
    // Every interface at the client's ends, addresses too.
    ASSERT_EQ(hx.renameArchPipeLine(900, "host9", nullptr), 0);
    // Without an old name, all four ends of client 900 become host9. The address in pair 2 stays
    // because it is at client 911's end.
    EXPECT_EQ(pairs(), (std::vector<std::string>{"910>900 m-eth0>host9 1 uses 5,6 group 0/0 flags 0",
                                                 "900>911 host9>10.0.0.0/8 1 uses 0,0 group 0/0 flags 4",
                                                 "912>900 old>host9 0 uses 0,0 group 0/0 flags 0",
                                                 "900>913 host9>old 0 uses 0,0 group 0/0 flags 0"}));
    ASSERT_EQ(hx.renameArchPipeLine(555, "lonely", nullptr), 0);  // no pairs: still announced
    ASSERT_EQ(queue.calls().size(), 3u);
    // One message per successful call, however many pairs it changed: two for client 900, then one
    // for 555. Type 7 marks a rename, and the message names the client rather than a pair.
    for (size_t i = 0; i < 3; ++i) {
        WildcardDIPWorkqueueParams token;
        ASSERT_EQ(token.unserialize(queue.calls()[i].params), 0);
        EXPECT_EQ(*token.getNumber(WildcardDIPWorkqueueParams::kRequestType), 7);
        const VLMessageBase* client = token.getRecord(WildcardDIPWorkqueueParams::kClient);
        ASSERT_NE(client, nullptr);
        EXPECT_EQ(*client->getint64(0, 0, App::WorkQueueRecord::kNoCheck, 0), i < 2 ? 900 : 555);
        EXPECT_NE(queue.calls()[i].tran, nullptr);
    }

    // A null name is refused in either position and in both forms of the call, with nothing
    // queued. Leaving out the old name is done with the shorter form, not by passing null for it.
    EXPECT_EQ(hx.renameArchPipeLine(900, nullptr, "x", nullptr), 2);
    EXPECT_EQ(hx.renameArchPipeLine(900, "x", nullptr, nullptr), 2);
    EXPECT_EQ(hx.renameArchPipeLine(900, nullptr, nullptr), 2);
    EXPECT_EQ(queue.calls().size(), 3u);

    const std::vector<std::string> before = pairs();
    queue.refuse(true);
    // Client 900's interfaces all read host9 by now, so this rename does change rows before the
    // queue refuses it, and the final comparison shows that they were restored.
    EXPECT_EQ(hx.renameArchPipeLine(900, "host9", "other", nullptr), 2);
    EXPECT_TRUE(log.contains("Error updating archPipeline entry for clientId [900], newClientName [other]"));
    queue.refuse(false);
    // Unlike updateArchPipeLine, which cuts an interface to 64 characters, a rename to 65
    // characters fails and leaves the rows as they were.
    EXPECT_EQ(hx.renameArchPipeLine(900, std::string(65, 'n').c_str(), nullptr), 2);  // wider than its column
    EXPECT_TRUE(log.contains("newCleintName [" + std::string(65, 'n') + "]"));
    EXPECT_EQ(pairs(), before);
}

}  // namespace
