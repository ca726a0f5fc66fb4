// Comparing a new list with the stored one, modifying associations entry by
// entry and removing a client-side entity from every copy.
#include <gtest/gtest.h>

#include "platform/db/DBProcRegistry.h"
#include "platform/db/DBtran.h"
#include "retention/copytoapp/AMCopyToApplications.h"
#include "tests/retention/copytoapp/CopyToAppFixture.h"
#include "tests/support/RecordText.h"

namespace {

using namespace copytoapp::test;

// The flag goes in and comes out: a case sets it to before, compares fresh with copy 2's rows and
// expects after. Outside the two empty-list rows, before is the opposite of after, so a comparison
// that never wrote the flag would fail. Order does not count, and {a, a} passes for {a, b} because
// the lengths agree and both new entries are found in the store.
TEST_F(CopyToAppTest, TellsWhetherANewListDiffersFromTheStoredOne) {
    const ArchCopyToApp_t a = association(3), b = association(4), c = association(3, 5, 7, 9, 11);
    // An entry with all ids zero stands for no association at all: it equals an empty store and
    // differs from a stored row.
    const ArchCopyToApp_t none = association(0), group = clientGroup(20);
    const struct {
        const char* name;
        std::list<ArchCopyToApp_t> stored, fresh;
        bool before, after;
    } cases[] = {
        {"same entries in another order", {b, a}, {a, b}, true, false},
        {"fewer entries", {a, b}, {a}, false, true},
        {"as many, one of them new", {a, b}, {a, c}, false, true},
        {"repetition is not seen", {a, b}, {a, a}, true, false},
        {"no association against nothing", {}, {none}, true, false},
        {"no association against rows", {a}, {none}, false, true},
        {"first entry against nothing", {}, {a}, false, true},
        {"an empty list leaves the flag (set)", {a}, {}, true, true},
        {"an empty list leaves the flag (clear)", {a}, {}, false, false},
        {"the exclude mark counts", {a}, {association(3, 0, 0, 0, 0, 0, 1)}, false, true},
        {"a client group against nothing", {}, {group}, false, true},
        {"a client group against itself", {group}, {group}, true, false},
    };
    for (const auto& cs : cases) {
        SCOPED_TRACE(cs.name);
        ASSERT_EQ(catalog.exec("DELETE FROM archCopyToApp"), 0);
        for (const ArchCopyToApp_t& row : cs.stored) store(2, row);
        bool changed = cs.before;
        AMCopyToApplications copy(2);
        EXPECT_EQ(copy.hasAnythingChanged(cs.fresh, changed), 0);
        EXPECT_EQ(changed, cs.after);
    }
}

// getApplications replaces what the caller's list held: it goes in with client 99 and comes out
// with copy 2's two rows, without copy 3's client 4.
TEST_F(CopyToAppTest, ReadsTheStoredAssociationsOfItsCopy) {
    store(2, association(3, 5, 7, 9, 11, 0, 1, 2));
    store(2, clientGroup(20));
    store(3, association(4));
    std::list<ArchCopyToApp_t> apps = {association(99)};
    AMCopyToApplications copy(2);
    ASSERT_EQ(copy.getApplications(apps), 0);
    ASSERT_EQ(apps.size(), 2u);
    // No row order is relied on. The client group's row has clientId 0, so the test for 3 picks
    // the other one, and recordText then compares all nine fields at once.
    const ArchCopyToApp_t& first = apps.front().clientId == 3 ? apps.front() : apps.back();
    EXPECT_EQ(zk::test::recordText(zkfam::ArchCopyToApp_family, first),
              "copyId=2 clientId=3 appTypeId=5 instanceId=7 backupSetId=9 subClientId=11 clientGroupId=0 exclude=1"
              " assocType=2");
}

// The ids are client, type, instance, backup set and subclient, where 0 leaves a level unnamed. A
// type without a client, or an instance without a type, answers 2 and deletes nothing; a backup
// set alone is accepted. The object is made for copy 2, yet the removal reaches the other copies:
// client 3 takes 2:3.0, 2:3.11 and 3:3.0 with it and leaves 2:4.0.
TEST_F(CopyToAppTest, RemovesAnEntityFromEveryCopy) {
    const char* kAll = "2:3.0 2:3.11 2:4.0 3:3.0";
    const struct {
        const char* name;
        int ids[5];
        int status;
        const char* line;
        const char* remaining;  // clientId.subClientId of each stored row, by copy
    } cases[] = {
        {"a type without a client", {0, 5, 0, 0, 0}, 2, "invalid input parameters: clientId [0] appTypeId [5]", kAll},
        {"an instance without a type", {3, 0, 7, 0, 0}, 2,
         "invalid input parameters: clientId [3] appTypeId [0] instanceId [7] backupSetId [0] subclientId [0]", kAll},
        {"nothing named", {0, 0, 0, 0, 0}, 0, "is called for clientId [0] appTypeId [0] instanceId [0]", kAll},
        {"a client", {3, 0, 0, 0, 0}, 0, "is called for clientId [3]", "2:4.0"},
        {"a subclient", {3, 5, 7, 9, 11}, 0, "subclientId [11]", "2:3.0 2:4.0 3:3.0"},
        {"a backup set of any client", {0, 0, 0, 9, 0}, 0, "backupSetId [9]", "2:3.0 2:4.0 3:3.0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(catalog.exec("DELETE FROM archCopyToApp"), 0);
        store(2, association(3));
        store(2, association(3, 5, 7, 9, 11));
        store(2, association(4));
        store(3, association(3));
        capture.clear();
        AMCopyToApplications copy(2);
        EXPECT_EQ(copy.deleteApplications(c.ids[0], c.ids[1], c.ids[2], c.ids[3], c.ids[4]), c.status);
        EXPECT_TRUE(capture.contains(c.line));
        EXPECT_EQ(catalog.text("SELECT group_concat(copyId || ':' || clientId || '.' || subClientId, ' ') FROM"
                               " (SELECT * FROM archCopyToApp ORDER BY copyId, clientId, subClientId)"),
                  c.remaining);
    }
}

// The cases build on each other: the table is not emptied between them, so their order matters and
// storedAfter runs 2, 2, 1, 1, 2. Operation 1 adds and 2 removes. An entry that is already there,
// or already gone, is logged and leaves the status at 0, and it does not hold back the entries
// after it.
TEST_F(CopyToAppTest, ModifiesAssociationsEntryByEntry) {
    const ArchCopyToApp_t a = association(3, 5, 7, 9, 11, 0, 0, 1), b = association(4);
    const struct {
        const char* name;
        int operation;
        std::list<ArchCopyToApp_t> list;
        bool changed;
        const char* line;  // none of the procedure's answers when null
        long long storedAfter;
    } cases[] = {
        {"add two", 1, {a, b}, true, nullptr, 2},
        {"add one that is there", 1, {a}, false, "proc returend : The association exists already", 2},
        {"remove one", 2, {b}, true, nullptr, 1},
        {"remove one that is not there", 2, {b}, false, "proc returend : The association does not exist", 1},
        {"one there, one not", 1, {a, b}, true, "The association exists already", 2},
    };
    AMCopyToApplications copy(2);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        capture.clear();
        // Starts false for each case, so a true comes from this call: in the last case a is there
        // already and b's add is what sets it.
        bool changed = false;
        EXPECT_EQ(copy.modifyAssociations(c.list, c.operation, changed), 0);
        EXPECT_EQ(changed, c.changed);
        EXPECT_EQ(linesWith("ArchCopyToAppModify proc returend : "), c.line ? 1 : 0);
        if (c.line) {
            EXPECT_TRUE(capture.contains(c.line));
        }
        EXPECT_EQ(stored(2), c.storedAfter);
    }
    EXPECT_EQ(stored(2, "clientId = 3 AND subClientId = 11 AND assocType = 1 AND exclude = 0"), 1);
}

int g_modifyCalls = 0;
zk::db::ProcBody g_modifyBody = nullptr;

// Counts the calls and runs the catalogue's body.
int countingModify(zk::db::ProcCall& call) {
    ++g_modifyCalls;
    return g_modifyBody(call);
}

// A 5 in the procedure's answer ends the walk through the list and becomes the status of
// modifyAssociations. The call counts show where it stopped: after 1 of 3 entries for a copy that
// does not exist or an unknown operation, after 2 of 3 when client 4 is refused.
TEST_F(CopyToAppTest, StopsModifyingWhenTheProcedureSaysSo) {
    g_modifyCalls = 0;
    StandIn counting("archCopyToAppModify", &countingModify);
    g_modifyBody = counting.own();
    const std::list<ArchCopyToApp_t> list = {association(3), association(4), association(5)};
    bool changed = false;
    AMCopyToApplications missingCopy(42);
    EXPECT_EQ(missingCopy.modifyAssociations(list, 1, changed), 5);
    EXPECT_EQ(g_modifyCalls, 1);
    EXPECT_TRUE(capture.contains("ArchCopyToAppModify proc returend : Copy [42] does not exist"));

    // An unknown operation stops at the first entry; a 5 on the second entry
    // (a stand-in answer) undoes the first entry's add in the own transaction.
    g_modifyCalls = 0;
    AMCopyToApplications copy(2);
    EXPECT_EQ(copy.modifyAssociations(list, 9, changed), 5);
    EXPECT_EQ(g_modifyCalls, 1);
    // Put on top of counting and destroyed before it, so countingModify comes back first and the
    // catalogue's body last.
    StandIn stopAtClient4("archCopyToAppModify", [](zk::db::ProcCall& call) {
        ++g_modifyCalls;
        // Client 3 passes through to the catalogue, client 4 gets the refusal and client 5 is not
        // reached.
        if (call.intInput(3) == 4) {
            call.yield({zk::db::DBValue(std::string("stop here")), zk::db::DBValue(5LL)});
            // The call itself succeeds; the refusal is the 5 in the answer row.
            return 0;
        }
        return g_modifyBody(call);
    });
    g_modifyCalls = 0;
    EXPECT_EQ(copy.modifyAssociations(list, 1, changed), 5);
    EXPECT_EQ(g_modifyCalls, 2);
    // The flag still tells of the first entry's add although the rollback took that row away
    // again, so it means little without the status.
    EXPECT_TRUE(changed);
    EXPECT_EQ(stored(2), 0);

    // In the caller's transaction the first add stays for the caller to decide.
    DBtran tran;
    ASSERT_EQ(tran.startTran(), 0);
    EXPECT_EQ(copy.modifyAssociations(list, 1, changed, &tran), 5);
    EXPECT_TRUE(tran.isActive());
    ASSERT_EQ(tran.commitTran(), 0);
    EXPECT_EQ(stored(2), 1);
}

// A removal takes everything beneath the last level it names: 3, 5, 7, 9 with subclient 0 removes
// subclients 11 and 12 together, while backup set 8 stays.
TEST_F(CopyToAppTest, RemovingAnEntityKeepsItsSiblings) {
    // Client 3 holds subclients 11 and 12 of backup set 9, backup set 8 of
    // instance 7, instance 6 of type 5 and type 6; each removal below leaves
    // the sibling that differs from it in one id only.
    const struct {
        const char* name;
        int ids[5];
        const char* remaining;  // clientId.appTypeId.instanceId.backupSetId.subClientId of copy 2's rows
    } cases[] = {
        {"a subclient", {3, 5, 7, 9, 11}, "3.5.6.0.0 3.5.7.8.0 3.5.7.9.12 3.6.0.0.0"},
        {"a backup set", {3, 5, 7, 9, 0}, "3.5.6.0.0 3.5.7.8.0 3.6.0.0.0"},
        {"an instance", {3, 5, 7, 0, 0}, "3.5.6.0.0 3.6.0.0.0"},
        {"a type", {3, 5, 0, 0, 0}, "3.6.0.0.0"},
    };
    const auto rows = [this] {
        return catalog.text("SELECT group_concat(clientId || '.' || appTypeId || '.' || instanceId || '.' ||"
                            " backupSetId || '.' || subClientId, ' ') FROM (SELECT * FROM archCopyToApp"
                            " ORDER BY clientId, appTypeId, instanceId, backupSetId, subClientId)");
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(catalog.exec("DELETE FROM archCopyToApp"), 0);
        // Levels left out default to 0, so association(3, 6) is the row 3.6.0.0.0. The five rows
        // are stored afresh for each case because a removal at a higher level takes several of
        // them.
        for (const ArchCopyToApp_t& a : {association(3, 5, 7, 9, 11), association(3, 5, 7, 9, 12),
                                         association(3, 5, 7, 8), association(3, 5, 6), association(3, 6)})
            store(2, a);
        AMCopyToApplications copy(2);
        EXPECT_EQ(copy.deleteApplications(c.ids[0], c.ids[1], c.ids[2], c.ids[3], c.ids[4]), 0);
        EXPECT_EQ(rows(), c.remaining);
    }

    // An id of 1 names its entity as any other does.
    ASSERT_EQ(catalog.exec("DELETE FROM archCopyToApp"), 0);
    // The first row is all ones and each of the other five has a 2 in one place. The removal must
    // take just the first; a level left out of the match would cost a second row.
    for (const ArchCopyToApp_t& a : {association(1, 1, 1, 1, 1), association(2, 1, 1, 1, 1), association(1, 2, 1, 1, 1),
                                     association(1, 1, 2, 1, 1), association(1, 1, 1, 2, 1), association(1, 1, 1, 1, 2)})
        store(2, a);
    EXPECT_EQ(AMCopyToApplications(2).deleteApplications(1, 1, 1, 1, 1), 0);
    EXPECT_EQ(rows(), "1.1.1.1.2 1.1.1.2.1 1.1.2.1.1 1.2.1.1.1 2.1.1.1.1");
}

// Copy, client, type, instance, backup set, subclient, client group and association type together
// tell one association from another. Were one of them left out of the match, the add would be
// answered as already there and changed would stay false, or the removal would take s along.
TEST_F(CopyToAppTest, AddsAndRemovesAnAssociationThatDiffersFromAStoredOneInOneField) {
    // Copies 2 and 3 hold s; each entry below is added and removed again
    // without touching s.
    const ArchCopyToApp_t s = association(3, 5, 7, 9, 11, 20, 0, 1);
    const struct {
        const char* name;
        int copy;
        ArchCopyToApp_t entry;
    } cases[] = {
        {"the same on another copy", 1, s},
        {"another client", 2, association(4, 5, 7, 9, 11, 20, 0, 1)},
        {"another type", 2, association(3, 6, 7, 9, 11, 20, 0, 1)},
        {"another instance", 2, association(3, 5, 8, 9, 11, 20, 0, 1)},
        {"another backup set", 2, association(3, 5, 7, 10, 11, 20, 0, 1)},
        {"another subclient", 2, association(3, 5, 7, 9, 12, 20, 0, 1)},
        {"another client group", 2, association(3, 5, 7, 9, 11, 21, 0, 1)},
        {"another association type", 2, association(3, 5, 7, 9, 11, 20, 0, 2)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(catalog.exec("DELETE FROM archCopyToApp"), 0);
        store(2, s);
        store(3, s);
        const std::list<ArchCopyToApp_t> list = {c.entry};
        AMCopyToApplications copy(c.copy);
        bool changed = false;
        EXPECT_EQ(copy.modifyAssociations(list, 1, changed), 0);
        EXPECT_TRUE(changed);
        EXPECT_EQ(catalog.scalar("SELECT COUNT(*) FROM archCopyToApp"), 3);
        changed = false;
        EXPECT_EQ(copy.modifyAssociations(list, 2, changed), 0);
        EXPECT_TRUE(changed);
        // Totals alone would also fit if s had gone and the new entry had stayed, so s is looked
        // up by its fields.
        EXPECT_EQ(stored(2, "clientId = 3 AND appTypeId = 5 AND instanceId = 7 AND backupSetId = 9 AND"
                            " subClientId = 11 AND clientGroupId = 20 AND assocType = 1"),
                  1);
        EXPECT_EQ(stored(3), 1);
        EXPECT_EQ(catalog.scalar("SELECT COUNT(*) FROM archCopyToApp"), 2);
    }
}

}  // namespace
