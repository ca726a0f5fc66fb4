// The DDB-backup and index-backup subclients of a media agent.
#include <set>
#include <string>
#include <vector>

#include "platform/clients/ApplicationId.h"
#include "tests/service/policycreation/subclients/SubclientsTestKit.h"

namespace {

using subclientstest::SubclientsTest;

// Runs the DDB and index creations for client 5 and reads the outcome back from the subclient,
// property, content and schedule tables. ddb() and index() use policy 3 and no transaction unless
// told otherwise, and both write the subclient's id into the shared member id, so a test must use
// or save it before the next call. A creation needs a recent enough client, a file-system agent
// and its default backup set; it then makes or takes over the subclient and sets it up. Failure
// tests refuse one step and check that its rows are gone and the catalogue is free.
class SystemSubclients : public SubclientsTest {
protected:
    int ddb(int archGroupId = 3, int copyId = 7, DBtran* tran = nullptr) {
        return hx.createDDBSubclient(kMediaAgent, archGroupId, id, tran, copyId);
    }
    int index(int archGroupId = 3, DBtran* tran = nullptr) {
        return hx.createIndexSubclient(kMediaAgent, archGroupId, id, tran);
    }
    // The one subclient allowed is the fixture's row 10, so this check fits only tests that leave
    // the number of subclients as SetUp made it.
    bool nothingCreated() {
        return count("APP_Application") == 1 && count("APP_SubClientProp") == 0 && count("APP_SubclientContent") == 0 &&
               count("TM_DefaultScheduleEntity") == 0;
    }
    // Another writer gets the catalogue at once: no transaction was left open.
    void catalogueIsFree() {
        DBtran other;
        ASSERT_EQ(other.startTran(), 0);
        other.rollbackTran();
    }

    int id = -1;
};

TEST_F(SystemSubclients, DDBSubclientIsCreatedConfiguredAndScheduled) {
    // A later backup set of the same name in the agent's instance is not the one used.
    sql("INSERT INTO APP_BackupSetName (id, name) VALUES (2, 'DefaultBackupSet');"
        "INSERT INTO APP_Application (id, clientId, appTypeId, instance, backupSet, subclientName)"
        " VALUES (11, 5, 33, 1, 2, 'other')");
    ASSERT_EQ(ddb(), 0);
    const long long app = subclientNamed("DDBBackup");
    EXPECT_EQ(id, app);
    EXPECT_EQ(count("APP_Application WHERE id = " + std::to_string(app) +
                    " AND clientId = 5 AND appTypeId = 33 AND instance = 1 AND backupSet = 1 AND dataArchGrpID = 3"),
              1);
    // "-" is what property() returns for a setting without a current value, so those entries
    // demand that it was not written. The 7 is the default copyId of ddb().
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"DDB Backup", "1"},
        {"DDB Backup Copy", "7"},
        {"Single Instancing", "0"},
        {"User Description", "System created DDB Backup subclient"},
        {"Number of Data Readers", "3"},
        {"Use VSS", "1"},
        {"VSS Options", "1"},
        {"Use Shadow Copy", "-"},
        {"Index SubClient", "-"},
        {"Allow Multiple Readers Within Drive", "-"}};
    for (const auto& [name, value] : expected) EXPECT_EQ(property(app, name), value) << name;
    EXPECT_EQ(content(app), "/%DDB%");
    // The schedule entry keeps copyId 0 although copy 7 was passed; the copy is recorded in the
    // subclient property instead.
    EXPECT_EQ(
        count("TM_DefaultScheduleEntity WHERE scheduleKind = 32 AND copyId = 0 AND appId = " + std::to_string(app)), 1);
    EXPECT_TRUE(log.contains("Create a new DDB subclient on clientId[5] assigned to archGroupId[3]"));
}

