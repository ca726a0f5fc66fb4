// Replacing a copy's associations from a list (row-list calls of 20 rows) and
// from an XML document.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "platform/db/DBProcRegistry.h"
#include "platform/db/DBtran.h"
#include "retention/copytoapp/AMCopyToApplications.h"
#include "tests/retention/copytoapp/CopyToAppFixture.h"
#include "tests/support/RecordText.h"

namespace {

using namespace copytoapp::test;

// Serves both as what recordingCursor saw and as what a case expects. firstCall and lastCall are
// the 1 or 0 that mark the two ends of a list sent in several calls.
struct SentCall {
    long long firstCall;
    long long rows;
    long long lastCall;
    std::string text;
};

std::vector<SentCall> g_sent;
zk::db::ProcBody g_cursorBody = nullptr;  // the catalogue's

// Records each call of the cursor and runs the catalogue's body.
int recordingCursor(zk::db::ProcCall& call) {
    const std::string text = call.textInput(1);
    long long rows = text.empty() ? 0 : 1;
    // There is one row more than there are separators: 20 rows are joined by 19 of them. Empty
    // text counts as 0 rows. Searching on from at + 1 keeps the loop from finding the same
    // separator again.
    for (size_t at = text.find(" UNION ALL\n"); at != std::string::npos; at = text.find(" UNION ALL\n", at + 1)) ++rows;
    g_sent.push_back({call.intInput(0), rows, call.intInput(2), text});
    return g_cursorBody(call);
}

// The recorder is a member, so it takes the procedure's place when the fixture is built, before
// SetUp, and gives it back when the fixture goes. SetUp has to fill g_cursorBody before a test
// inserts anything, because recordingCursor passes each call on through it.
class InsertTest : public CopyToAppTest {
protected:
    void SetUp() override {
        CopyToAppTest::SetUp();
        g_sent.clear();
        g_cursorBody = recorder.own();
    }
    StandIn recorder{"archCopyToAppInsertCursor", &recordingCursor};
};

// Calls hold at most 20 rows and the final one is marked: 45 entries give 20, 20 and 5, while
// exactly 20 give one call that is both first and last, with no empty call after it. An all-zero
// entry drops the rows gathered so far, sends a single row ending in association type 2 and
// ignores what follows, so client 3 in noneThird is not sent. After a full call it starts over
// with firstCall 1, and the 20 rows already handed over do not stay.
TEST_F(InsertTest, SendsTheListInCallsOfTwentyRows) {
    const ArchCopyToApp_t none = association(0);
    std::list<ArchCopyToApp_t> twentyThenNone = clients(20);
    twentyThenNone.push_back(none);
    std::list<ArchCopyToApp_t> noneThird = clients(2);
    noneThird.push_back(none);
    noneThird.push_back(association(3));
    const struct {
        const char* name;
        std::list<ArchCopyToApp_t> list;
        std::vector<SentCall> calls;  // text checked where given
        long long storedAfter;
        const char* rows = nullptr;  // copy 2's rows as stored, checked where given
    } cases[] = {
        {"20 entries", clients(20), {{1, 20, 1, ""}}, 20},
        {"21 entries", clients(21), {{1, 20, 0, ""}, {0, 1, 1, ""}}, 21},
        {"45 entries", clients(45), {{1, 20, 0, ""}, {0, 20, 0, ""}, {0, 5, 1, ""}}, 45},
        {"two entries",
         {association(3, 5, 7, 9, 11, 20, 0, 1), association(4, 0, 0, 0, 0, 0, 1, 0)},
         {{1, 2, 1, "SELECT 3,5,7,9,11,20,0,1 UNION ALL\nSELECT 4,0,0,0,0,0,1,0"}},
         2,
         "3,5,7,9,11,20,0,1 4,0,0,0,0,0,1,0"},
        {"no association", {none}, {{1, 1, 1, "SELECT 0,0,0,0,0,0,0,2"}}, 0},
        {"no association third", noneThird, {{1, 1, 1, "SELECT 0,0,0,0,0,0,0,2"}}, 0},
        {"no association after a full call", twentyThenNone, {{1, 20, 0, ""}, {1, 1, 1, "SELECT 0,0,0,0,0,0,0,2"}}, 0},
        {"repeated entries", {association(3), association(3)}, {{1, 2, 1, ""}}, 1},
        {"empty list", {}, {}, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(catalog.exec("DELETE FROM archCopyToApp"), 0);
        // Three old rows that a replacement must remove. The empty list makes no call, so there
        // they remain and storedAfter is 3.
        for (int client : {90, 91, 92}) store(2, association(client));
        g_sent.clear();
        std::list<ArchCopyToApp_t> list = c.list;
        AMCopyToApplications copy(2);
        EXPECT_EQ(copy.addApplications(list), 0);
        // Stops the test here on a mismatch, since the loop below indexes g_sent by the expected
        // count.
        ASSERT_EQ(g_sent.size(), c.calls.size());
        for (size_t i = 0; i < c.calls.size(); ++i) {
            EXPECT_EQ(g_sent[i].firstCall, c.calls[i].firstCall) << i;
            EXPECT_EQ(g_sent[i].rows, c.calls[i].rows) << i;
            EXPECT_EQ(g_sent[i].lastCall, c.calls[i].lastCall) << i;
            if (!c.calls[i].text.empty()) {
                EXPECT_EQ(g_sent[i].text, c.calls[i].text) << i;
            }
        }
        // Repeated entries are both sent, as the expected 2 rows show, but stored once: the
        // repetition is dropped on the catalogue's side.
        EXPECT_EQ(stored(2), c.storedAfter);
        if (c.rows) {
            EXPECT_EQ(catalog.text("SELECT group_concat(r, ' ') FROM (SELECT clientId || ',' || appTypeId || ',' ||"
                                   " instanceId || ',' || backupSetId || ',' || subClientId || ',' || clientGroupId"
                                   " || ',' || exclude || ',' || assocType AS r FROM archCopyToApp WHERE copyId = 2"
                                   " ORDER BY clientId)"),
                      c.rows);
        }
        EXPECT_EQ(catalog.scalar("SELECT COUNT(*) FROM archCopyToApp WHERE copyId <> 2"), 0);
    }
}

// Status 64 is a notice, not a failure: the associations are stored and the nodes the source lacks
// are logged. A node is covered when the source takes something above it, as client 3 covers its
// subclient 11, and an excluded entry is not reported since it asks for no data.
TEST_F(InsertTest, ReportsNodesTheSourceCopyDoesNotTake) {
    store(2, association(3));  // copy 3 copies from copy 2, which takes client 3 only
    const struct {
        const char* name;
        std::list<ArchCopyToApp_t> list;
        int status;
        long long missingLines;
    } cases[] = {
        {"a subclient of the source's client", {association(3, 5, 7, 9, 11)}, 0, 0},
        {"another client", {association(3), association(4)}, 64, 1},
        {"another client, excluded", {association(4, 0, 0, 0, 0, 0, 1)}, 0, 0},
        {"a client group", {clientGroup(20)}, 64, 1},
    };
    // Copy 3 is not emptied between cases; each insert replaces the rows of the one before, which
    // the count of stored rows confirms.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        capture.clear();
        std::list<ArchCopyToApp_t> list = c.list;
        AMCopyToApplications copy(3);
        EXPECT_EQ(copy.addApplications(list), c.status);
        EXPECT_EQ(stored(3), static_cast<long long>(c.list.size()));  // went through all the same
        // The general line comes once and the node line once for the missing node; no case here
        // has more than one, so a single number serves both checks.
        EXPECT_EQ(linesWith("Subclients not associated to the source copy may not be copied to the destination. "
                            "Err[64]"),
                  c.missingLines);
        EXPECT_EQ(linesWith("is missing on source copy [Second] but is present in destination Copy [Third]"),
                  c.missingLines);
    }
    EXPECT_TRUE(capture.contains("Node ->->->-> is missing on source copy [Second]"));  // the group's node
    capture.clear();
    std::list<ArchCopyToApp_t> another = {association(4)};
    AMCopyToApplications copy(3);
    ASSERT_EQ(copy.addApplications(another), 64);
    // The arrows part the levels of the path from the client down; the levels this entry leaves at
    // 0 stay blank between them.
    EXPECT_TRUE(capture.contains("Node client4->->->-> is missing on source copy [Second]"));
    // An empty list sends nothing and answers what the last insert left.
    std::list<ArchCopyToApp_t> empty;
    EXPECT_EQ(copy.addApplications(empty), 64);
}

// Status 64 does not end a transaction the caller started. The new row stays out of sight of
// stored(), which sees committed rows, and the caller's rollback drops it for good.
TEST_F(InsertTest, LeavesTheCallersTransactionToTheCaller) {
    store(2, association(3));
    DBtran tran;
    ASSERT_EQ(tran.startTran(), 0);
    std::list<ArchCopyToApp_t> list = {association(4)};
    AMCopyToApplications copy(3);
    EXPECT_EQ(copy.addApplications(list, &tran), 64);
    EXPECT_TRUE(tran.isActive());
    EXPECT_EQ(stored(3), 0);  // not committed
    ASSERT_EQ(tran.rollbackTran(), 0);
    EXPECT_EQ(stored(3), 0);
}

std::string xmlOf(const std::string& elements) {
    return "<CopyToAppAssociations>" + elements + "</CopyToAppAssociations>";
}

// A subclient is named with its whole path: type 5, instance 7 and backup set 9.
std::string element(int clientId, int subClientId = 0) {
    // path starts with the quote that closes the clientId value and ends after backupSetId's, so
    // the pieces join into one tag: element(3, 11) names client 3, type 5, instance 7, backup set
    // 9 and subclient 11.
    const std::string path = subClientId ? "\" appTypeId=\"5\" instanceId=\"7\" backupSetId=\"9\""
                                         : "\" appTypeId=\"0\" instanceId=\"0\" backupSetId=\"0\"";
    return "<Association clientId=\"" + std::to_string(clientId) + path + " subClientId=\"" +
           std::to_string(subClientId) + "\" clientGroupId=\"0\" exclude=\"0\" assocType=\"1\"/>";
}

// One object takes four documents in a row, each compared with what the one before it stored.
// changes gains one record for each association added (retCode 3) or removed (retCode 2), while an
// association found in both gives none. The flag starts true, so the first call shows that a
// change leaves it alone and the second that an unchanged set clears it.
TEST_F(CopyToAppTest, ReplacesTheAssociationsFromXml) {
    AMCopyToApplications copy(2);
    std::vector<ArchCopyToAppInsertXML_t> changes;
    bool changed = true;
    ASSERT_EQ(copy.addApplicationsFromXML(xmlOf(element(3) + element(4)), &changed, changes), 0);
    EXPECT_TRUE(changed);  // only "nothing changed" clears it
    ASSERT_EQ(changes.size(), 2u);
    EXPECT_EQ(changes[0].retCode, 3);
    EXPECT_STREQ(changes[0].clientName, "client3");
    EXPECT_STREQ(changes[0].clientGroupName, "");  // names no group, though group 20 has a name
    EXPECT_STREQ(changes[0].dstCopy, "Second");
    EXPECT_EQ(changes[0].assoCType, 1);

    // The same two associations in the other order: the set counts, not the order, and nothing is
    // appended.
    ASSERT_EQ(copy.addApplicationsFromXML(xmlOf(element(4) + element(3)), &changed, changes), 0);
    EXPECT_FALSE(changed);
    EXPECT_EQ(changes.size(), 2u);

    // Client 4 is kept. Client 3 as a whole gives way to its subclient 11, which makes two
    // changes: the removal at index 2 and the addition at index 3. A null flag pointer is
    // accepted.
    ASSERT_EQ(copy.addApplicationsFromXML(xmlOf(element(4) + element(3, 11)), nullptr, changes), 0);
    ASSERT_EQ(changes.size(), 4u);  // appended to, never cleared
    EXPECT_EQ(changes[2].retCode, 2);
    EXPECT_STREQ(changes[2].clientName, "client3");
    EXPECT_EQ(changes[3].retCode, 3);
    EXPECT_EQ(zk::test::recordText(zkfam::ArchCopyToAppInsertXML_family, changes[3]),
              "srcCopy='Primary' dstCopy='Second' clientGroupName='' clientName='client3' appTypeName='FileSystem'"
              " instanceName='inst7' backupsetName='bs9' subclientName='sc11' excluded=0 assoCType=1 retCode=3");
    EXPECT_EQ(stored(2), 2);

    ASSERT_EQ(copy.addApplicationsFromXML(xmlOf(element(4) + element(3, 11)), nullptr, changes), 0);
    EXPECT_TRUE(capture.contains("Nothing changed"));
}

// The document form reports a node that the source copy does not take as the list form does.
TEST_F(InsertTest, XmlReportsNodesTheSourceCopyDoesNotTake) {
    store(2, association(3));
    AMCopyToApplications copy(3);
    std::vector<ArchCopyToAppInsertXML_t> changes;
    EXPECT_EQ(copy.addApplicationsFromXML(xmlOf(element(4)), nullptr, changes), 64);
    EXPECT_EQ(linesWith("Subclients not associated to the source copy may not be copied to the destination. Err[64]"), 1);
    EXPECT_TRUE(capture.contains("Node client4->->->-> is missing on source copy [Second] but is present in destination "
                                 "Copy [Third]"));
}

// An id from 2^31 to 2^32 - 1 is stored as the negative number its column
// holds, so the same association sent either way changes nothing.
TEST_F(CopyToAppTest, AnIdFrom2To31IsStoredAsItsColumnHoldsIt) {
    AMCopyToApplications copy(2);
    std::vector<ArchCopyToAppInsertXML_t> changes;
    // 4294967291 is 2^32 - 5, which a signed 32-bit column holds as -5. The second document writes
    // -5 directly and must be recognised as the same association.
    const std::string upper = "<Association clientId=\"4294967291\" appTypeId=\"0\" instanceId=\"0\" backupSetId=\"0\""
                              " subClientId=\"0\" clientGroupId=\"0\" exclude=\"0\" assocType=\"1\"/>";
    ASSERT_EQ(copy.addApplicationsFromXML(xmlOf(upper), nullptr, changes), 0);
    EXPECT_EQ(stored(2, "clientId = -5"), 1);
    bool changed = true;
    ASSERT_EQ(copy.addApplicationsFromXML(xmlOf(element(-5)), &changed, changes), 0);
    EXPECT_FALSE(changed);
}

// Four documents that must be refused whole, with status 2, no change records and client 3 still
// stored: SQL text where a number belongs, text that is not XML, an element with most attributes
// absent, and an id too large for its column. The last is 2^32 + 3, which would turn into the
// stored client 3 if it were merely cut to 32 bits.
TEST_F(CopyToAppTest, XmlReachesTheCatalogueOnlyAsValues) {
    store(2, association(3));
    const char* documents[] = {
        "<CopyToAppAssociations><Association clientId=\"4); DELETE FROM archCopyToApp; --\" appTypeId=\"0\""
        " instanceId=\"0\" backupSetId=\"0\" subClientId=\"0\" clientGroupId=\"0\" exclude=\"0\" assocType=\"0\"/>"
        "</CopyToAppAssociations>",
        "'); DELETE FROM archCopyToApp; --",
        "<CopyToAppAssociations><Association clientId=\"4\"/></CopyToAppAssociations>",
        "<CopyToAppAssociations><Association clientId=\"4294967299\" appTypeId=\"0\" instanceId=\"0\""
        " backupSetId=\"0\" subClientId=\"0\" clientGroupId=\"0\" exclude=\"0\" "
        "assocType=\"0\"/></CopyToAppAssociations>",
    };
    // Both ways of handing values over are tried. false comes last and stays set, which the calls
    // after the loop depend on to run in text mode.
    for (bool bound : {true, false}) {
        DBtable::b_newDBBase = bound;
        for (const char* document : documents) {
            SCOPED_TRACE(document);
            AMCopyToApplications copy(2);
            std::vector<ArchCopyToAppInsertXML_t> changes;
            EXPECT_EQ(copy.addApplicationsFromXML(document, nullptr, changes), 2);
            EXPECT_TRUE(changes.empty());
            EXPECT_EQ(stored(2), 1);
            EXPECT_EQ(stored(2, "clientId = 3"), 1);
        }
    }
    // Text mode hands sound documents and lists over as well.
    AMCopyToApplications copy(2);
    std::vector<ArchCopyToAppInsertXML_t> changes;
    EXPECT_EQ(copy.addApplicationsFromXML(xmlOf(element(4)), nullptr, changes), 0);
    EXPECT_EQ(stored(2, "clientId = 4"), 1);
    std::list<ArchCopyToApp_t> list = clients(21);
    EXPECT_EQ(copy.addApplications(list), 0);
    // clients(21) is 100 to 120, sent in two calls; client 4 from the document before is replaced,
    // or the count would be 22.
    EXPECT_EQ(stored(2), 21);
}

// A node is reported with 64 unless its source takes it by an included association: the same
// entity, a level above it, or the client group it is named with. A source that only excludes does
// not restrict, so client 3 passes there; once it includes client 3, client 4 is missing. Other
// copies' associations do not help, and a primary copy is not checked. Copy 5, whose sourceCopyId
// is 0, is measured against copy 4, the default copy of its own policy.
TEST_F(InsertTest, ASourceTakesOnlyWhatItsOwnIncludedAssociationsName) {
    // Policy 2: primary copy 4 and copy 5 copying from it.
    ASSERT_EQ(catalog.exec("INSERT INTO archGroup (id, defaultCopy, name) VALUES (2, 4, 'Policy2');"
                           "INSERT INTO archGroupCopy (id, archGroupId, copy, name, sourceCopyId) VALUES"
                           " (4, 2, 1, 'Primary2', 0), (5, 2, 2, 'Second2', 0);"),
              0);
    const ArchCopyToApp_t excluded4 = association(4, 0, 0, 0, 0, 0, 1);
    const struct {
        const char* name;
        std::vector<std::pair<int, ArchCopyToApp_t>> held;  // copy, association
        int copy;
        ArchCopyToApp_t node;
        int status;
    } cases[] = {
        {"another subclient", {{2, association(3, 5, 7, 9, 11)}}, 3, association(3, 5, 7, 9, 12), 64},
        {"another backup set", {{2, association(3, 5, 7, 9)}}, 3, association(3, 5, 7, 10), 64},
        {"another instance", {{2, association(3, 5, 7)}}, 3, association(3, 5, 8), 64},
        {"another type", {{2, association(3, 5)}}, 3, association(3, 6), 64},
        {"another client group", {{2, clientGroup(20)}}, 3, clientGroup(21), 64},
        {"the same subclient", {{2, association(3, 5, 7, 9, 11)}}, 3, association(3, 5, 7, 9, 11), 0},
        {"the same client group", {{2, clientGroup(20)}}, 3, clientGroup(20), 0},
        {"a client of the client group the source takes", {{2, clientGroup(20)}}, 3, association(3, 0, 0, 0, 0, 20), 0},
        {"a client the source takes, named with its group", {{2, association(3)}}, 3, association(3, 0, 0, 0, 0, 20), 0},
        {"a source that only excludes", {{2, excluded4}}, 3, association(3), 0},
        {"a client the source excludes beside an inclusion", {{2, association(3)}, {2, excluded4}}, 3,
         association(4), 64},
        {"a client only another copy takes", {{2, association(3)}, {1, association(4)}}, 3, association(4), 64},
        {"the primary copy has no source", {{1, association(3)}}, 1, association(4), 0},
        {"the source of another policy's copy", {{4, association(3)}}, 5, association(4), 64},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(catalog.exec("DELETE FROM archCopyToApp"), 0);
        for (const auto& [copyId, a] : c.held) store(copyId, a);
        std::list<ArchCopyToApp_t> list = {c.node};
        AMCopyToApplications copy(c.copy);
        EXPECT_EQ(copy.addApplications(list), c.status);
    }

    // Copy 3 copies from copy 1, which the promotion of copy 2 left a
    // secondary copy: copy 1, not the new primary, is its source.
    ASSERT_EQ(catalog.exec("DELETE FROM archCopyToApp; UPDATE archGroup SET defaultCopy = 2 WHERE id = 1;"
                           " UPDATE archGroupCopy SET sourceCopyId = 1 WHERE id = 3"),
              0);
    // The two possible sources disagree about client 4: copy 1 lacks it and copy 2 takes it.
    // Status 64 therefore shows that copy 1 was asked; the new primary would have given 0.
    store(1, association(3));
    store(2, association(4));
    std::list<ArchCopyToApp_t> list = {association(4)};
    AMCopyToApplications copy(3);
    EXPECT_EQ(copy.addApplications(list), 64);
}

// All eight fields have to count when stored rows are matched with the new list. If the subclient
// were left out, for example, s with subclient 11 would pass for the kept entry with subclient 12
// and stay, and two rows would remain.
TEST_F(InsertTest, DropsOnlyTheStoredAssociationTheListLeavesOut) {
    // Copy 2 holds s and an entry that differs from s in one field; the new
    // list keeps that entry only.
    const ArchCopyToApp_t s = association(3, 5, 7, 9, 11, 20, 0, 1);
    const struct {
        const char* name;
        ArchCopyToApp_t kept;
        const char* filter;
    } cases[] = {
        {"another client", association(4, 5, 7, 9, 11, 20, 0, 1), "clientId = 4"},
        {"another type", association(3, 6, 7, 9, 11, 20, 0, 1), "appTypeId = 6"},
        {"another instance", association(3, 5, 8, 9, 11, 20, 0, 1), "instanceId = 8"},
        {"another backup set", association(3, 5, 7, 10, 11, 20, 0, 1), "backupSetId = 10"},
        {"another subclient", association(3, 5, 7, 9, 12, 20, 0, 1), "subClientId = 12"},
        {"another client group", association(3, 5, 7, 9, 11, 21, 0, 1), "clientGroupId = 21"},
        {"excluded", association(3, 5, 7, 9, 11, 20, 1, 1), "exclude = 1"},
        {"another association type", association(3, 5, 7, 9, 11, 20, 0, 2), "assocType = 2"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(catalog.exec("DELETE FROM archCopyToApp"), 0);
        store(2, s);
        store(2, c.kept);
        std::list<ArchCopyToApp_t> list = {c.kept};
        AMCopyToApplications copy(2);
        EXPECT_EQ(copy.addApplications(list), 0);
        EXPECT_EQ(stored(2), 1);
        // The filter names the field that sets the kept entry apart, so the one row left is that
        // entry and not s.
        EXPECT_EQ(stored(2, c.filter), 1);
    }
}

}  // namespace
