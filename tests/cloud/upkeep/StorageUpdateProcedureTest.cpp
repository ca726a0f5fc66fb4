// The catalogue write of the usage report and the secret rotation.
#include <gtest/gtest.h>

#include <string>

#include "Db/Proc/MMUpdateTarnelStorage.h"
#include "platform/seams/Seams.h"
#include "tests/cloud/upkeep/UpkeepTestKit.h"

namespace {

using namespace zk::test::upkeep;

// Runs the catalogue procedure directly, without client or service, and reads the rows back. run()
// passes a device document, a credential document, a kind and a usage number, and returns the
// result of the first getNextRow: 100 when the call is accepted, DB_BAD_CALL when it is refused.
// Kind 1 writes used space and kind 0 writes passwords. SetUp gives the rows known values and then
// fixes the clock, so that a test can tell rows that were written from rows left alone.
class StorageUpdateProcedureTest : public ::testing::Test {
protected:
    void SetUp() override {
        addProvisioned(catalog, {7, 70, "c7", "acct7", "app7"});
        addProvisioned(catalog, {8, 80, "c8", "acct8", "app8"});
        // Used space starts at 5, so that a device set to 0 differs from one left untouched.
        // Credential 90 belongs to no storage row and must never be changed by the procedure.
        ASSERT_EQ(catalog.exec("UPDATE MMTarnelStorage SET usedSpace = 5;"
                               "INSERT INTO APP_CredentialRecord (id, name, password) VALUES (90, 'other', 'kept')"),
                  0);
        // Set after the rows are in, so that kNow in a row marks a write made by the test itself.
        zk::seams::setWallClock([] { return kNow; });
    }
    void TearDown() override { zk::seams::resetAll(); }

    int run(const std::string& devices, const std::string& credentials, int kind, int usage) {
        MMUpdateTarnelStorage update(nullptr);
        update.setValues(devices.c_str(), credentials.c_str(), kind, usage);
        int state = 0;
        return getNextRow(update, &state, -1, 0);
    }

    // When each row was last written: a written row takes the clock's time.
    long long modified(const char* table, const char* key, int id) {
        return catalog.scalar(std::string("SELECT modified FROM ") + table + " WHERE " + key + " = " +
                              std::to_string(id));
    }

    static constexpr long long kNow = 1'780'123'456;
    zk::test::TestCatalog catalog;
};

TEST_F(StorageUpdateProcedureTest, UsageSetsTheListedDevicesInFull) {
    // The size is 2 to the power of 40, too large for a 32-bit integer, so it must stay 64 bits
    // wide all the way. Device 99 has no row, and listing it is not an error.
    EXPECT_EQ(run(R"(<Devices><device deviceId="7" usedSpace="1099511627776" /><device deviceId="99" usedSpace="3" />)"
                  "</Devices>",
                  "", 1, 0),
              100);
    EXPECT_EQ(usedSpace(catalog, 7), 1099511627776LL);
    EXPECT_EQ(usedSpace(catalog, 8), 5);
    EXPECT_EQ(modified("MMTarnelStorage", "deviceId", 7), kNow);
    EXPECT_NE(modified("MMTarnelStorage", "deviceId", 8), kNow);
    // A well-formed list with no devices is accepted and leaves the sizes as they were.
    EXPECT_EQ(run("<Devices></Devices>", "", 1, 0), 100);
    EXPECT_EQ(usedSpace(catalog, 7), 1099511627776LL);
}

TEST_F(StorageUpdateProcedureTest, NonZeroUsageArgumentEmptiesThatDevice) {
    // The usage argument is a device id here, not an amount: 8 takes device 8 from 5 to 0 with no
    // document at all.
    EXPECT_EQ(run("", "", 1, 8), 100);
    EXPECT_EQ(usedSpace(catalog, 8), 0);
    EXPECT_EQ(usedSpace(catalog, 7), 5);
}

TEST_F(StorageUpdateProcedureTest, CredentialsSetOnlyProvisionedContainersPasswords) {
    // The password is stored with its XML entities decoded: a&amp;&quot;b becomes a&"b. The entry
    // for 90 is passed over without failing the call, because no storage row uses that credential.
    const std::string xml = R"(<Credentials><credential credentialId="70" password="ZKP1:a&amp;&quot;b" />)"
                            R"(<credential credentialId="90" password="stolen" /></Credentials>)";
    EXPECT_EQ(run("", xml, 0, 0), 100);
    EXPECT_EQ(password(catalog, 70), "ZKP1:a&\"b");
    EXPECT_EQ(password(catalog, 80), "old");
    EXPECT_EQ(password(catalog, 90), "kept");
    EXPECT_EQ(modified("APP_CredentialRecord", "id", 70), kNow);
    EXPECT_NE(modified("APP_CredentialRecord", "id", 80), kNow);
    EXPECT_NE(modified("APP_CredentialRecord", "id", 90), kNow);
}

TEST_F(StorageUpdateProcedureTest, DocumentsNotOfTheirFormWriteNothing) {
    // In the first and third cases a good entry comes before a bad one, so device 7 and credential
    // 70 would change if entries were written before the whole document had been checked. The
    // others are a document cut short, no document at all, and a kind of 2.
    const struct {
        const char* devices;
        const char* credentials;
        int kind;
    } cases[] = {
        {R"(<Devices><device deviceId="7" usedSpace="9" /><device deviceId="8" usedSpace="x" /></Devices>)", "", 1},
        {"<Devices><device deviceId=\"7\"", "", 1},
        {"",
         R"(<Credentials><credential credentialId="70" password="new" /><credential credentialId="80" />)"
         "</Credentials>",
         0},
        {"", "", 0},
        {"", "<Credentials></Credentials>", 2},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(run(c.devices, c.credentials, c.kind, 0), zk::db::DB_BAD_CALL) << c.devices << c.credentials;
        EXPECT_EQ(usedSpace(catalog, 7), 5);
        EXPECT_EQ(password(catalog, 70), "old");
    }
}

TEST_F(StorageUpdateProcedureTest, ValuesAreBoundNotPasted) {
    // Pasted into a statement, the quote would end the text and the DELETE would run. Bound as a
    // value, it is stored byte for byte and both storage rows remain.
    const std::string xml =
        R"(<Credentials><credential credentialId="70" password="x'; DELETE FROM MMTarnelStorage; --" />)"
        "</Credentials>";
    EXPECT_EQ(run("", xml, 0, 0), 100);
    EXPECT_EQ(password(catalog, 70), "x'; DELETE FROM MMTarnelStorage; --");
    EXPECT_EQ(catalog.scalar("SELECT count(*) FROM MMTarnelStorage"), 2);
}

}  // namespace
