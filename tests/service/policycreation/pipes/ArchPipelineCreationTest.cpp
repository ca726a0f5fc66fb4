// Data interface pairs: created once for both directions, announced to the
// work queue, use counts of the pairs between their ends reset; client and
// group ends; failures undo an own transaction.
#include <gtest/gtest.h>

#include <string>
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

using zk::db::faults::Point;

// Builds a request for one pair. A group id of 0 leaves that end a client; with a non-zero group
// id the stored row names the group and has 0 as its client, so a client id passed beside it
// leaves no trace in the row.
CreateArchPipelineArgs_t pairArgs(uint64_t src, uint64_t dest, std::string srcIf, std::string destIf,
                                  uint64_t srcGroup = 0, uint64_t destGroup = 0) {
    CreateArchPipelineArgs_t args;
    args.srcClientId = src;
    args.destClientId = dest;
    args.srcInterface = std::move(srcIf);
    args.destInterface = std::move(destIf);
    args.isActive = 1;
    args.srcGroupId = srcGroup;
    args.destGroupId = destGroup;
    return args;
}

// Each test works on the catalogue supplied by the base fixture. The stub records what the
// creation hands to the work queue, so a test can check both the rows written and the tokens
// announced, and can have the queue refuse.
class ArchPipelineCreation : public zk::test::CatalogTest {
protected:
    // Each pair as "id src/srcGroup>dest/destGroup srcIf>destIf flags f uses h,l".
    std::vector<std::string> pairs() const {
        // The rows arrive as one text joined by semicolons, so no interface name in these tests
        // may contain one. A NULL in any column would turn its whole line into NULL, which
        // group_concat skips, and the row would be absent from the result.
        const std::string all = catalog.text(
            "SELECT group_concat(p, ';') FROM (SELECT id || ' ' || srcClientId || '/' || srcGroupId || '>' ||"
            " destClientId || '/' || destGroupId || ' ' || srcInterface || '>' || destInterface || ' flags ' ||"
            " flags || ' uses ' || useCount_h || ',' || useCount_l AS p FROM archPipeline ORDER BY id)");
        std::vector<std::string> out;
        // The last piece has no semicolon after it, so its end is set to the length of the text
        // and the next start lies beyond it, which ends the loop. An empty text gives an empty
        // vector.
        for (size_t start = 0; start < all.size();) {
            size_t end = all.find(';', start);
            if (end == std::string::npos) end = all.size();
            out.push_back(all.substr(start, end - start));
            start = end + 1;
        }
        return out;
    }

    // Takes the arguments by value, so whatever the creation writes back into them is lost here.
    // Tests that look at the returned arguments, or that set a transaction, keep their own struct
    // and call hx directly.
    int create(CreateArchPipelineArgs_t args) { return hx.createArchPipeline(&args, nullptr); }

    zk::test::WorkQueueStub queue{ARCHMGR_WORKQUEUE_STUB_DIR};
    zk::log::Capture log;
    ArchiveManagerHX hx{nullptr};
};