TEST_F(SystemSubclients, IndexSubclientIsMarkedAndLeavesTheDDBSettingsAlone) {
    ASSERT_EQ(index(), 0);
    const long long app = subclientNamed("IndexBackup");
    EXPECT_EQ(id, app);
    EXPECT_EQ(count("APP_Application WHERE id = " + std::to_string(app) + " AND backupSet = 1 AND dataArchGrpID = 3"),
              1);
    // Single instancing, description and shadow-copy service are set for both kinds; the reader
    // count and the backup copy belong to the DDB kind.
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"Index SubClient", "1"},
        {"Single Instancing", "0"},
        {"User Description", "System created IndexBackup subclient"},
        {"DDB Backup", "-"},
        {"DDB Backup Copy", "-"},
        {"Number of Data Readers", "-"},
        {"Use VSS", "1"}};
    for (const auto& [name, value] : expected) EXPECT_EQ(property(app, name), value) << name;
    EXPECT_EQ(content(app), "/%IDXDB%");
    EXPECT_EQ(count("TM_DefaultScheduleEntity WHERE scheduleKind = 128 AND appId = " + std::to_string(app)), 1);
}

TEST_F(SystemSubclients, OperatingSystemAndClientVersionChooseContentAndSnapshotOptions) {
    struct Case {
        int osId, release;
        bool ddbKind;
        const char* content;
        std::vector<std::pair<std::string, std::string>> properties;
    };
    // The rows sit on both sides of the limits. System 2 takes "Use VSS" at release 15 and "Use
    // Shadow Copy" at 14. System 20 takes "Use Dorvel" at release 16 but not at 15, and only for
    // the DDB kind.
    const Case cases[] = {
        {2, 15, true, "/%DDB%", {{"Use VSS", "1"}, {"VSS Options", "1"}, {"Use Shadow Copy", "-"}}},
        {2, 14, true, "/%DDB%", {{"Use VSS", "-"}, {"VSS Options", "-"}, {"Use Shadow Copy", "1"}}},
        {2, 14, false, "/%IDXDB%", {{"Use VSS", "-"}, {"Use Shadow Copy", "1"}}},
        {20, 16, true, "/%DDB%", {{"Use Dorvel", "1"}, {"Use VSS", "-"}}},
        {20, 15, true, "/%DDB%", {{"Use Dorvel", "-"}}},
        {20, 16, false, "/%IDXDB%", {{"Use Dorvel", "-"}}},
        {1, 16, true, "", {{"Use VSS", "-"}, {"Use Shadow Copy", "-"}, {"Use Dorvel", "-"}}},
        {999, 16, false, "", {{"Use VSS", "-"}}},  // unknown to the catalogue, but not 0
    };
    // The release of another client's application tells nothing of the media agent's.
    sql("INSERT INTO APP_Client (id, name, simOperatingSystemId, releaseId) VALUES (7, 'c7', 2, 13);"
        "INSERT INTO APP_Application (id, clientId, appTypeId, instance, backupSet, subclientName)"
        " VALUES (1, 7, 33, 1, 1, 'default')");
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.osId) + "/" + std::to_string(c.release) + (c.ddbKind ? " DDB" : " index"));
        // Without this the next call would take over the subclient of the round before, with its
        // properties. Ids up to 10 stay: the fixture's subclient and that of client 7.
        sql("DELETE FROM APP_Application WHERE id > 10; DELETE FROM APP_SubClientProp; DELETE FROM "
            "APP_SubclientContent");
        mediaAgentIs(c.osId, c.release);
        ASSERT_EQ(c.ddbKind ? ddb() : index(), 0);
        EXPECT_EQ(content(id), c.content);
        EXPECT_EQ(count("APP_SubclientContent WHERE appId = " + std::to_string(id)), 1);
        for (const auto& [name, value] : c.properties) EXPECT_EQ(property(id, name), value) << name;
    }
}

