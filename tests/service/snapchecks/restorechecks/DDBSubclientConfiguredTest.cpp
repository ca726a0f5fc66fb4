// Which subclient of a media agent protects its dedup databases: the first
// one with the "DDB Backup" property that is neither deleted nor uninstalled.
#include <gtest/gtest.h>

#include <string>

#include "frame/ArchiveManagerHX.h"
#include "platform/log/LogCapture.h"
#include "tests/support/TestCatalog.h"

namespace {

class DDBSubclientConfigured : public zk::test::CatalogTest {
protected:
    // Client 5 of release 15 with a Windows file-system agent; subclients of
    // two backup sets: 21 without the property, 22 deleted, 23 uninstalled,
    // 24 (from deployment 7) the answer, 25 a later one.
    void SetUp() override {
        sql("INSERT INTO APP_Client (id, name, releaseId) VALUES (5, 'ma5', 15), (6, 'ma6', 13);"
            "INSERT INTO App_UAGName (clientId, appTypeId) VALUES (5, 13), (5, 33), (6, 33);"
            "INSERT INTO APP_BackupSetName (id, name) VALUES (41, 'defaultBackupSet'), (42, 'ddb');"
            "INSERT INTO APP_Application (id, clientId, appTypeId, instance, backupSet, subclientName, subclientStatus,"
            " modified, origQDId) VALUES (21, 5, 33, 1, 41, 'default', 0, 0, 2), (22, 5, 33, 1, 41, 'old', 0, 99, 2),"
            " (23, 5, 33, 1, 42, 'gone', 16, 0, 2), (24, 5, 33, 1, 42, 'ddb', 0, 0, 7), (25, 5, 33, 1, 42, 'ddb2', 0, 0, 2);"
            "INSERT INTO APP_SubClientProp (componentNameId, attrName, attrVal, modified) VALUES"
            " (22, 'DDB Backup', '1', 0), (23, 'DDB Backup', '1', 0), (24, 'DDB Backup', '1', 0),"
            " (25, 'DDB Backup', '1', 0), (21, 'DDB Backup', '1', 50)");
    }