TEST_F(ArchPipelineCreation, APairBetweenClientsIsCreatedOnceForBothDirections) {
    // Rows 1 and 2 join clients 900 and 910, one in each direction. Their counts are non-zero and
    // differ from one another, so a reset that reaches only one row or only one of the two columns
    // shows up in the listing.
    ASSERT_EQ(catalog.exec("INSERT INTO archPipeline (id, srcClientId, srcInterface, destClientId, destInterface,"
                           " useCount_h, useCount_l, isActive) VALUES (1, 900, 'c-eth0', 910, 'm-eth0', 5, 6, 1),"
                           " (2, 910, 'm-eth1', 900, 'c-eth1', 3, 4, 1), (3, 900, 'c-eth0', 911, 'n-eth0', 7, 7, 1),"
                           // each sharing one end with the reverse pair
                           " (4, 914, 'x', 900, 'y', 2, 2, 1), (5, 910, 'm-eth2', 913, 'z', 2, 2, 1)"),
              0);
    // The source text holds a slash (1) and the destination a star (8), which gives flags 9. The
    // new pair resets rows 1 and 2, the two directions between 900 and 910, while rows 3 to 5 keep
    // their counts because only one of their ends matches.
    ASSERT_EQ(create(pairArgs(900, 910, "10.0.0.0/24", "*")), 0);
    EXPECT_EQ(pairs(), (std::vector<std::string>{"1 900/0>910/0 c-eth0>m-eth0 flags 0 uses 0,0",
                                                 "2 910/0>900/0 m-eth1>c-eth1 flags 0 uses 0,0",
                                                 "3 900/0>911/0 c-eth0>n-eth0 flags 0 uses 7,7",
                                                 "4 914/0>900/0 x>y flags 0 uses 2,2",
                                                 "5 910/0>913/0 m-eth2>z flags 0 uses 2,2",
                                                 "6 900/0>910/0 10.0.0.0/24>* flags 9 uses 0,0"}));
    ASSERT_EQ(queue.calls().size(), 1u);
    App::WildcardDIPWorkqueueParams token;
    ASSERT_EQ(token.unserialize(queue.calls()[0].params), 0);
    EXPECT_EQ(*token.getNumber(App::WildcardDIPWorkqueueParams::kRequestType), 1);
    // The token carries the id of the new row, so the row has to be inserted before the token can
    // be built. That order is why a refused token must also undo an insert.
    EXPECT_EQ(*token.getNumber(App::WildcardDIPWorkqueueParams::kPairId), 6);
    EXPECT_NE(queue.calls()[0].tran, nullptr);  // inside the creation's transaction

    // The reverse of an existing pair, and the pair again: nothing is added or announced.
    EXPECT_EQ(create(pairArgs(910, 900, "m-eth0", "c-eth0")), 0);
    EXPECT_EQ(create(pairArgs(900, 910, "10.0.0.0/24", "*")), 0);
    EXPECT_EQ(pairs().size(), 6u);
    EXPECT_EQ(queue.calls().size(), 1u);

    // LIKE wildcards in a text match only themselves.
    EXPECT_EQ(create(pairArgs(900, 910, "c-eth_", "%")), 0);
    // Read as LIKE patterns, "c-eth_" would match "c-eth0" and "%" would match "m-eth0", and pair
    // 1 would pass for a duplicate. The flags stay 0 because only a slash or a star counts as an
    // interface wildcard.
    EXPECT_EQ(pairs().back(), "7 900/0>910/0 c-eth_>% flags 0 uses 0,0");

    // No default interface is stored, and handed back, as the empty text.
    CreateArchPipelineArgs_t none = pairArgs(900, 912, kNoDefaultInterface, "*");
    // Called directly rather than through create(), since the next check reads the source
    // interface that the creation wrote back into the caller's struct.
    ASSERT_EQ(hx.createArchPipeline(&none, nullptr), 0);
    EXPECT_EQ(none.srcInterface, "");
    EXPECT_EQ(pairs().back(), "8 900/0>912/0 >* flags 8 uses 0,0");
    // The search for a duplicate has to compare the stored form of a missing default interface, or
    // row 8 would not be recognised from its other direction and a ninth row would appear.
    EXPECT_EQ(create(pairArgs(912, 900, "*", kNoDefaultInterface)), 0);  // its reverse
    EXPECT_EQ(pairs().size(), 8u);

    // A wildcard that would match pair 1's interface is a new pair.
    EXPECT_EQ(create(pairArgs(900, 910, "c-eth0", "m-%")), 0);
    EXPECT_EQ(pairs().back(), "9 900/0>910/0 c-eth0>m-% flags 0 uses 0,0");
}