// Every operating system id of the catalogue up to 215 by its group: the
// shadow-copy group takes the shadow-copy service, the Unix group the content
// entry alone, any other id neither.
TEST_F(SystemSubclients, EachOperatingSystemIdFallsInItsGroup) {
    const std::set<int> shadowCopy = {2,  3,  21, 24, 27, 34,  35,  39,  46,  48,  62,  63, 64,
                                      65, 66, 67, 93, 94, 200, 208, 209, 210, 211, 212, 213};
    const std::set<int> unixGroup = {
        6,   7,   14,  15,  20,  22,  23,  25,  26,  28,  30,  33,  36,  38,  40,  42,  43,  44,  47,  49,  50,
        51,  52,  53,  54,  57,  58,  59,  60,  61,  68,  69,  70,  71,  72,  73,  74,  75,  76,  77,  78,  79,
        80,  81,  82,  83,  85,  86,  87,  88,  89,  90,  91,  92,  95,  96,  97,  98,  100, 101, 102, 103, 104,
        105, 106, 107, 108, 109, 110, 111, 112, 113, 114, 115, 201, 202, 203, 204, 205, 206, 207};
    // OR IGNORE keeps the rows the fixture already inserted for 1, 2 and 20. The others get family
    // 1, so systems of the same family land in different groups: the id decides, not the family.
    for (int osId = 1; osId <= 215; ++osId)
        sql("INSERT OR IGNORE INTO simOperatingSystem (id, osFamily) VALUES (" + std::to_string(osId) + ", 1)");
    for (int osId = 1; osId <= 215; ++osId) {
        sql("DELETE FROM APP_Application WHERE id > 10; DELETE FROM APP_SubClientProp; DELETE FROM "
            "APP_SubclientContent");
        // Release 15 matters here: at 14 the shadow-copy group would set "Use Shadow Copy"
        // instead, and the look at "Use VSS" below would call it "unix".
        mediaAgentIs(osId, 15);
        ASSERT_EQ(ddb(), 0) << osId;
        // Content is looked at first, then the property. System 2 has content and "Use VSS" 1 and
        // is "shadow copy", system 20 has content only and is "unix", system 1 has no content and
        // is "none".
        const std::string seen = content(id).empty() ? "none" : property(id, "Use VSS") == "1" ? "shadow copy" : "unix";
        EXPECT_EQ(seen, shadowCopy.count(osId) ? "shadow copy" : unixGroup.count(osId) ? "unix" : "none") << osId;
    }
}

TEST_F(SystemSubclients, ClientsUpToRelease13GetNothingAndKeepNoTransactionOpen) {
    mediaAgentIs(2, 13);
    // A release that is too old counts as success with nothing to do, not as an error; 14 is the
    // lowest release that the tests above see served.
    EXPECT_EQ(ddb(), 0);
    EXPECT_EQ(index(), 0);
    EXPECT_EQ(id, -1);
    EXPECT_TRUE(nothingCreated());
    EXPECT_TRUE(
        log.contains("Client[5] releaseID[13] less that 9.0 version release. Skipping DDB subclient creation."));
    catalogueIsFree();
}

TEST_F(SystemSubclients, TheFirstFileSystemAgentInListOrderIsUsed) {
    // Insertion order does not decide: 13 comes first in the table, and 29 is the one taken.
    sql("DELETE FROM App_UAGName; INSERT INTO App_UAGName (clientId, appTypeId) VALUES (5, 13), (5, 29), (5, 33)");
    // Gives agent 29 a default backup set of its own. Set 2 in the result then shows that the set
    // was looked up for the chosen agent, as agent 33 has set 1.
    sql("INSERT INTO APP_BackupSetName (id, name) VALUES (2, 'defaultBackupSet');"
        "INSERT INTO APP_Application (id, clientId, appTypeId, instance, backupSet, subclientName)"
        " VALUES (11, 5, 29, 1, 2, 'default')");
    ASSERT_EQ(index(), 0);
    EXPECT_EQ(count("APP_Application WHERE subclientName = 'IndexBackup' AND appTypeId = 29 AND backupSet = 2"), 1);
}

