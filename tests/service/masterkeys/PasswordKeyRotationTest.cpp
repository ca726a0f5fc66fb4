// The deployment's password-encryption key and reserved data rotated to new
// master keys, end to end with the revocation pass, under the built-in
// provider (master key in the catalogue or in a key file) and the AWS KMS
// stand-in: both stay readable, and each replaced master key is revoked once,
// only when it is no longer current.
#include <gtest/gtest.h>

#include <filesystem>

#include "catalog/access/GlobalParam.h"
#include "frame/ArchiveManagerHX.h"
#include "keys/providers/AWSKeyProvider.h"
#include "keys/providers/MasterKeyIdForLog.h"
#include "platform/db/DBFaults.h"
#include "platform/db/DBtran.h"
#include "service/deploymentkeys/DeploymentKeyRows.h"
#include "service/deploymentkeys/ReservedData.h"
#include "tests/keys/AwsKmsStub.h"
#include "tests/service/masterkeys/MasterKeysTestKit.h"

namespace {

using zk::test::RevokeRow;

// SetUp stores this text as the reserved data and expectReadable compares against it, so a test
// that replaces it can no longer use that check.
constexpr const char* kData = "00112233445566778899aabbccddeeff";

// Where the two values' master keys are.
struct Stored {
    // Ids are compared as plain text. Under a built-in provider an id is the key itself or the
    // path of its key file; under AWS KMS it is the service's key id.
    std::string passwordMasterKey, reservedMasterKey;
    // inFile belongs to the password key alone; nothing here records a file for the reserved data.
    int passwordProvider = 0, reservedProvider = 0, inFile = 0;
    // Comparing all five fields lets one EXPECT_EQ against an earlier snapshot show that neither
    // value changed its master key, provider or place.
    bool operator==(const Stored&) const = default;
};

// Tests take a stored() snapshot, rotate, and compare it with a second one. The snapshot shows
// which master keys are named, while expectReadable shows that the values still open under them; a
// rotation could get either one right and the other wrong.
class PasswordKeyRotation : public zk::test::MasterKeysTest {
protected:
    // The base SetUp must run first, as it installs the test clock and provider 1. Both values are
    // then in place before a test starts, and keyText holds the password key as it read before any
    // rotation.
    void SetUp() override {
        MasterKeysTest::SetUp();
        addAwsProvider(3, "aws");
        ASSERT_EQ(hx.getZkPwdV5EncKey(keyText, nullptr), 0);
        ASSERT_EQ(setQDCReservedData(kData), 0u);
    }

    // The checks are EXPECT and not ASSERT because gtest's fatal assertions return without a value
    // and so compile only in void functions. After a failed read the snapshot is still returned,
    // with whatever the row structures hold.
    static Stored stored() {
        ArchGetZkPwdV5EncryptionInfo_t password;
        ArchGetQDCReservedData_t reserved;
        EXPECT_EQ(amhx::deploymentkeys::readPasswordKey("", nullptr, password), 0);
        EXPECT_EQ(amhx::deploymentkeys::readReservedData("", nullptr, reserved), 0);
        return {password.o_MasterKeyId, reserved.o_MasterKeyId, password.o_KeyProviderId, reserved.o_KeyProviderId,
                password.o_IsMasterKeyMovedToFile};
    }
    // Both values open to what they were before any rotation.
    void expectReadable() {
        std::string text, data;
        EXPECT_EQ(hx.getZkPwdV5EncKey(text, nullptr), 0);
        EXPECT_EQ(text, keyText);
        EXPECT_EQ(getQDCReservedData(data), 0u);
        EXPECT_EQ(data, kData);
    }
    // The id of the password key's master key is also kept as a global parameter, which has to
    // follow each rotation along with the row.
    static std::string currentParam() {
        std::string value;
        EXPECT_EQ(readGlobalParam("ZkPwdV5_MasterKeyId", value), 0);
        return value;
    }
    // The clock is moved by hand and keeps its place between calls, so hours add up: a call with
    // 23 and then one with 2 runs the second pass 25 hours after the start.
    void revocationPassAfter(int hours) {
        now += hours * 3600;
        AMEncryption().revokeMasterKeys();
    }
    // The log is searched for the form masterKeyIdForLog gives, since a built-in id can be the key
    // itself and is not expected there as it stands.
    bool revoking(const std::string& builtInId) {
        return log.contains("Revoking master key [" + masterKeyIdForLog(nullptr, builtInId, false) + "]");
    }