TEST_F(ArchPipelineCreation, GroupEndsTakeTheGroupFormsAndResetOnlyTheirDirection) {
    // A group end is stored with client 0 and its group id, so client ids alone cannot tell these
    // rows apart. All counts start at 5, which makes any reset to 0 visible.
    ASSERT_EQ(catalog.exec("INSERT INTO archPipeline (id, srcClientId, srcInterface, destClientId, destInterface,"
                           " useCount_h, useCount_l, srcGroupId, destGroupId) VALUES"
                           " (1, 0, 'g-if', 911, 'm-if', 5, 5, 40, 0), (2, 911, 'm-if2', 0, 'g-if2', 5, 5, 0, 40),"
                           " (3, 0, 'a', 0, 'b', 5, 5, 40, 41)"),
              0);
    // A case lists the complete table expected after the creation, so a reset that reaches too
    // many rows fails just as one that reaches too few.
    struct Case {
        const char* what;
        CreateArchPipelineArgs_t args;
        std::vector<std::string> after;  // rows 1 to 3, then the new one
    };
    // The client ids given for group ends (900, 1 and 2) are arbitrary and must not reach the
    // rows. With a group at either end just the stored direction is reset: group 40 to client 911
    // clears row 1 and leaves row 2, its opposite, at 5,5. Between two clients both directions are
    // cleared.
    const std::vector<Case> cases = {
        {"group to client", pairArgs(900, 911, "g-new", "m-new", 40, 0),
         {"1 0/40>911/0 g-if>m-if flags 0 uses 0,0", "2 911/0>0/40 m-if2>g-if2 flags 0 uses 5,5",
          "3 0/40>0/41 a>b flags 0 uses 5,5", "4 0/40>911/0 g-new>m-new flags 0 uses 0,0"}},
        {"client to group", pairArgs(911, 900, "m-new", "g-new", 0, 40),
         {"1 0/40>911/0 g-if>m-if flags 0 uses 5,5", "2 911/0>0/40 m-if2>g-if2 flags 0 uses 0,0",
          "3 0/40>0/41 a>b flags 0 uses 5,5", "4 911/0>0/40 m-new>g-new flags 0 uses 0,0"}},
        {"group to group", pairArgs(1, 2, "c", "d", 41, 40),
         {"1 0/40>911/0 g-if>m-if flags 0 uses 5,5", "2 911/0>0/40 m-if2>g-if2 flags 0 uses 5,5",
          "3 0/40>0/41 a>b flags 0 uses 5,5", "4 0/41>0/40 c>d flags 0 uses 0,0"}},
        {"group to group, the stored direction", pairArgs(1, 2, "c", "d", 40, 41),
         {"1 0/40>911/0 g-if>m-if flags 0 uses 5,5", "2 911/0>0/40 m-if2>g-if2 flags 0 uses 5,5",
          "3 0/40>0/41 a>b flags 0 uses 0,0", "4 0/40>0/41 c>d flags 0 uses 0,0"}},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(create(c.args), 0) << c.what;
        EXPECT_EQ(pairs(), c.after) << c.what;
        // Puts the table back to its three rows with counts of 5. Clearing the sqlite_sequence
        // entry matters as well: without it the id counter would go on from 4, the next new row
        // would get id 5 and the expected texts would no longer match.
        ASSERT_EQ(catalog.exec("DELETE FROM archPipeline WHERE id = 4; UPDATE archPipeline SET useCount_h = 5,"
                               " useCount_l = 5; DELETE FROM sqlite_sequence WHERE name = 'archPipeline'"),
                  0);
    }
    // The reverse of each stored pair is a duplicate in its group form.
    for (const CreateArchPipelineArgs_t& reverse : {pairArgs(911, 0, "m-if", "g-if", 0, 40),
                                                    pairArgs(0, 911, "g-if2", "m-if2", 40, 0),
                                                    pairArgs(0, 0, "b", "a", 41, 40)})
        EXPECT_EQ(create(reverse), 0);
    EXPECT_EQ(pairs().size(), 3u);
    // One token for each of the four cases above and none for the three duplicates, which report
    // success without announcing anything.
    EXPECT_EQ(queue.calls().size(), 4u);
    // So is each stored pair itself.
    for (const CreateArchPipelineArgs_t& same : {pairArgs(900, 911, "g-if", "m-if", 40, 0),
                                                 pairArgs(911, 900, "m-if2", "g-if2", 0, 40),
                                                 pairArgs(1, 2, "a", "b", 40, 41)})
        EXPECT_EQ(create(same), 0);
    EXPECT_EQ(pairs().size(), 3u);

    // A pair that differs from a stored one, or from its reverse, in one group
    // or one interface is new.
    size_t stored = 3;
    // Rows are not removed between entries, so each entry must also differ from those before it
    // and from their reverses. For example, "b" to "a" from group 41 to 42 reverses to "a" to "b"
    // from group 42 to 41, which differs from row 3 in its source group alone.
    for (const CreateArchPipelineArgs_t& other : {
             pairArgs(900, 911, "g-if", "m-if", 41, 0), pairArgs(900, 911, "g-x", "m-if", 40, 0),
             pairArgs(900, 911, "g-if2", "m-x", 40, 0), pairArgs(912, 900, "m-if2", "g-if2", 0, 40),
             pairArgs(911, 900, "m-y", "g-if2", 0, 40), pairArgs(911, 900, "m-if", "g-y", 0, 40),
             pairArgs(1, 2, "a", "b", 43, 41), pairArgs(1, 2, "b", "a", 41, 42), pairArgs(1, 2, "y", "b", 40, 41),
             pairArgs(1, 2, "b", "x", 41, 40), pairArgs(900, 912, "g-if", "m-if", 40, 0),
             pairArgs(900, 911, "g-if", "m-x", 40, 0), pairArgs(900, 913, "g-if2", "m-if2", 40, 0),
             pairArgs(900, 911, "g-if2", "m-if2", 41, 0), pairArgs(900, 911, "g-x", "m-if2", 40, 0),
             pairArgs(911, 900, "m-if2", "g-if2", 0, 42), pairArgs(911, 900, "m-if2", "g-z", 0, 40),
             pairArgs(911, 900, "m-if", "g-if", 0, 42), pairArgs(913, 900, "m-if", "g-if", 0, 40),
             pairArgs(1, 2, "a", "b", 40, 42), pairArgs(1, 2, "a", "x", 40, 41), pairArgs(1, 2, "b", "a", 43, 40),
             pairArgs(1, 2, "y", "a", 41, 40)}) {
        ASSERT_EQ(create(other), 0);
        // A duplicate returns 0 too, so the status cannot show that a pair was added; the growing
        // row count does.
        EXPECT_EQ(pairs().size(), ++stored) << pairs().back();
    }
}