TEST_F(SystemSubclients, WithoutAFileSystemAgentTheDDBCreationMakesOneAndTheIndexCreationFails) {
    sql("DELETE FROM App_UAGName; DELETE FROM APP_Application; DELETE FROM APP_BackupSetName");
    // The index creation goes first because it makes no agent itself; after ddb() there would be
    // one, and this failure could not be seen.
    EXPECT_EQ(index(), -1);
    EXPECT_TRUE(log.contains("Error getting appTypeId for OSId[0] of client[5]"));
    EXPECT_EQ(count("APP_Application") + count("App_UAGName"), 0);

    ASSERT_EQ(ddb(), 0);
    EXPECT_EQ(count("App_UAGName WHERE clientId = 5 AND appTypeId = 33 AND deconfigured = 1"), 1);
    // The set is made by the creation, so its id has to be read back. The new agent's 'default'
    // subclient and the DDB subclient must share it.
    const long long backupSet = catalog.scalar("SELECT id FROM APP_BackupSetName WHERE name = 'defaultBackupSet'");
    EXPECT_EQ(
        count("APP_Application WHERE subclientName = 'default' AND instance = 1 AND appTypeId = 33 AND backupSet = " +
              std::to_string(backupSet)),
        1);
    EXPECT_EQ(count("APP_Application WHERE subclientName = 'DDBBackup' AND backupSet = " + std::to_string(backupSet)),
              1);
}

// The agent that the creation made in its own transaction goes with it.
TEST_F(SystemSubclients, AFailedAgentCreationLeavesNothingAndNoOpenTransaction) {
    // Empties the tables so that the creation has to make the agent itself, inside its own
    // transaction.
    sql("DELETE FROM App_UAGName; DELETE FROM APP_Application; DELETE FROM APP_BackupSetName");
    // The agent's row refused, or the default backup set it is given.
    for (const auto& [write, table] : {std::pair{"UPDATE", "App_UAGName"}, std::pair{"INSERT", "APP_BackupSetName"}}) {
        SCOPED_TRACE(table);
        sql(std::string("CREATE TRIGGER refusal BEFORE ") + write + " ON " + table +
            " BEGIN SELECT RAISE(ABORT, 'refused by test'); END");
        log.clear();
        EXPECT_EQ(ddb(), -1);
        EXPECT_TRUE(log.contains("Unable to create FS agent on this MA [5]."));
        EXPECT_TRUE(log.contains("Error getting appTypeId for OSId[0] of client[5]"));
        // When the UPDATE is refused, the registration row has already been inserted, so a zero
        // here needs the rollback.
        EXPECT_EQ(count("App_UAGName") + count("APP_Application") + count("APP_BackupSetName"), 0);
        catalogueIsFree();
        sql("DROP TRIGGER refusal");
    }
}

TEST_F(SystemSubclients, EarlyFailuresReturnMinusOneWithNothingWritten) {
    struct Case {
        const char* change;
        const char* undo;
        const char* line;
    };
    // Each change breaks one look-up but keeps the number of rows, which is why nothingCreated()
    // still works after it.
    const Case cases[] = {
        {"UPDATE APP_Client SET id = 6", "UPDATE APP_Client SET id = 5",
         "Error to get the releaseId for clientId[5] due to error[100]"},
        {"UPDATE APP_BackupSetName SET name = 'other'", "UPDATE APP_BackupSetName SET name = 'defaultBackupSet'",
         "Error getting defaultBackupSet for ClientId[5] appTypeId[33]"},
        // The default backup set of another client, agent or instance is not the media agent's.
        {"UPDATE APP_Application SET clientId = 6", "UPDATE APP_Application SET clientId = 5",
         "Error getting defaultBackupSet for ClientId[5] appTypeId[33]"},
        {"UPDATE APP_Application SET appTypeId = 29", "UPDATE APP_Application SET appTypeId = 33",
         "Error getting defaultBackupSet for ClientId[5] appTypeId[33]"},
        {"UPDATE APP_Application SET instance = 2", "UPDATE APP_Application SET instance = 1",
         "Error getting defaultBackupSet for ClientId[5] appTypeId[33]"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.change);
        sql(c.change);
        log.clear();
        EXPECT_EQ(ddb(), -1);
        EXPECT_EQ(index(), -1);
        EXPECT_TRUE(log.contains(c.line));
        EXPECT_TRUE(nothingCreated());
        catalogueIsFree();
        sql(c.undo);
    }
    // A media agent without an operating system (id 0) gets no subclient.
    mediaAgentIs(0, 15);
    log.clear();
    EXPECT_EQ(ddb(), -1);
    EXPECT_TRUE(log.contains("Lookup System OS failed"));
    EXPECT_TRUE(nothingCreated());
    catalogueIsFree();
}