    // The host, access key and secret have to match the region and account that addAwsProvider
    // stores, or calls made for provider 3 would not fit this stub.
    zk::test::AwsKmsStub kms{{AWSKeyProvider::endpointHost("us-east-1")}, "AKID", "secret"};
    ArchiveManagerHX hx{nullptr};
    std::string keyText;
};

TEST_F(PasswordKeyRotation, BuiltInKeysMoveAndTheReplacedOnesAreRevokedOnce) {
    const Stored before = stored();
    // A value that is no provider's name shows that the call itself fills in the name of the
    // provider it used.
    std::string name = "untouched";
    // An empty provider name keeps the current provider, here the built-in one.
    ASSERT_EQ(hx.rotateZkPwdV5MasterKey("", name, nullptr, nullptr), 0);
    EXPECT_EQ(name, "builtin");
    const Stored after = stored();
    EXPECT_NE(after.passwordMasterKey, before.passwordMasterKey);
    EXPECT_NE(after.reservedMasterKey, before.reservedMasterKey);
    // Packs two provider ids into one number: 1 * 10 + 1 = 11 means both values are under provider
    // 1.
    EXPECT_EQ(after.passwordProvider * 10 + after.reservedProvider, 11);
    EXPECT_EQ(currentParam(), after.passwordMasterKey);
    expectReadable();
    const std::vector<RevokeRow> rows = revokeRows();
    ASSERT_EQ(rows.size(), 2u);
    // 201 is entity id 2 with entity type 1, the same for both values' rows.
    for (const RevokeRow& row : rows) EXPECT_EQ(row.entityId * 100 + row.entityType, 201);
    // The list is read in order: the password key's row comes first, the reserved data's second.
    EXPECT_EQ(rows[0].oldMasterKeyId, before.passwordMasterKey);
    EXPECT_EQ(rows[0].newMasterKeyId, after.passwordMasterKey);
    EXPECT_EQ(rows[1].oldMasterKeyId, before.reservedMasterKey);
    EXPECT_EQ(rows[1].newMasterKeyId, after.reservedMasterKey);

    revocationPassAfter(25);
    EXPECT_TRUE(revokeRows().empty());
    EXPECT_TRUE(revoking(before.passwordMasterKey));
    EXPECT_TRUE(revoking(before.reservedMasterKey));
    // The replacements are named in the same list rows as the old keys, so the pass has to tell by
    // what is current which of the two to revoke.
    EXPECT_FALSE(revoking(after.passwordMasterKey));
    EXPECT_FALSE(revoking(after.reservedMasterKey));
    expectReadable();
}

TEST_F(PasswordKeyRotation, OutsideProviderKeysAreRevokedOnceAndOnlyWhenNoLongerCurrent) {
    std::string name;
    ASSERT_EQ(hx.rotateZkPwdV5MasterKey("aws", name, nullptr, nullptr), 0);
    EXPECT_EQ(name, "aws");
    const Stored first = stored();
    // 3 * 10 + 3 = 33: both values moved to provider 3.
    EXPECT_EQ(first.passwordProvider * 10 + first.reservedProvider, 33);
    ASSERT_EQ(hx.rotateZkPwdV5MasterKey("", name, nullptr, nullptr), 0);
    EXPECT_EQ(name, "aws");
    const Stored second = stored();
    expectReadable();

    // A rotation whose store never commits keeps both values where they were;
    // its two new master keys were listed before, and are never current.
    zk::db::faults::injectNext(zk::db::faults::Point::Commit, 5);
    // The commit's own error, 5, comes back unchanged, unlike a failing procedure's 9, which is
    // returned as 2 in the refusal cases below.
    EXPECT_EQ(hx.rotateZkPwdV5MasterKey("", name, nullptr, nullptr), 5);
    EXPECT_EQ(stored(), second);
    expectReadable();
    const std::vector<RevokeRow> rows = revokeRows();
    // Three rotations with two rows each: 0 and 1 replace the built-in keys, 2 and 3 the first AWS
    // pair, and 4 and 5 come from the rotation that failed to commit.
    ASSERT_EQ(rows.size(), 6u);

    revocationPassAfter(23);  // not old enough
    EXPECT_TRUE(kms.deletedKeys().empty());
    revocationPassAfter(2);
    // Rows 2 and 3 give up their old keys. Rows 4 and 5 give up their new ones, because their old
    // keys are still current. The built-in keys of rows 0 and 1 were never at the service, so four
    // deletions remain out of six rows.
    EXPECT_EQ(kms.deletedKeys(), (std::vector<std::string>{first.passwordMasterKey, first.reservedMasterKey,
                                                           rows[4].newMasterKeyId, rows[5].newMasterKeyId}));
    EXPECT_TRUE(revokeRows().empty());
    revocationPassAfter(25);
    // The count stays at four after another pass: the emptied list gives no key a second deletion.
    EXPECT_EQ(kms.deletedKeys().size(), 4u);
    EXPECT_EQ(stored(), second);
    expectReadable();
}

// While a built-in provider keeps it, a master key in a file gets its
// successor file beside it; another provider's id is never taken for a path.
TEST_F(PasswordKeyRotation, KeyFileFollowsTheBuiltInProviderOnly) {
    // A second provider of the built-in type, so that the file can be seen to follow the type and
    // not provider 1 alone.
    addProvider(5, 1, 3, 256, "NULL", "builtin-2");
    ASSERT_EQ(hx.moveZkPwdV5MasterKey(true, folder, nullptr), 0);
    std::string name;
    // The order matters: the empty name keeps provider 1, then the second step moves the key from
    // 1 to 5, and both must leave it in a file.
    for (const auto& [provider, id] : {std::pair{"", 1}, std::pair{"builtin-2", 5}}) {
        // The test clock stands still by itself, so without this step both rotations would build
        // their file names from the same time.
        ++now;  // a new key file's name carries the time
        ASSERT_EQ(hx.rotateZkPwdV5MasterKey(provider, name, nullptr, nullptr), 0) << provider;
        const Stored inFile = stored();
        EXPECT_EQ(inFile.inFile, 1) << provider;
        EXPECT_EQ(inFile.passwordProvider, id);
        // rfind with position 0 matches only at the start, which makes this a prefix check; the
        // rest of the name varies with the time.
        EXPECT_EQ(inFile.passwordMasterKey.rfind(folder + "/MasterKey_21_guid-1_", 0), 0u) << inFile.passwordMasterKey;
        EXPECT_TRUE(std::filesystem::exists(inFile.passwordMasterKey)) << provider;
        expectReadable();
    }

    ASSERT_EQ(hx.rotateZkPwdV5MasterKey("aws", name, nullptr, nullptr), 0);
    EXPECT_EQ(stored().inFile, 0);
    EXPECT_EQ(stored().passwordProvider, 3);
    expectReadable();
    // Moving to a file is refused while an outside provider holds the master key.
    EXPECT_EQ(hx.moveZkPwdV5MasterKey(true, folder, nullptr), 2);

    // Coming back from AWS does not bring the file back: the new key is kept in the catalogue
    // until it is moved again.
    ASSERT_EQ(hx.rotateZkPwdV5MasterKey("builtin", name, nullptr, nullptr), 0);
    const Stored back = stored();
    EXPECT_EQ(back.inFile, 0);
    EXPECT_EQ(back.passwordProvider, 1);
    EXPECT_FALSE(std::filesystem::exists(back.passwordMasterKey));  // the key itself, not a path
    expectReadable();
}

TEST_F(PasswordKeyRotation, RefusalsAndFailuresLeaveBothValuesAsTheyWere) {
    const Stored before = stored();
    // An id that opens nothing makes the reserved data unreadable, so the rotation fails on the
    // second value and the password key must not move either.
    const std::string breakReserved =
        "UPDATE ArchDeploymentEncProperties SET MasterKeyId = 'x' WHERE Name = 'ReservedData'";
    const std::string mendReserved = "UPDATE ArchDeploymentEncProperties SET MasterKeyId = " +
                                     quoted(before.reservedMasterKey) + " WHERE Name = 'ReservedData'";
    const std::string refuseRevoke = "CREATE TRIGGER refuse BEFORE INSERT ON ArchMasterKeyToRevoke "
                                     "BEGIN SELECT RAISE(ABORT, 'refused'); END";
    const std::string allowRevoke = "DROP TRIGGER refuse";
    // Each case sets up at most one obstacle, by a catalogue change or a failing procedure, and
    // gives the status and log line expected from it.
    struct Case {
        const char* provider;
        const std::string* breakIt;  // a catalogue change made for the case
        const std::string* mendIt;   // and the one that mends it after
        const char* failingCall;     // a procedure that fails with 9
        int status;
        const char* line;
        bool reservedDataOnly = false;  // the reserved data's own rotation
    } cases[] = {
        {"nosuch", nullptr, nullptr, nullptr, 167, "Error: Invalid key provider [nosuch]."},
        {"", &breakReserved, &mendReserved, nullptr, 176,
         "Error: Failed to rotate QDC reserved data master key. ErrorCode [176]"},
        {"", nullptr, nullptr, "archSetQDCReservedData", 2, "Error: Failed to save reserved data in DB. ErrorCode [9]"},
        {"", nullptr, nullptr, "archSetZkPwdV5EncryptionInfo", 2,
         "Error: Failed to save ZKPassword encryption info in DB. ErrorCode [9]"},
        {"", nullptr, nullptr, "archSetQDCReservedData", 2, "Error: Failed to save reserved data in DB. ErrorCode [9]",
         true},
        {"", &refuseRevoke, &allowRevoke, nullptr, 2, "Error: Failed to add master key to revoke list. ErrorCode ["},
        {"nosuch", nullptr, nullptr, nullptr, 167, "Error: Invalid key provider [nosuch].", true},
        {"", nullptr, nullptr, "archGetQDCReservedData", 2,
         "Error: Failed to retrieve encryption information for reserved data. ErrorCode [9]", true},
    };
    for (const Case& c : cases) {
        // Two cases expect the same line, so without clearing, the later one could pass on the
        // earlier one's log.
        log.clear();
        if (c.breakIt) {
            ASSERT_EQ(catalog.exec(*c.breakIt), 0) << c.line;
        }
        if (c.failingCall) zk::db::faults::injectNext(zk::db::faults::Point::Call, 9, c.failingCall);
        std::string name;
        EXPECT_EQ(c.reservedDataOnly ? hx.rotateQDCReservedDataMasterKey(c.provider, name, nullptr, nullptr)
                                     : hx.rotateZkPwdV5MasterKey(c.provider, name, nullptr, nullptr),
                  c.status)
            << c.line;
        EXPECT_TRUE(log.contains(c.line)) << c.line;
        // Mending comes before the comparison: the broken id would itself differ from the
        // snapshot, and a trigger left in place would fail the cases that follow.
        if (c.mendIt) {
            ASSERT_EQ(catalog.exec(*c.mendIt), 0);
        }
        EXPECT_EQ(stored(), before) << c.line;
        expectReadable();
    }

    // The new provider refuses to wrap: nothing moves.
    std::string name;
    kms.answer("TrentService.Encrypt", {400, R"({"__type":"DisabledException"})"});
    // The service's refusal reaches the caller as 191, and the log line tells that wrapping the
    // password key was the step that failed.
    EXPECT_EQ(hx.rotateZkPwdV5MasterKey("aws", name, nullptr, nullptr), 191);
    EXPECT_TRUE(log.contains("Error: Failed to encrypt v5EncKey using new master key. ErrorCode [191]"));
    EXPECT_EQ(stored(), before);
    expectReadable();

    ASSERT_EQ(catalog.exec("DELETE FROM ArchDeploymentEncProperties"), 0);
    EXPECT_EQ(hx.rotateZkPwdV5MasterKey("", name, nullptr, nullptr), 2);
    EXPECT_TRUE(log.contains("Error: ZKPassword V5 encryption is not initialized"));

    // Reserved data stored without a provider is there but cannot be opened: a failed
    // decryption, not data that was never set.
    ASSERT_EQ(catalog.exec("INSERT INTO ArchDeploymentEncProperties (Name, EncData) VALUES ('ReservedData', '0011')"),
              0);
    EXPECT_EQ(hx.rotateQDCReservedDataMasterKey("", name, nullptr, nullptr), 192);
    EXPECT_TRUE(log.contains("Error: Failed to decrypt reserved data using old master key. ErrorCode [192]"));
    EXPECT_FALSE(log.contains("Error: Reserved data is not initialized"));
}

// Without reserved data the password key rotates alone.
TEST_F(PasswordKeyRotation, NoReservedDataStillCommitsThePasswordKey) {
    ASSERT_EQ(catalog.exec("DELETE FROM ArchDeploymentEncProperties WHERE Name = 'ReservedData'"), 0);
    const std::string before = stored().passwordMasterKey;
    std::string name;
    ASSERT_EQ(hx.rotateZkPwdV5MasterKey("", name, nullptr, nullptr), 0);
    EXPECT_NE(stored().passwordMasterKey, before);
    // One row instead of two: only the password key had a master key to replace.
    EXPECT_EQ(revokeRows().size(), 1u);
    // Rotating reserved data that was never set succeeds with nothing to do, unlike a missing
    // password key, which is an error.
    EXPECT_EQ(hx.rotateQDCReservedDataMasterKey("", name, nullptr, nullptr), 0);
    std::string text;
    EXPECT_EQ(hx.getZkPwdV5EncKey(text, nullptr), 0);
    EXPECT_EQ(text, keyText);
}

// A provider whose answer fills a column exactly: the new form is stored
// whole; one character more and the rotation is refused, nothing changed.
struct FilledColumn {
    const char* what;
    const char* target;  // the provider call whose answer carries the text
    // The column's width in characters. For 2048, an answer of 2049 must be refused and one of
    // 2048 stored whole.
    size_t width;
    // Needed for the reserved data's width: in a joint rotation the same 3072-character answer
    // would also go to the password key, whose column holds only 1024.
    bool reservedDataOnly;
    std::string (*answer)(const std::string& text);
    std::string (*stored)();
};

std::string createAnswer(const std::string& keyId) {
    return nlohmann::json{{"KeyMetadata", {{"KeyId", keyId}, {"Enabled", true}}}}.dump();
}
std::string encryptAnswer(const std::string& blob) {
    return nlohmann::json{{"CiphertextBlob", blob}, {"KeyId", "k"}}.dump();
}
ArchGetZkPwdV5EncryptionInfo_t passwordRow() {
    ArchGetZkPwdV5EncryptionInfo_t row;
    EXPECT_EQ(amhx::deploymentkeys::readPasswordKey("", nullptr, row), 0);
    return row;
}

class FilledColumns : public PasswordKeyRotation, public testing::WithParamInterface<FilledColumn> {};

// The longer answer goes first, while both values are still under the built-in provider, so the
// refusal can be checked against the starting snapshot. The exact fit is compared as stored text
// and not opened, since the answer is made up and wraps nothing.
TEST_P(FilledColumns, HoldTheNewFormWholeAndRefuseALongerOne) {
    const FilledColumn& c = GetParam();
    auto rotate = [&] {
        std::string name;
        return c.reservedDataOnly ? hx.rotateQDCReservedDataMasterKey("aws", name, nullptr, nullptr)
                                  : hx.rotateZkPwdV5MasterKey("aws", name, nullptr, nullptr);
    };
    const Stored before = stored();
    const std::string full(c.width, 'k');
    kms.answer(c.target, {200, c.answer(full + "k")});
    EXPECT_EQ(rotate(), 2);
    EXPECT_EQ(stored(), before);
    kms.answer(c.target, {200, c.answer(full)});
    ASSERT_EQ(rotate(), 0);
    EXPECT_EQ(c.stored(), full);
}

INSTANTIATE_TEST_SUITE_P(
    PasswordKeyRotation, FilledColumns,
    testing::Values(
        FilledColumn{"master key id", "TrentService.CreateKey", 2048, false, &createAnswer,
                     [] { return std::string(passwordRow().o_MasterKeyId); }},
        FilledColumn{"password key", "TrentService.Encrypt", 1024, false, &encryptAnswer,
                     [] { return std::string(passwordRow().o_v5EncKey); }},
        FilledColumn{"reserved data", "TrentService.Encrypt", 3072, true, &encryptAnswer, [] {
                         ArchGetQDCReservedData_t row;
                         EXPECT_EQ(amhx::deploymentkeys::readReservedData("", nullptr, row), 0);
                         return std::string(row.o_ReservedData);
                     }}),
    [](const testing::TestParamInfo<FilledColumn>& info) {
        std::string name = info.param.what;
        // gtest allows only letters, digits and underscores in a parameter's test name, so "master
        // key id" becomes "master_key_id".
        for (char& ch : name)
            if (ch == ' ') ch = '_';
        return name;
    });

}  // namespace