// A group end resets only the pairs between the very two ends: each stored
// pair shares one end with a new pair and keeps its counts.
TEST_F(ArchPipelineCreation, AResetLeavesPairsThatShareOnlyOneEnd) {
    // Each new pair below meets two of these rows at one end. Group 40 to client 911 shares its
    // destination with row 1 and its source with row 4; client 911 to group 40 shares its
    // destination with row 2 and its source with row 3; group 41 to group 40 shares its source
    // with row 1 and its destination with row 2.
    ASSERT_EQ(catalog.exec("INSERT INTO archPipeline (id, srcClientId, srcInterface, destClientId, destInterface,"
                           " useCount_h, useCount_l, srcGroupId, destGroupId) VALUES"
                           " (1, 0, 'a', 911, 'b', 5, 5, 41, 0), (2, 912, 'a', 0, 'b', 5, 5, 0, 40),"
                           " (3, 911, 'a', 0, 'b', 5, 5, 0, 41), (4, 0, 'a', 912, 'b', 5, 5, 40, 0)"),
              0);
    struct Case {
        const char* what;
        CreateArchPipelineArgs_t args;
    };
    for (const Case& c : {Case{"group 40 to client 911", pairArgs(0, 911, "x", "y", 40, 0)},
                          Case{"client 911 to group 40", pairArgs(911, 0, "x", "y", 0, 40)},
                          Case{"group 41 to group 40", pairArgs(0, 0, "x", "y", 41, 40)}}) {
        ASSERT_EQ(create(c.args), 0) << c.what;
        // Lists the rows whose counts are not 5. The new row 5 starts at 0,0 and must be the only
        // one; a reset that compared just one end would add the id of another row.
        EXPECT_EQ(catalog.text("SELECT group_concat(id) FROM archPipeline WHERE useCount_h <> 5 OR useCount_l <> 5"),
                  "5")
            << c.what;
        // The counts need no restoring because rows 1 to 4 are expected to keep theirs. The id
        // counter is cleared so that the next new row is number 5 again.
        ASSERT_EQ(catalog.exec("DELETE FROM archPipeline WHERE id = 5;"
                               " DELETE FROM sqlite_sequence WHERE name = 'archPipeline'"),
                  0);
    }
}

// A pair that differs from a stored one in one end or one interface is new;
// the reset leaves the pair of client 912 to 910 alone. Pairs 3 and 4 have the
// reverse's interfaces and one end of the reverse of the first new pair.
TEST_F(ArchPipelineCreation, APairDifferingInOneEndOrInterfaceIsNew) {
    ASSERT_EQ(catalog.exec("INSERT INTO archPipeline (id, srcClientId, srcInterface, destClientId, destInterface,"
                           " useCount_h, useCount_l, isActive) VALUES (1, 900, 'a', 910, 'b', 5, 5, 1),"
                           " (2, 912, 'a', 910, 'b', 5, 5, 1), (3, 913, 'b', 901, 'a', 5, 5, 1),"
                           " (4, 910, 'b', 914, 'a', 5, 5, 1)"),
              0);
    struct Case {
        const char* what;
        CreateArchPipelineArgs_t args;
    };
    size_t stored = 4;
    // The first case, 901 to 910 with "a" and "b", reverses to 910 to 901 with "b" and "a". Row 3
    // matches that except for its source client and row 4 except for its destination client, so a
    // search that ignored either would find a false duplicate. The rows stay between cases, hence
    // the running count.
    for (const Case& c : {Case{"another source client", pairArgs(901, 910, "a", "b")},
                          Case{"another destination client", pairArgs(900, 911, "a", "b")},
                          Case{"another source interface", pairArgs(900, 910, "c", "b")},
                          Case{"another destination interface", pairArgs(900, 910, "a", "c")},
                          Case{"the reverse with another source interface", pairArgs(910, 900, "e", "a")},
                          Case{"the reverse with another destination interface", pairArgs(910, 900, "b", "e")}}) {
        ASSERT_EQ(create(c.args), 0) << c.what;
        EXPECT_EQ(pairs().size(), ++stored) << c.what;
    }
    EXPECT_EQ(pairs()[1], "2 912/0>910/0 a>b flags 0 uses 5,5");
}