TEST_F(SystemSubclients, AnExistingSubclientIsTakenOverAndItsUninstalledMarkCleared) {
    // Of two of the name the older is taken over; those of another client (7), agent (8) or
    // instance (9) in the same backup set are not the media agent's.
    sql("INSERT INTO APP_Application (id, clientId, appTypeId, instance, backupSet, subclientName, subclientStatus)"
        " VALUES (20, 5, 33, 1, 1, 'ddbbackup', 17), (30, 5, 33, 1, 1, 'DDBBackup', 0),"
        " (7, 6, 33, 1, 1, 'DDBBackup', 0), (8, 5, 29, 1, 1, 'DDBBackup', 0), (9, 5, 33, 2, 1, 'DDBBackup', 0);"
        "INSERT INTO APP_SubClientProp (componentNameId, attrName, attrVal) VALUES (20, 'Uninstalled Time', '99');"
        // Values replaced earlier stay in the history.
        "INSERT INTO APP_SubClientProp (componentNameId, attrName, attrVal, modified) VALUES"
        " (20, 'Uninstalled Time', '98', 1500), (20, 'DDB Backup', '0', 1400)");
    ASSERT_EQ(ddb(), 0);
    // The match ignores case, as 'ddbbackup' is taken for "DDBBackup", and of 20 and 30 the lower
    // id wins.
    EXPECT_EQ(id, 20);
    // Only the bit worth 16 is cleared: 17 is 16 + 1, so 1 remains.
    EXPECT_EQ(catalog.scalar("SELECT subclientStatus FROM APP_Application WHERE id = 20"), 1);
    EXPECT_EQ(property(20, "Uninstalled Time"), "-");
    EXPECT_EQ(property(20, "DDB Backup"), "1");
    // The two earlier rows stay as history. The current mark '99' is deleted and not turned into a
    // third history row.
    EXPECT_EQ(catalog.scalar("SELECT COUNT(*) FROM APP_SubClientProp WHERE componentNameId = 20 AND modified <> 0"), 2);
    // The fixture's subclient and the five inserted above, so no new one was created.
    EXPECT_EQ(count("APP_Application"), 6);
}

TEST_F(SystemSubclients, AStoredValueThatCannotBeReplacedFailsTheTakeOver) {
    sql("INSERT INTO APP_Application (id, clientId, appTypeId, instance, backupSet, subclientName, subclientStatus)"
        " VALUES (20, 5, 33, 1, 1, 'DDBBackup', 0);"
        "INSERT INTO APP_SubClientProp (componentNameId, attrName, attrVal) VALUES (20, 'DDB Backup', '0')");
    // Replacing a stored value deletes its row, so refusing DELETE blocks the change though
    // inserts are still allowed.
    refuse("DELETE", "APP_SubClientProp");
    EXPECT_EQ(ddb(), -1);
    EXPECT_TRUE(log.contains("Failed to set DDB flag on subclient[20]"));
    EXPECT_EQ(property(20, "DDB Backup"), "0");
    EXPECT_EQ(count("APP_SubClientProp"), 1);
    catalogueIsFree();
}

