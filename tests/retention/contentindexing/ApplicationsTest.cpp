// The applications chosen for content indexing: replacing and reading a
// policy's list, and removing a client's entries from every policy with the
// placeholder a policy left empty keeps.
#include <list>
#include <string>

#include "platform/db/DBFaults.h"
#include "platform/db/DBtran.h"
#include "platform/log/LogCapture.h"
#include "retention/contentindexing/AMContentIndexingApp.h"
#include "tests/support/TestCatalog.h"

namespace contentindexingtest {
namespace {

ArchContentIndexingApp_t app(int policy, int client, int type = 0, int instance = 0, int backupSet = 0,
                             int subclient = 0) {
    ArchContentIndexingApp_t a;
    a.archGroupId = policy;
    a.clientId = client;
    a.appTypeId = type;
    a.instanceId = instance;
    a.backupSetId = backupSet;
    a.subClientId = subclient;
    return a;
}

class ContentIndexingApps : public zk::test::CatalogTest {
protected:
    ~ContentIndexingApps() override { zk::db::faults::clearAll(); }

    void sql(const std::string& text) const { ASSERT_EQ(catalog.exec(text), 0) << text; }

    // The rows of the policy as "client.type.instance.backupSet.subclient", ordered.
    std::string rows(int policy) const {
        return catalog.text(
            "SELECT COALESCE(group_concat(r, ' '), '') FROM (SELECT clientId || '.' || appTypeId || '.' || instanceId"
            " || '.' || backupSetId || '.' || subClientId r FROM archContentIndexingApp WHERE archGroupId = " +
            std::to_string(policy) + " ORDER BY r)");
    }