TEST_F(ArchPipelineCreation, FailuresLeaveNoPairBehind) {
    // The row is already inserted when the queue refuses the token, so the empty table below shows
    // that the creation rolled back the transaction it had started.
    queue.refuse(true);
    EXPECT_EQ(create(pairArgs(900, 910, "a", "b")), 2);
    EXPECT_TRUE(log.contains("Error inserting new workqueue token for processing firewall entries for clientId1 [900] "
                             "clientId2 [910] srcGroupId [0] destGroupId [0]"));
    EXPECT_TRUE(pairs().empty());

    // On the caller's transaction the caller decides: nothing is rolled back here.
    DBtran tran;
    // A creation that is given a transaction neither ends it on failure nor opens another: it
    // returns 2, the transaction is still active, and the queue received the same pointer.
    ASSERT_EQ(tran.startTran(), 0);
    CreateArchPipelineArgs_t onCaller = pairArgs(900, 910, "a", "b");
    onCaller.tran = &tran;
    EXPECT_EQ(hx.createArchPipeline(&onCaller, nullptr), 2);
    EXPECT_TRUE(tran.isActive());
    EXPECT_EQ(queue.calls().back().tran, &tran);
    // The inserted row is still pending in this transaction. Rolling it back here keeps it out of
    // the row counts checked further down.
    tran.rollbackTran();
    queue.refuse(false);

    // The column takes 64 characters. Cutting a longer name to fit could make two different
    // interfaces equal, so 65 characters are refused and 64 are stored.
    EXPECT_EQ(create(pairArgs(900, 910, std::string(65, 'x'), "b")), 2);  // never cut to its column
    EXPECT_EQ(create(pairArgs(900, 910, std::string(64, 'x'), "b")), 0);
    EXPECT_EQ(pairs().size(), 1u);

    // The status returned can differ from the injected code: failures at the start and in the
    // duplicate check come back as 2, while a failed commit returns the database code itself,
    // 1025.
    struct Fault {
        Point point;
        int code, status;
        const char* logged;
    };
    for (const Fault& f : {Fault{Point::Start, 1025, 2, "Error starting transaction in ArMgrHX::createArchPipeline()"},
                           Fault{Point::Register, 1025, 2, "Error checking for duplicate interface pairs"},
                           Fault{Point::Commit, 1025, 1025,
                                 "Error committing transaction in ArMgrHX::createArchPipeline(): [1025"}}) {
        // Earlier messages are dropped so that only this fault can satisfy the check on the log.
        log.clear();
        zk::db::faults::injectNext(f.point, f.code);
        EXPECT_EQ(create(pairArgs(900, 910, "c", "d")), f.status) << f.logged;
        EXPECT_TRUE(log.contains(f.logged)) << f.logged;
        zk::db::faults::clearAll();
    }
    EXPECT_EQ(pairs().size(), 1u);

    // The catalogue refuses the new row, or the reset of the use counts.
    for (const auto& [event, logged] :
         {std::pair{"INSERT", "Error inserting new interface pair for clientId1 [900] clientId2 [910] srcGroupId [0] "
                              "destGroupId [0] refused"},
          std::pair{"UPDATE", "Error reset useCount for clientId1 [900] clientId2 [910] srcGroupId [0] "
                              "destGroupId [0] : refused"}}) {
        log.clear();
        // RAISE(ABORT) fails the statement with the text "refused", which the logged messages must
        // pass on. The UPDATE trigger fires once for each row changed, so it needs a row between
        // 900 and 910 to reset; the 64-character pair stored above is one.
        ASSERT_EQ(catalog.exec(std::string("CREATE TRIGGER refuse BEFORE ") + event +
                               " ON archPipeline BEGIN SELECT RAISE(ABORT, 'refused'); END"),
                  0);
        EXPECT_EQ(create(pairArgs(900, 910, "c", "d")), 2) << event;
        EXPECT_TRUE(log.contains(logged)) << event;
        // Both rounds use the same trigger name, so it must be dropped before the next one is
        // created.
        ASSERT_EQ(catalog.exec("DROP TRIGGER refuse"), 0);
    }
    // An id too wide for its column would name another pair's end.
    EXPECT_EQ(create(pairArgs((uint64_t{1} << 32) + 900, 910, "c", "d")), 2);
    EXPECT_TRUE(log.contains("Error inserting new interface pair: an id does not fit its column"));
    EXPECT_EQ(pairs().size(), 1u);
}

}  // namespace