TEST_F(SystemSubclients, RefusedCreationsRollBack) {
    struct Case {
        int code;
        const char* text;
    };
    for (const auto& c : {Case{ZK_APP_MAX_SUBCLIENTS, "Maximum number of subClients for this Hubrix has been reached."},
                          Case{12, "Failed to create ApplicationId (default)."}}) {
        for (bool ddbKind : {true, false}) {
            log.clear();
            ApplicationId::refuseNextCreation(c.code);
            EXPECT_EQ(ddbKind ? ddb() : index(), -1);
            EXPECT_TRUE(log.contains("Failed to create DDB subclient  for clientId 5 due to error " +
                                     std::to_string(c.code) + ", string: " + c.text));
            EXPECT_TRUE(nothingCreated());
        }
    }
    catalogueIsFree();
}

TEST_F(SystemSubclients, DDBBackupCopyIsSetOnlyForPositiveIds) {
    // Zero and a negative id both count as no copy. The second round takes over the subclient of
    // the first, so the setting must stay away both from a new subclient and from an existing one.
    for (int copy : {0, -2}) {
        ASSERT_EQ(ddb(3, copy), 0);
        EXPECT_EQ(property(id, "DDB Backup Copy"), "-") << copy;
    }
}

TEST_F(SystemSubclients, ServicePack17AllowsMultipleReadersWithinADrive) {
    // Neither row may count: 16 is below the limit, and the 20 belongs to client 6.
    sql("INSERT INTO simInstalledPackages (ClientId, simPackageID, HighestSP) VALUES (5, 1, 16), (6, 2, 20)");
    ASSERT_EQ(ddb(), 0);
    EXPECT_EQ(property(id, "Allow Multiple Readers Within Drive"), "-");
    // Now client 5 has 16, 17 and 18, and the lower 16 does not hold the setting back. The second
    // call takes over the subclient of the first, so the setting is also added to an existing one.
    sql("INSERT INTO simInstalledPackages (ClientId, simPackageID, HighestSP) VALUES (5, 2, 17), (5, 3, 18)");
    ASSERT_EQ(ddb(), 0);
    EXPECT_EQ(property(id, "Allow Multiple Readers Within Drive"), "1");
}

TEST_F(SystemSubclients, PolicyIsAssignedUnlessItsFlagsForbid) {
    struct Case {
        bool ddbKind;
        int archGroupId;
        int result;
        long long assigned;  // a policy not assigned leaves the 0 of a new subclient
        const char* line;
    };
    sql("INSERT INTO archGroup (id, name, flags) VALUES (6, 'SP6', 1)");
    // Policy 4 carries flag 256 and is passed over without an error, whereas flag 1 of policy 6
    // does not matter. The DDB kind looks up neither 0 nor -5, and -5 is even written as it is,
    // while 9 is looked up, has no row and fails.
    const Case cases[] = {
        {true, 4, 0, 0, nullptr},
        {false, 4, 0, 0, nullptr},
        {true, 6, 0, 6, nullptr},  // another flag forbids nothing
        {true, 0, 0, 0, nullptr},  // not read
        {true, -5, 0, -5, nullptr},
        {true, 9, -1, -1, "Failed to get Storage Policy Info for archGroupId[9] due to error 2"},
        // The index creation reads the policy whatever the id: 0 and 1 are
        // looked up through the subclient, which the read is not given.
        {false, 0, -1, -1, "Failed to get Storage Policy Info for archGroupId[0] due to error 18"},
        {false, 1, -1, -1, "Failed to get Storage Policy Info for archGroupId[1] due to error 18"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.archGroupId) + (c.ddbKind ? " DDB" : " index"));
        // An earlier subclient would be taken over with the policy of its round, and a case
        // expecting 0 could then find 6.
        sql("DELETE FROM APP_Application WHERE id <> 10");
        log.clear();
        ASSERT_EQ(c.ddbKind ? ddb(c.archGroupId) : index(c.archGroupId), c.result);
        const std::string name = c.ddbKind ? "DDBBackup" : "IndexBackup";
        if (c.result == 0)
            EXPECT_EQ(catalog.scalar("SELECT dataArchGrpID FROM APP_Application WHERE subclientName = '" + name + "'"),
                      c.assigned);
        else
            EXPECT_EQ(subclientNamed(name), -1);
        if (c.line) {
            EXPECT_TRUE(log.contains(c.line));
        }
    }
}