    zk::log::Capture capture;
};

// The list replaces the policy's rows: the entries' own policy is ignored,
// entries without a client are skipped, equal entries stay twice; reading
// gives them back, and an empty list leaves no row at all.
TEST_F(ContentIndexingApps, StoreAndRead) {
    AMContentIndexingApp other(11);
    ASSERT_EQ(other.setApplications({app(11, 9, 1)}, nullptr), 0);
    AMContentIndexingApp apps(10);
    ASSERT_EQ(apps.setApplications({app(99, 5, 1)}, nullptr), 0);
    ASSERT_EQ(apps.setApplications({app(99, 7, 2, 3, 4, 5), app(10, 0, 1), app(10, 8, 1), app(10, 8, 1)}, nullptr), 0);
    EXPECT_EQ(rows(10), "7.2.3.4.5 8.1.0.0.0 8.1.0.0.0");
    EXPECT_EQ(rows(11), "9.1.0.0.0");
    std::list<ArchContentIndexingApp_t> read{app(1, 1)};
    ASSERT_EQ(apps.getApplications(read, nullptr), 0);
    ASSERT_EQ(read.size(), 3u);
    EXPECT_EQ(read.front().archGroupId, 10);
    EXPECT_EQ(read.front().subClientId, 5);

    ASSERT_EQ(apps.setApplications({app(10, 0, 3)}, nullptr), 0);
    EXPECT_EQ(rows(10), "");
    ASSERT_EQ(apps.getApplications(read, nullptr), 0);
    EXPECT_TRUE(read.empty());
}

// Failures: an insert that fails rolls the removal back with it; on a
// caller's transaction nothing is committed or rolled back; a failed read
// keeps the rows read before it.
TEST_F(ContentIndexingApps, Failures) {
    AMContentIndexingApp apps(10);
    ASSERT_EQ(apps.setApplications({app(10, 5), app(10, 6)}, nullptr), 0);
    zk::db::faults::injectNext(zk::db::faults::Point::Start, 31);
    EXPECT_EQ(apps.setApplications({}, nullptr), 2);
    EXPECT_TRUE(capture.contains("Error starting transaction in AMContentIndexingApp::setApplications()"));
    sql("CREATE TRIGGER refuse BEFORE INSERT ON archContentIndexingApp WHEN NEW.clientId = 13"
        " BEGIN SELECT RAISE(ABORT, 'refused'); END");
    EXPECT_EQ(apps.setApplications({app(10, 12), app(10, 13)}, nullptr), 2);
    EXPECT_EQ(rows(10), "5.0.0.0.0 6.0.0.0.0");
    {
        DBtran tran;
        ASSERT_EQ(tran.startTran(), 0);
        EXPECT_EQ(apps.setApplications({app(10, 13)}, &tran), 2);
        std::list<ArchContentIndexingApp_t> inside;
        EXPECT_EQ(apps.getApplications(inside, &tran), 0);
        EXPECT_TRUE(inside.empty());  // the removal stands within the caller's transaction
        tran.rollbackTran();
    }
    EXPECT_EQ(rows(10), "5.0.0.0.0 6.0.0.0.0");
    zk::db::faults::injectNext(zk::db::faults::Point::Commit, 32);
    EXPECT_EQ(apps.setApplications({app(10, 7)}, nullptr), 2);
    EXPECT_TRUE(capture.contains("Error committing transaction in AMContentIndexingApp::setApplications(): [32,"));
    EXPECT_EQ(rows(10), "5.0.0.0.0 6.0.0.0.0");
    // The old entries cannot be removed: nothing is added beside them.
    sql("CREATE TRIGGER keep BEFORE DELETE ON archContentIndexingApp BEGIN SELECT RAISE(ABORT, 'kept'); END");
    EXPECT_EQ(apps.setApplications({app(10, 7)}, nullptr), 2);
    EXPECT_EQ(rows(10), "5.0.0.0.0 6.0.0.0.0");
    sql("DROP TRIGGER keep");

    std::list<ArchContentIndexingApp_t> read;
    zk::db::faults::injectAfter(zk::db::faults::Point::Fetch, 1, 44);
    EXPECT_EQ(apps.getApplications(read, nullptr), 2);
    EXPECT_EQ(read.size(), 1u);
    EXPECT_TRUE(capture.contains("AMContentIndexingApp::getApplications(): "));
}

// Removal by level; a policy left without entries keeps one placeholder, a
// policy with other entries gets none; all-zero ids match placeholders only.
// Policy 13's one entry goes, and its placeholder comes, at whichever level
// the ids stop.
TEST_F(ContentIndexingApps, RemoveEntries) {
    struct Case {
        const char* what;
        int client, type, instance, backupSet, subclient;
        const char* policy10;
        const char* policy11;
        const char* policy13;
    } cases[] = {
        {"whole client", 5, 0, 0, 0, 0, "6.1.0.0.0", "0.0.0.0.0", "0.0.0.0.0"},
        {"one type", 5, 1, 0, 0, 0, "5.2.1.1.1 6.1.0.0.0", "0.0.0.0.0", "0.0.0.0.0"},
        {"one instance", 5, 1, 1, 0, 0, "5.2.1.1.1 6.1.0.0.0", "5.1.0.0.0", "0.0.0.0.0"},
        {"one backup set", 5, 1, 1, 1, 0, "5.2.1.1.1 6.1.0.0.0", "5.1.0.0.0", "0.0.0.0.0"},
        {"one subclient", 5, 2, 1, 1, 1, "5.1.1.1.1 6.1.0.0.0", "5.1.0.0.0", "5.1.1.1.1"},
        {"policy 13's subclient", 5, 1, 1, 1, 1, "5.2.1.1.1 6.1.0.0.0", "5.1.0.0.0", "0.0.0.0.0"},
        {"no match", 5, 3, 0, 0, 0, "5.1.1.1.1 5.2.1.1.1 6.1.0.0.0", "5.1.0.0.0", "5.1.1.1.1"},
        {"client 0 with a type", 0, 1, 0, 0, 0, "5.1.1.1.1 5.2.1.1.1 6.1.0.0.0", "5.1.0.0.0", "5.1.1.1.1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        sql("DELETE FROM archContentIndexingApp");
        ASSERT_EQ(AMContentIndexingApp(10).setApplications({app(10, 5, 1, 1, 1, 1), app(10, 5, 2, 1, 1, 1),
                                                            app(10, 6, 1)},
                                                           nullptr),
                  0);
        ASSERT_EQ(AMContentIndexingApp(11).setApplications({app(11, 5, 1)}, nullptr), 0);
        ASSERT_EQ(AMContentIndexingApp(13).setApplications({app(13, 5, 1, 1, 1, 1)}, nullptr), 0);
        EXPECT_EQ(AMContentIndexingApp(1).deleteApplications(c.client, c.type, c.instance, c.backupSet, c.subclient,
                                                             nullptr),
                  0);
        EXPECT_EQ(rows(10), c.policy10);
        EXPECT_EQ(rows(11), c.policy11);
        EXPECT_EQ(rows(13), c.policy13);
    }
    // All zeros: a placeholder beside other rows goes; a lone one is kept.
    sql("INSERT INTO archContentIndexingApp VALUES (10, 0, 0, 0, 0, 0)");
    AMContentIndexingApp any(1);
    EXPECT_EQ(any.deleteApplications(5, 0, 0, 0, 0, nullptr), 0);
    EXPECT_EQ(rows(11), "0.0.0.0.0");
    EXPECT_EQ(any.deleteApplications(0, 0, 0, 0, 0, nullptr), 0);
    EXPECT_EQ(rows(10), "6.1.0.0.0");
    EXPECT_EQ(rows(11), "0.0.0.0.0");

    zk::db::faults::injectNext(zk::db::faults::Point::Call, 45, "archContentIndexingAppDelete");
    EXPECT_EQ(any.deleteApplications(6, 0, 0, 0, 0, nullptr), 2);
    EXPECT_EQ(rows(10), "6.1.0.0.0");
    EXPECT_TRUE(capture.contains("AMContentIndexingApp::deleteApplications(): "));
    zk::db::faults::injectNext(zk::db::faults::Point::Start, 46);
    EXPECT_EQ(any.deleteApplications(6, 0, 0, 0, 0, nullptr), 2);
    EXPECT_TRUE(capture.contains("Error starting transaction: "));
    zk::db::faults::injectNext(zk::db::faults::Point::Commit, 47);
    EXPECT_EQ(any.deleteApplications(6, 0, 0, 0, 0, nullptr), 2);
    EXPECT_TRUE(capture.contains("Error committing transaction: [47, "));
    EXPECT_EQ(rows(10), "6.1.0.0.0");
}

// Every level of the ids decides on its own: an entry that differs from the
// given ids at one level only (client, type, instance, backup set or
// subclient) stays.
TEST_F(ContentIndexingApps, EachLevelOfTheIdsDecidesTheMatch) {
    struct Case {
        int type, instance, backupSet, subclient;
        const char* left;
    } cases[] = {
        {2, 1, 1, 1, "5.2.1.1.2 5.2.1.2.1 5.2.2.1.1 5.3.1.1.1 7.2.1.1.1"},
        {2, 1, 0, 0, "5.2.2.1.1 5.3.1.1.1 7.2.1.1.1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.left);
        ASSERT_EQ(AMContentIndexingApp(12).setApplications({app(12, 5, 2, 1, 1, 1), app(12, 5, 2, 1, 1, 2),
                                                            app(12, 5, 2, 1, 2, 1), app(12, 5, 2, 2, 1, 1),
                                                            app(12, 5, 3, 1, 1, 1), app(12, 7, 2, 1, 1, 1)},
                                                           nullptr),
                  0);
        EXPECT_EQ(AMContentIndexingApp(1).deleteApplications(5, c.type, c.instance, c.backupSet, c.subclient,
                                                             nullptr),
                  0);
        EXPECT_EQ(rows(12), c.left);
    }
}

}  // namespace
}  // namespace contentindexingtest