    zk::log::Capture log;
    ArchiveManagerHX hx{nullptr};
};

TEST_F(DDBSubclientConfigured, TheFirstLiveSubclientWithThePropertyIsTheAnswer) {
    // Subclients with the property that are not the answer, though earlier by id: in the backup set of
    // client 6's agent (40), and of client 5's agent of type 13 in backup set 41; and in a backup set after
    // 42 (43).
    sql("INSERT INTO APP_BackupSetName (id, name) VALUES (40, 'others'), (43, 'later');"
        "INSERT INTO APP_Application (id, clientId, appTypeId, instance, backupSet, subclientName, subclientStatus,"
        " modified, origQDId) VALUES (20, 6, 33, 1, 40, 'c6', 0, 0, 2), (19, 5, 13, 1, 41, 't13', 0, 0, 2),"
        " (26, 5, 33, 1, 43, 'ddb3', 0, 0, 2);"
        "INSERT INTO APP_SubClientProp (componentNameId, attrName, attrVal, modified) VALUES"
        " (20, 'DDB Backup', '1', 0), (19, 'DDB Backup', '1', 0), (26, 'DDB Backup', '1', 0)");
    bool found = false;
    int subclientId = 0;
    unsigned long origin = 0;
    ASSERT_EQ(hx.isDDBSubClientConfigured(5, found, subclientId, origin, nullptr), 0);
    EXPECT_TRUE(found);
    EXPECT_EQ(subclientId, 24);
    EXPECT_EQ(origin, 7u);
    EXPECT_TRUE(log.contains("Found DDB Subclient[24]"));

    // Neither mark nor origin recorded: a live subclient of no known origin. Release 14
    // is the first that backs up its dedup databases.
    sql("UPDATE APP_Application SET modified = NULL, origQDId = NULL WHERE id = 24;"
        "UPDATE APP_Client SET releaseId = 14 WHERE id = 5");
    found = false;
    subclientId = 0;
    ASSERT_EQ(hx.isDDBSubClientConfigured(5, found, subclientId, origin, nullptr), 0);
    EXPECT_TRUE(found);
    EXPECT_EQ(subclientId, 24);
    EXPECT_EQ(origin, 0u);

    // An origin that cannot be read leaves the caller's value as it was.
    sql("ALTER TABLE APP_Application RENAME COLUMN origQDId TO gone");
    origin = 9;
    ASSERT_EQ(hx.isDDBSubClientConfigured(5, found, subclientId, origin, nullptr), 0);
    sql("ALTER TABLE APP_Application RENAME COLUMN gone TO origQDId");
    EXPECT_EQ(subclientId, 24);
    EXPECT_EQ(origin, 9u);
}

TEST_F(DDBSubclientConfigured, ClientsWithoutOneAnswerNotFound) {
    sql("UPDATE APP_SubClientProp SET attrVal = '0' WHERE componentNameId IN (24, 25)");
    const struct {
        int clientId;
        const char* line;  // logged, or empty
    } cases[] = {{5, "No DDB Subclient found. Need to create for clientId[5]."},
                 {6, ""},  // release 13: too old to back up a dedup database
                 {7, ""}};
    sql("INSERT INTO APP_Client (id, name, releaseId) VALUES (7, 'ma7', 15)");  // no file-system agent
    for (const auto& c : cases) {
        bool found = true;
        int subclientId = -1;
        unsigned long origin = 3;
        EXPECT_EQ(hx.isDDBSubClientConfigured(c.clientId, found, subclientId, origin, nullptr), 0) << c.clientId;
        EXPECT_FALSE(found) << c.clientId;
        EXPECT_EQ(subclientId, -1);
        EXPECT_EQ(origin, 3u);
        if (*c.line) {
            EXPECT_TRUE(log.contains(c.line)) << c.line;
        }
    }
    EXPECT_TRUE(log.contains("Error getting appTypeId for  client[7]"));
}

TEST_F(DDBSubclientConfigured, AnUnknownClientIsAFailedReadWithTheFlagUntouched) {
    bool found = true;
    int subclientId = -1;
    unsigned long origin = 0;
    EXPECT_EQ(hx.isDDBSubClientConfigured(99, found, subclientId, origin, nullptr), -1);
    EXPECT_TRUE(found);
    EXPECT_TRUE(log.contains("Error to get the releaseId for clientId[99] due to error[100]"));
}

// A list or a subclient's flag that cannot be read fails the search.
TEST_F(DDBSubclientConfigured, AFailedReadOfTheListsOrFlagsFailsTheSearch) {
    const struct {
        const char* what;
        const char* breaks;
        const char* mends;
        const char* line;
    } cases[] = {
        {"the backup sets", "ALTER TABLE APP_BackupSetName RENAME TO gone", "ALTER TABLE gone RENAME TO APP_BackupSetName",
         "Failed to get BackupSet List  for clientId 5 due to error "},
        {"the subclients", "ALTER TABLE APP_Application RENAME COLUMN subclientName TO gone",
         "ALTER TABLE APP_Application RENAME COLUMN gone TO subclientName",
         "Failed to get Subclient List for clientId 5 due to error "},
        {"a subclient's flags", "ALTER TABLE APP_SubClientProp RENAME TO gone",
         "ALTER TABLE gone RENAME TO APP_SubClientProp", "Failed to get DDB Backup flag  for subclientId 21 due to error "},
        {"whether a subclient is deleted", "ALTER TABLE APP_Application RENAME COLUMN modified TO gone",
         "ALTER TABLE APP_Application RENAME COLUMN gone TO modified",
         "Failed to get DDB Backup flag  for subclientId 21 due to error "},
        {"whether a subclient is uninstalled", "ALTER TABLE APP_Application RENAME COLUMN subclientStatus TO gone",
         "ALTER TABLE APP_Application RENAME COLUMN gone TO subclientStatus",
         "Failed to get DDB Backup flag  for subclientId 21 due to error "},
    };
    for (const auto& c : cases) {
        log.clear();
        sql(c.breaks);
        bool found = true;
        int subclientId = -1;
        unsigned long origin = 3;
        EXPECT_EQ(hx.isDDBSubClientConfigured(5, found, subclientId, origin, nullptr), -1) << c.what;
        sql(c.mends);
        EXPECT_FALSE(found) << c.what;
        EXPECT_EQ(subclientId, -1) << c.what;
        EXPECT_EQ(origin, 3u) << c.what;
        EXPECT_TRUE(log.contains(c.line)) << c.what;
    }
}

}  // namespace