// Each refused step fails the creation with its line and rolls all back.
TEST_F(SystemSubclients, AFailedSettingRollsEverythingBack) {
    struct Case {
        bool ddbKind;
        int osId, release;
        const char* write;
        const char* table;
        // Restricts the trigger to the row of one step, so the steps before it run and their rows
        // have to be rolled back.
        const char* when;
        const char* line;
    };
    // System and release are chosen so that the step in question runs: "Use Shadow Copy" needs
    // system 2 at release 14, and "Use Dorvel" needs system 20 at 16 with the DDB kind. For the
    // policy the trigger waits for an UPDATE, since the assignment follows the insert of the
    // subclient.
    const Case cases[] = {
        {true, 2, 15, "INSERT", "APP_SubClientProp", "NEW.attrName = 'DDB Backup'",
         "Failed to set DDB flag on subclient["},
        {true, 2, 15, "INSERT", "APP_SubClientProp", "NEW.attrName = 'DDB Backup Copy'",
         "Failed to set DDB backup copyId[7] on subclient["},
        {false, 2, 15, "INSERT", "APP_SubClientProp", "NEW.attrName = 'Single Instancing'",
         "Failed to set single Instancing option off on subclient["},
        {false, 2, 15, "INSERT", "APP_SubClientProp", "NEW.attrName = 'User Description'",
         "Failed to set user description on subclient["},
        {true, 2, 15, "INSERT", "APP_SubClientProp", "NEW.attrName = 'Number of Data Readers'",
         "Failed to set number of readers [3] on subclient["},
        {true, 2, 15, "UPDATE", "APP_Application", "NEW.dataArchGrpID = 3",
         "Failed to set storage policy [3] on subclient["},
        {true, 2, 15, "INSERT", "APP_SubClientProp", "NEW.attrName = 'Use VSS'",
         "Failed to set Use VSS Enabled option"},
        {false, 2, 15, "INSERT", "APP_SubClientProp", "NEW.attrName = 'VSS Options'",
         "Failed to set Use Shadow Copy option"},
        {true, 2, 14, "INSERT", "APP_SubClientProp", "NEW.attrName = 'Use Shadow Copy'",
         "Failed to set Use Shadow Copy option"},
        {true, 20, 16, "INSERT", "APP_SubClientProp", "NEW.attrName = 'Use Dorvel'", "Failed to set Use Dorvel option"},
        {false, 2, 15, "INSERT", "APP_SubClientProp", "NEW.attrName = 'Index SubClient'",
         "Failed to set Index Subclient flag on subclient["},
        {false, 2, 15, "INSERT", "APP_SubclientContent", "1", "Failed to updateContent subclient["},
        {true, 2, 15, "INSERT", "TM_DefaultScheduleEntity", "1", "to default schedule. error["},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.when + std::string(" on ") + c.table);
        mediaAgentIs(c.osId, c.release);
        sql(std::string("CREATE TRIGGER refusal BEFORE ") + c.write + " ON " + c.table + " WHEN " + c.when +
            " BEGIN SELECT RAISE(ABORT, 'refused by test'); END");
        log.clear();
        EXPECT_EQ(c.ddbKind ? ddb() : index(), -1);
        EXPECT_TRUE(log.contains(c.line));
        EXPECT_TRUE(nothingCreated());
        sql("DROP TRIGGER refusal");
    }
    catalogueIsFree();
}

