/*
 * Checks the lookup that turns an application id into the ids and names of its client, agent,
 * instance, backup set and subclient, and a default-subclient flag. Each test starts from blank(),
 * whose values reveal which fields the lookup wrote. The data comes from a procedure first and the
 * flag from a second query, so a failure can leave the record untouched or partly filled.
 */
#include <string>

#include "service/common/CommonMsgs.h"
#include "tests/service/common/CommonTestKit.h"

namespace {

class ApplicationInfoTest : public commontest::CommonTest {
protected:
    void SetUp() override {
        CommonTest::SetUp();
        const std::string longName(510, 'n');
        // Each level has a row of another id ahead of the subclients' own.
        sql("INSERT INTO APP_Client (id, name) VALUES (2, 'client2'), (3, 'client3');"
            "INSERT INTO APP_uAGType (type, name) VALUES (1, 'Other'), (4, 'File System'), (3, 'Database');"
            "INSERT INTO APP_InstanceName (id, name) VALUES (7, 'inst7'), (8, 'inst');"
            "INSERT INTO APP_BackupSetName (id, name) VALUES (6, 'bset6'), (9, 'bset');"
            "INSERT INTO APP_Application (id, clientId, appTypeId, instance, backupSet, subclientName) VALUES "
            "(40, 3, 4, 8, 9, 'Default'), (41, 3, 4, 8, 9, 'other'), (42, 3, 3, 8, 9, '" +
            longName + "');");
    }

    // The ids start at -9, which no row has. The flag starts true, so false for 41 proves a write
    // and true for 42 proves none.
    static AMHX_ApplicationInfo blank() {
        AMHX_ApplicationInfo info;
        info.clientId = info.appType = info.backupSetId = info.instanceId = info.appId = -9;
        info.isDefaultSubclient = true;
        return info;
    }
};

TEST_F(ApplicationInfoTest, FillsIdsNamesAndDefaultFlag) {
    AMHX_ApplicationInfo info = blank();
    ASSERT_EQ(hx.getApplicationInfo(41, &info), 0);
    EXPECT_EQ(info.clientId, 3);
    EXPECT_EQ(info.appType, 4);
    EXPECT_EQ(info.instanceId, 8);
    EXPECT_EQ(info.backupSetId, 9);
    EXPECT_EQ(info.appId, 41);
    EXPECT_EQ(info.clientName, "client3");
    EXPECT_EQ(info.agentName, "File System");
    EXPECT_EQ(info.instanceName, "inst");
    EXPECT_EQ(info.backupSetName, "bset");
    EXPECT_EQ(info.subclientName, "other");
    EXPECT_FALSE(info.isDefaultSubclient);
    // The record is reused on purpose: 41 left the flag false, so true must be written for 40.
    ASSERT_EQ(hx.getApplicationInfo(40, &info), 0);
    EXPECT_TRUE(info.isDefaultSubclient);
}

TEST_F(ApplicationInfoTest, OtherTypesLeaveTheFlagAndKeepLongNames) {
    AMHX_ApplicationInfo info = blank();
    ASSERT_EQ(hx.getApplicationInfo(42, &info), 0);
    EXPECT_TRUE(info.isDefaultSubclient);  // not written for type 3
    EXPECT_EQ(info.subclientName, std::string(510, 'n'));
}

TEST_F(ApplicationInfoTest, Failures) {
    AMHX_ApplicationInfo info = blank();
    for (unsigned long missing : {99ul, (1ul << 32) + 41}) {  // the second is too wide for its column, not 41
        EXPECT_EQ(hx.getApplicationInfo(missing, &info), -1) << missing;
        EXPECT_EQ(info.clientId, -9) << missing;
    }
    EXPECT_TRUE(capture.contains("Error retrieving application record of appNum [99]"));
    EXPECT_EQ(hx.getApplicationInfo(40, nullptr), -1);

    // The procedure's fetch goes through; the default-subclient query's fails.
    zk::db::faults::injectNext(zk::db::faults::Point::Fetch, 0);
    // The injected codes are used up in order: 0 lets the first fetch pass and 2011 meets the
    // second. Swapped, they would fail the procedure's fetch instead.
    injectFetchFault(2011);
    EXPECT_EQ(hx.getApplicationInfo(41, &info), -1);
    // What the procedure gave stays in the record despite the -1, so filled names are no sign of
    // success.
    EXPECT_EQ(info.clientName, "client3");
    EXPECT_TRUE(capture.contains("Failed to verify if it is the default subclient for app [41]."));
}

}  // namespace
