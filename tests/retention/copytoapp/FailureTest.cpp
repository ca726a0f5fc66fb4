// Every operation on a failing catalogue: status 2, its line in the log, and
// the stored associations as they were (an own transaction rolled back).
#include <gtest/gtest.h>

#include <functional>

#include "platform/db/DBFaults.h"
#include "platform/db/DBtran.h"
#include "retention/copytoapp/AMCopyToApplications.h"
#include "tests/retention/copytoapp/CopyToAppFixture.h"

namespace {

using namespace copytoapp::test;
using zk::db::faults::Point;

// The error number given to every injected fault. The commit cases look for it in the log as
// "[2011, ", so the two must change together.
constexpr int kFault = 2011;

int addList(AMCopyToApplications& copy, DBtran* tran) {
    // One entry more than a call's 20 rows, so the list takes two calls and a fault after one
    // unharmed call strikes the last.
    std::list<ArchCopyToApp_t> list = clients(21);
    return copy.addApplications(list, tran);
}

int addXml(AMCopyToApplications& copy, DBtran* tran) {
    // Names client 4 while the test stores client 3, so a replacement that slipped through would
    // show.
    std::vector<ArchCopyToAppInsertXML_t> changes;
    return copy.addApplicationsFromXML(
        "<CopyToAppAssociations><Association clientId=\"4\" appTypeId=\"0\" instanceId=\"0\" backupSetId=\"0\""
        " subClientId=\"0\" clientGroupId=\"0\" exclude=\"0\" assocType=\"0\"/></CopyToAppAssociations>",
        nullptr, changes, tran);
}

// Client 3 is the one stored row, so a delete that is not undone leaves the table empty.
int removeClient(AMCopyToApplications& copy, DBtran* tran) { return copy.deleteApplications(3, 0, 0, 0, 0, tran); }

int modify(AMCopyToApplications& copy, DBtran* tran) {
    // Two entries, so that a fault on the second call finds the first add already made and in need
    // of undoing.
    bool changed = false;
    return copy.modifyAssociations({association(4), association(5)}, 1, changed, tran);
}

int read(AMCopyToApplications& copy, DBtran*) {
    std::list<ArchCopyToApp_t> apps;
    return copy.getApplications(apps);
}

int compare(AMCopyToApplications& copy, DBtran*) {
    // The list equals the stored row, so a comparison that worked would clear the flag; a flag
    // still true shows that the failure did not touch it.
    bool changed = true;
    const int status = copy.hasAnythingChanged({association(3)}, changed);
    EXPECT_TRUE(changed);  // untouched on a failure
    return status;
}

// With no transaction passed, each writing operation opens its own and has to undo it at whichever
// point the fault strikes: start, first call, later call or commit. The row is stored once before
// the loop and not again, so damage done by one case would show in the cases after it too.
TEST_F(CopyToAppTest, FailuresAnswerTwoAndLeaveTheAssociations) {
    const struct {
        const char* name;
        std::function<int(AMCopyToApplications&, DBtran*)> operation;
        Point point;
        int passes;  // unharmed events of the point before the fault
        const char* object;
        const char* line;
    } cases[] = {
        {"list, start", addList, Point::Start, 0, "",
         "Error starting transaction in AMCopyToApplications::addApplications(): "},
        {"list, first call", addList, Point::Fetch, 0, "", "AMCopyToApplications::addApplications(): "},
        {"list, last call", addList, Point::Call, 1, "archCopyToAppInsertCursor",
         "AMCopyToApplications::addApplications(): "},
        {"list, cursor not enrolled", addList, Point::Register, 0, "", "AMCopyToApplications::addApplications(): "},
        {"list, commit", addList, Point::Commit, 0, "",
         "Error committing transaction in AMCopyToApplications::addApplications(): [2011, "},
        {"xml, start", addXml, Point::Start, 0, "",
         "Error starting transaction in AMCopyToApplications::addApplications(): "},
        {"xml, call", addXml, Point::Call, 0, "archCopyToAppInsertXML", "AMCopyToApplications::addApplications(): "},
        {"xml, commit", addXml, Point::Commit, 0, "",
         "Error committing transaction in AMCopyToApplications::addApplications(): [2011, "},
        {"delete, start", removeClient, Point::Start, 0, "", "Error starting transaction: "},
        {"delete, call", removeClient, Point::Call, 0, "archCopyToAppDelete",
         "AMCopyToApplications::deleteApplications(): "},
        {"delete, commit", removeClient, Point::Commit, 0, "",
         "AMCopyToApplications::deleteApplications(): Error committing transaction: [2011, "},
        {"modify, start", modify, Point::Start, 0, "", "Error starting transaction: "},
        {"modify, second entry", modify, Point::Call, 1, "archCopyToAppModify",
         "AMCopyToApplications::ModifyAssociations(): "},
        {"modify, commit", modify, Point::Commit, 0, "",
         "AMCopyToApplications::ModifyAssociations(): Error committing transaction: [2011, "},
        {"read", read, Point::Fetch, 0, "", "AMCopyToApplications::getApplications(): "},
        {"compare", compare, Point::Fetch, 0, "",
         "AMCopyToApplications::hasAnythingChanged(): Failed to get the old applications list"},
    };
    store(2, association(3));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        capture.clear();
        zk::db::faults::injectAfter(c.point, c.passes, kFault, c.object);
        AMCopyToApplications copy(2);
        EXPECT_EQ(c.operation(copy, nullptr), 2);
        EXPECT_TRUE(capture.contains(c.line));
        // Cleared before the table is read, so that nothing armed for this case carries over into
        // the checks or the next case.
        zk::db::faults::clearAll();
        EXPECT_EQ(stored(2), 1);
        // The count alone would also be 1 if client 4 had taken client 3's place.
        EXPECT_EQ(stored(2, "clientId = 3"), 1);
    }
    // The catalogue refuses the new association: the removal before it goes back too.
    ASSERT_EQ(catalog.exec("CREATE TRIGGER refuse BEFORE INSERT ON archCopyToApp BEGIN SELECT RAISE(ABORT, 'refused'); END"),
              0);
    capture.clear();
    AMCopyToApplications copy(2);
    EXPECT_EQ(addXml(copy, nullptr), 2);
    EXPECT_TRUE(capture.contains("AMCopyToApplications::addApplications(): "));
    EXPECT_EQ(stored(2), 1);
    EXPECT_EQ(stored(2, "clientId = 3"), 1);
}

// The same status 2, but in a transaction the caller started the operation must neither commit nor
// roll back: it is still active afterwards, and the caller's own rollback succeeds.
TEST_F(CopyToAppTest, FailuresLeaveTheCallersTransactionOpen) {
    // The reading operations are left out because they ignore the transaction they are given.
    const std::function<int(AMCopyToApplications&, DBtran*)> operations[] = {addList, addXml, removeClient, modify};
    for (const auto& operation : operations) {
        DBtran tran;
        ASSERT_EQ(tran.startTran(), 0);
        zk::db::faults::injectNext(Point::Fetch, kFault);
        AMCopyToApplications copy(2);
        EXPECT_EQ(operation(copy, &tran), 2);
        EXPECT_TRUE(tran.isActive());
        EXPECT_EQ(tran.rollbackTran(), 0);
    }
}

}  // namespace