TEST_F(SystemSubclients, FailuresOfTheReadersWithinADriveStepPassOver) {
    sql("INSERT INTO simInstalledPackages (ClientId, simPackageID, HighestSP) VALUES (5, 1, 17)");
    // Refuses this one property while the other settings in the same table go through, so a result
    // of 0 shows that the failure of this step is tolerated.
    refuse("INSERT", "APP_SubClientProp", "NEW.attrName = 'Allow Multiple Readers Within Drive'");
    ASSERT_EQ(ddb(), 0);
    EXPECT_TRUE(log.contains("Soft Failure: Failed to allow multiple data readers within a drive on subclient["));
    EXPECT_EQ(property(id, "Number of Data Readers"), "3");
    // So does a service pack that cannot be read.
    sql("DELETE FROM APP_Application WHERE id > 10; DELETE FROM APP_SubClientProp; DROP TABLE simInstalledPackages");
    log.clear();
    ASSERT_EQ(ddb(), 0);
    EXPECT_TRUE(log.contains("Soft Failure: Failed to fetch service-pack of clientId [5] due to error "));
    EXPECT_EQ(property(id, "Number of Data Readers"), "3");
}

TEST_F(SystemSubclients, AFailingClearOfTheUninstalledMarkRollsBack) {
    sql("INSERT INTO APP_Application (id, clientId, appTypeId, instance, backupSet, subclientName, subclientStatus)"
        " VALUES (20, 5, 33, 1, 1, 'IndexBackup', 16)");
    // Clearing 16 from a status of 16 leaves 0, so the condition meets the update that removes the
    // mark.
    refuse("UPDATE", "APP_Application", "NEW.subclientStatus = 0");
    EXPECT_EQ(index(), -1);
    EXPECT_TRUE(log.contains("Failed to clear clearUninstalled flag on subclient[20]  for clientId 5 due to error"));
    EXPECT_EQ(count("APP_SubClientProp") + count("TM_DefaultScheduleEntity"), 0);
}

TEST_F(SystemSubclients, TheLineOfAFailingStepNamesItsSourceFileAndLine) {
    refuse("INSERT", "APP_SubClientProp", "NEW.attrName = 'DDB Backup'");
    ASSERT_EQ(ddb(), -1);
    bool found = false;
    // Both parts are looked for in the same line. The number after the file name is not compared,
    // so the source can move without breaking this.
    for (const auto& line : log.lines())
        found |= line.text.find(":DDBSubclientCreation.cpp:") != std::string::npos &&
                 line.text.find(": Failed to set DDB flag on subclient[") != std::string::npos;
    EXPECT_TRUE(found);
}

TEST_F(SystemSubclients, OwnTransactionStartAndCommitFailuresReturnMinusOne) {
    // One fault for each end of the creation's own transaction: the start with the DDB kind, the
    // commit with the index kind.
    zk::db::faults::injectNext(zk::db::faults::Point::Start, 5);
    EXPECT_EQ(ddb(), -1);
    EXPECT_TRUE(log.contains("Error to start transaction [5, "));
    zk::db::faults::injectNext(zk::db::faults::Point::Commit, 5);
    EXPECT_EQ(index(), -1);
    EXPECT_TRUE(log.contains("Error to commit transaction [5, "));
    EXPECT_TRUE(nothingCreated());
}

TEST_F(SystemSubclients, TheCallersTransactionIsNeitherCommittedNorRolledBack) {
    // Schedule kind 128 belongs to the index kind and 32 to the DDB kind, so with this trigger
    // ddb() succeeds and index() fails at its schedule.
    refuse("INSERT", "TM_DefaultScheduleEntity", "NEW.scheduleKind = 128");
    DBtran tran;
    ASSERT_EQ(tran.startTran(), 0);
    ASSERT_EQ(ddb(3, 7, &tran), 0);
    // Saved because the next call overwrites id.
    const int ddbId = id;
    EXPECT_EQ(index(3, &tran), -1);
    EXPECT_NE(id, ddbId);  // set before the schedule step that failed
    EXPECT_TRUE(tran.isActive());
    EXPECT_EQ(count("APP_Application"), 1);  // nothing committed yet
    // Committing after the failure keeps the index subclient although its creation returned -1. A
    // caller that does not want a half-made one has to roll back itself.
    ASSERT_EQ(tran.commitTran(), 0);
    EXPECT_EQ(subclientNamed("DDBBackup"), ddbId);
    EXPECT_EQ(subclientNamed("IndexBackup"), id);
}

}  // namespace
