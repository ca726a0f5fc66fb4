// The media agent's file-system agent and the registration of agents.
#include <string>
#include <vector>

#include "tests/service/policycreation/subclients/SubclientsTestKit.h"

namespace {

using subclientstest::SubclientsTest;

// Checks how a media agent gets its file-system agent. insertAppTypeIntoAPPUAGNameTable writes the
// registration row alone, while createFSAgentOnMA chooses the type from the client's operating
// system, reuses an existing agent or registers one, gives it a default subclient and marks it
// deconfigured. The fixture empties the agent, subclient and backup-set tables that its base
// filled, so a test states the rows it needs. The type is passed by reference and reports what was
// chosen. With a DBtran the caller keeps control of the transaction; ensure() passes none.
constexpr int kAgentExists = 0x230006F7;
constexpr int kNoAgentObjectOrRow = 0x23000672;

class FileSystemAgent : public SubclientsTest {
protected:
    void SetUp() override {
        SubclientsTest::SetUp();
        sql("DELETE FROM App_UAGName; DELETE FROM APP_Application; DELETE FROM APP_BackupSetName");
        // A client ahead of the media agent, of the other family: the agent type follows the media agent's own.
        sql("INSERT INTO APP_Client (id, name, simOperatingSystemId) VALUES (4, 'ma4', 20)");
    }
    bool ensure(int& type) { return hx.createFSAgentOnMA(kMediaAgent, type, nullptr); }
};

TEST_F(FileSystemAgent, RegistrationWritesAnAgentOnceUnderTheCallersTransaction) {
    DBtran tran;
    ASSERT_EQ(tran.startTran(), 0);
    EXPECT_EQ(hx.insertAppTypeIntoAPPUAGNameTable(kMediaAgent, 33, &tran), 0);
    // The second call sees the first one's row although it is not committed yet. The refusal
    // leaves the transaction usable, so the commit below keeps that one row.
    EXPECT_EQ(hx.insertAppTypeIntoAPPUAGNameTable(kMediaAgent, 33, &tran), kAgentExists);
    EXPECT_TRUE(log.contains("Already Agent with apptype:[33] exists on Client.Error [0] looking up data."));
    EXPECT_TRUE(tran.isActive());
    ASSERT_EQ(tran.commitTran(), 0);
    EXPECT_EQ(count("App_UAGName WHERE clientId = 5 AND appTypeId = 33"), 1);

    refuse("INSERT", "App_UAGName");
    // Uses type 29 because 33 is registered by now and would be answered with kAgentExists
    // instead.
    EXPECT_EQ(hx.insertAppTypeIntoAPPUAGNameTable(kMediaAgent, 29, nullptr), kNoAgentObjectOrRow);
    EXPECT_TRUE(log.contains("Failed to update uagName."));
}

TEST_F(FileSystemAgent, AMissingAgentIsRegisteredCreatedAndDeconfigured) {
    struct Case {
        int osId;
        int type;
    };
    // System 2 leads to type 33 and system 20 to type 29. Client 4 keeps system 20 throughout, so
    // in the first round a type taken from the wrong client would be 29.
    for (const auto& c : {Case{2, 33}, Case{20, 29}}) {
        const std::string type = std::to_string(c.type);
        // Agents and subclients that are not the media agent's of this type, instance 1 and default backup set:
        // client 4's, the media agent's agent of type 77, its subclients of instance 2 and of another backup set.
        sql("DELETE FROM App_UAGName; DELETE FROM APP_Application; DELETE FROM APP_BackupSetName;"
            "INSERT INTO App_UAGName (clientId, appTypeId) VALUES (4, " + type + "), (5, 77);"
            "INSERT INTO APP_BackupSetName (id, name) VALUES (1, 'defaultBackupSet'), (2, 'defaultBackupSet'),"
            " (3, 'other');"
            "INSERT INTO APP_Application (id, clientId, appTypeId, instance, backupSet, subclientName) VALUES"
            " (1, 4, " + type + ", 1, 1, 'default'), (2, 5, 77, 1, 2, 'default'), (3, 5, " + type + ", 2, 2, 'default'),"
            " (4, 5, " + type + ", 1, 3, 'default')");
        mediaAgentIs(c.osId, 15);
        int made = 0;
        ASSERT_TRUE(ensure(made)) << c.osId;
        EXPECT_EQ(made, c.type);
        EXPECT_EQ(count("App_UAGName WHERE clientId = 5 AND deconfigured = 1 AND appTypeId = " + type), 1);
        EXPECT_EQ(count("App_UAGName WHERE deconfigured = 1"), 1);
        EXPECT_EQ(count("APP_Application a JOIN APP_BackupSetName b ON b.id = a.backupSet WHERE a.clientId = 5"
                        " AND a.instance = 1 AND a.subclientName = 'default' AND b.name = 'defaultBackupSet'"
                        " AND a.subclientStatus = 0 AND a.appTypeId = " + type),
                  1);
        // Ids above 4 are those the call created. The new subclient needs a backup set of its own,
        // even though sets 1 and 2 carry the same name.
        EXPECT_EQ(count("APP_Application WHERE id > 4 AND backupSet IN (1, 2, 3)"), 0) << "another's backup set";
    }
}

TEST_F(FileSystemAgent, AnExistingAgentIsReusedUnchanged) {
    sql("INSERT INTO App_UAGName (clientId, appTypeId) VALUES (5, 33)");
    int type = 0;
    EXPECT_TRUE(ensure(type));
    EXPECT_EQ(type, 33);
    EXPECT_EQ(count("App_UAGName WHERE deconfigured = 0"), 1);
    EXPECT_EQ(count("APP_Application") + count("APP_BackupSetName"), 0);
}

TEST_F(FileSystemAgent, FailuresReturnFalseWithTheirLines) {
    struct Case {
        const char* name;
        int osId;
        const char* write;  // refused write, or null
        const char* table;
        std::vector<const char*> lines;
        // The type is stored once the system is matched, before the registration succeeds, so the
        // refused writes leave 33. A system without an agent leaves the caller's 7.
        int typeAfter;
    };
    // System 300 has a catalogue row but no agent type, while 12345 has no row at all, hence the
    // different first line. The UPDATE trigger lets the registration's INSERT pass and stops the
    // later deconfiguration.
    const Case cases[] = {
        {"no agent for the system",
         300,
         nullptr,
         nullptr,
         {"FS agent is not supported for this MA [5].", "FS agent [7] is not supported for this MA [5]."},
         7},
        {"unknown system",
         12345,
         nullptr,
         nullptr,
         {"FS Agent creation failed with DB Error for this MA [5].", "FS agent [7] is not supported for this MA [5]."},
         7},
        {"registration refused",
         2,
         "INSERT",
         "App_UAGName",
         {"Unable to create row for FS appType [33] in App_UAGName table for this MA [5].",
          "Unable to create FS agent [33] on MA [5]."},
         33},
        {"creation refused", 2, "INSERT", "APP_Application", {"Unable to create FS agent [33] on MA [5]."}, 33},
        {"deconfiguration refused",
         2,
         "UPDATE",
         "App_UAGName",
         {"Unable to deconfigure the created FS agent on MA [5]  due to ErrorCode: ["},
         33},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        mediaAgentIs(c.osId, 15);
        if (c.write)
            sql(std::string("CREATE TRIGGER refusal BEFORE ") + c.write + " ON " + c.table +
                " BEGIN SELECT RAISE(ABORT, 'refused by test'); END");
        log.clear();
        int type = 7;
        DBtran tran;
        ASSERT_EQ(tran.startTran(), 0);
        EXPECT_FALSE(hx.createFSAgentOnMA(kMediaAgent, type, &tran));
        EXPECT_TRUE(tran.isActive());
        // The rollback is the caller's job and clears the rows of a half-finished creation, so the
        // next case again starts without an agent.
        tran.rollbackTran();
        EXPECT_EQ(type, c.typeAfter);
        for (const char* line : c.lines) EXPECT_TRUE(log.contains(line)) << line;
        if (c.write) sql("DROP TRIGGER refusal");
    }
}

}  // namespace
