/*
 * Checks how the deployment's reserved data, given as hex text, is encrypted under a master key,
 * stored and read back. A store takes its provider from the password key's row, or the built-in
 * one when there is no such key, and replaces earlier data; a read with nothing stored gives 30.
 * The failure cases break one step at a time, then check the status and that the old data or the
 * caller's string is unchanged.
 */
#include <dlfcn.h>

#include "platform/db/DBFaults.h"
#include "service/deploymentkeys/ReservedData.h"
#include "tests/service/deploymentkeys/DeploymentKeysTestKit.h"

namespace zk::test {
namespace {

using ReservedData = DeploymentKeysTest;

// 48 digits, so 24 bytes. The upper case letters in the middle are there to show that the text
// comes back in lower case.
constexpr const char* kData = "00112233445566778899AABBCCDDEEFF0123456789abcdef";

ArchGetQDCReservedData_t storedReservedData() {
    ArchGetQDCReservedData_t row;
    EXPECT_EQ(amhx::deploymentkeys::readReservedData("", nullptr, row), 0);
    return row;
}

TEST_F(ReservedData, ComesBackAsTheSameBytesInLowerCaseHex) {
    std::string out;
    EXPECT_EQ(getQDCReservedData(out), 30u);  // none stored yet
    ASSERT_EQ(setQDCReservedData(kData), 0u);
    ASSERT_EQ(getQDCReservedData(out), 0u);
    EXPECT_EQ(out, "00112233445566778899aabbccddeeff0123456789abcdef");
    EXPECT_EQ(storedReservedData().o_KeyProviderId, 1);  // no password key yet: the built-in provider
    ASSERT_EQ(setQDCReservedData("ffffffffffffffffffffffffffffffff"), 0u);  // replaces it
    ASSERT_EQ(getQDCReservedData(out), 0u);
    EXPECT_EQ(out, "ffffffffffffffffffffffffffffffff");
}

TEST_F(ReservedData, GoesUnderTheProviderOfThePasswordKey) {
    addProvider(5, 1, 3, 128, "NULL", "builtin-2");
    // Only the provider id 5 of this row matters here; its key text is a filler.
    ASSERT_EQ(amhx::deploymentkeys::storePasswordKey(amhx::deploymentkeys::kStoreNewKey, "00", "mk", 5, 3, 0, nullptr),
              0);
    ASSERT_EQ(setQDCReservedData(kData), 0u);
    EXPECT_EQ(storedReservedData().o_KeyProviderId, 5);
    std::string out;
    EXPECT_EQ(getQDCReservedData(out), 0u);
}

TEST_F(ReservedData, RefusesTextThatIsNotHexOrTooLongToStoreAndKeepsWhatItHad) {
    ASSERT_EQ(setQDCReservedData(kData), 0u);
    // The letter z is no hex digit, so the text is refused before anything replaces the stored
    // data.
    EXPECT_EQ(setQDCReservedData("00zz"), 2u);
    EXPECT_TRUE(log.contains("Error: Exception : "));
    // 1600 bytes encrypt to more hex than the column reads back.
    EXPECT_EQ(setQDCReservedData(std::string(3200, 'a')), 2u);
    EXPECT_TRUE(log.contains("Error: Failed to save reserved data in DB. ErrorCode [3006]"));
    std::string out;
    ASSERT_EQ(getQDCReservedData(out), 0u);
    EXPECT_EQ(out, "00112233445566778899aabbccddeeff0123456789abcdef");
}

// A failing read of the password key's provider or a transaction that
// cannot start stores nothing, and says so.
TEST_F(ReservedData, AStoreThatCannotReadOrStartFailsStoringNothing) {
    using zk::db::faults::Point;
    const struct {
        Point point;
        int code;
        const char* object;
        unsigned status;
    } cases[] = {
        {Point::Call, 9, "archGetZkPwdV5EncryptionInfo", 2u},
        {Point::Start, 31, "", 31u},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        zk::db::faults::injectNext(c.point, c.code, c.object);
        EXPECT_EQ(setQDCReservedData(kData), c.status);
        // Drops a fault that was not used up, which would otherwise hit the read below and hide
        // whether anything was stored.
        zk::db::faults::clearAll();
        std::string out;
        EXPECT_EQ(getQDCReservedData(out), 30u);
    }
}

// No provider to wrap the data: nothing stored. A read that fails, or data
// whose master key is gone, gives the failure's status and no data.
TEST_F(ReservedData, DataThatCannotBeWrappedReadOrOpenedIsNotHandedOut) {
    ASSERT_EQ(catalog.exec("DELETE FROM ArchEncKeyProvider WHERE KeyProviderId = 1"), 0);
    EXPECT_EQ(setQDCReservedData(kData), 169u);
    EXPECT_TRUE(log.contains("Error: Failed to encrypt reserved data using master key. ErrorCode [169]"));
    // With the provider back, data is stored properly, so that the failures below come from
    // reading and opening it.
    addProvider(1, 1, 3, 256, "NULL", "builtin");
    ASSERT_EQ(setQDCReservedData(kData), 0u);

    std::string out = "untouched";
    zk::db::faults::injectNext(zk::db::faults::Point::Call, 9, "archGetQDCReservedData");
    EXPECT_EQ(getQDCReservedData(out), 2u);
    EXPECT_TRUE(log.contains("Error: Failed to retrieve QDC reserved data. ErrorCode [9]"));
    // Leaves the encrypted data in place and changes only the master key's id, so the row reads
    // well and the decryption fails with 176.
    ASSERT_EQ(catalog.exec("UPDATE ArchDeploymentEncProperties SET MasterKeyId = 'gone' WHERE Name = 'ReservedData'"),
              0);
    EXPECT_EQ(getQDCReservedData(out), 176u);
    EXPECT_TRUE(log.contains("Error: Failed to decrypt reserved data using master key. ErrorCode [176]"));
    // One check covers both failed reads, as the string is not set again between them.
    EXPECT_EQ(out, "untouched");
}

TEST(ReservedDataExport, FunctionsHavePlainNames) {
    // dlsym finds a symbol by its exact name, so a function exported under a mangled C++ name
    // would give null here.
    EXPECT_NE(dlsym(RTLD_DEFAULT, "setQDCReservedData"), nullptr);
    EXPECT_NE(dlsym(RTLD_DEFAULT, "getQDCReservedData"), nullptr);
}

}  // namespace
}  // namespace zk::test
