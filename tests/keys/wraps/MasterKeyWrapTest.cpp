// Secrets wrapped under a fresh master key of a provider and unwrapped again:
// the stored forms read back, each failure gives its status, and a master key
// that cannot be reached is reported once, to the caller or as an event.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "keys/providers/KeyProvider.h"
#include "keys/wraps/AMEncryption.h"
#include "platform/crypto/Zkc.h"
#include "platform/db/DBFaults.h"
#include "platform/jobs/ZKJobClient.h"
#include "platform/seams/Seams.h"
#include "tests/keys/KeysTestKit.h"

namespace {

// Drives AMEncryption against a seeded catalog and judges each call by its status, the log, the
// raised events and the catalog rows it touched. The wrap helper collects the outputs of one
// encryption in a Wrapped, and unwrapArgs turns that into decrypt arguments, so a test can alter a
// single field in between. LastValidatedTime is the witness for validation: seeded as 5, it
// becomes kNow when an unwrap stamps its owner and stays as it was otherwise. The last test goes
// one level up, to the calls that wrap data keys under an owner's public key, with pairs stored by
// givePair.
constexpr int kUnreachable = 0x500000EC;
// The pinned present. It is far from the seeded 5, so a stamped row cannot be mistaken for an
// untouched one.
constexpr long long kNow = 1700000000;

// The text opens again only together with the masterKeyId and encType it was made with, so the
// three travel as one value.
struct Wrapped {
    int status;
    std::string text, masterKeyId;
    int encType;
};

class MasterKeyWrap : public zk::test::KeysTest {
protected:
    // The base set-up goes first, because the steps after it work on the inherited catalog and
    // provider helpers.
    void SetUp() override {
        KeysTest::SetUp();
        zk::seams::setWallClock([] { return kNow; });
        // The last two numbers are the cipher type and the master key length in bits: provider 1
        // gives encType 3 in the tests below, and provider 2 shows up in the log as encType [2]
        // keyLength [256].
        addProvider(1, KeyProvider::kBuiltIn, 3, 256);
        addProvider(2, KeyProvider::kBuiltIn, 2, 256);  // a cipher type we do not make
        // Copy 99 and company 8 are bystanders whose time must stay 5 when their neighbours are
        // stamped. Company 8 also gets no UMDSProviders row here, which makes it an owner without
        // a readable name later on.
        ASSERT_EQ(catalog.exec("INSERT INTO archGroup (id, name) VALUES (10, 'sp10');"
                               "INSERT INTO archGroupCopy (id, archGroupId, name) VALUES (100, 10, 'primary');"
                               "INSERT INTO ArchCopyEncProperties (CopyId, LastValidatedTime) VALUES (99, 5), (100, 5);"
                               "INSERT INTO ArchCompanyEncProperties (CompanyId, LastValidatedTime) VALUES"
                               " (8, 5), (9, 5);"
                               "INSERT INTO UMDSProviders (id, domainName) VALUES (9, 'acme');"
                               "INSERT INTO APP_Quadrel (id, aliasName) VALUES (1, 'OtherCS')"),
                  0);
    }

    // Hands the status back unchecked, so a test that needs a good wrap has to assert it. The
    // outputs start empty, which lets a test see that a failed call wrote nothing.
    Wrapped wrap(int entityType, int entityId, int providerId, const ZkcBucket& secret) {
        Wrapped out{0, "", "", 0};
        // The call takes the id before the type, the reverse of this helper. Both are ints, so a
        // swap would compile without a word.
        out.status = enc.encryptKeyUsingMasterKey(entityId, entityType, providerId, secret, out.text, out.encType,
                                                  out.masterKeyId, false, nullptr);
        return out;
    }
    // The provider is fixed at 1 whatever provider made the wrap; a test that wants another one
    // overwrites keyProviderId. A jobId of 0 stands for no job.
    DecryptKeyUsingMasterKeyArgs_t unwrapArgs(int entityType, int entityId, const Wrapped& wrapped, int jobId = 0) {
        DecryptKeyUsingMasterKeyArgs_t args;
        args.entityType = entityType;
        args.entityId = entityId;
        args.keyProviderId = 1;
        args.masterKeyId = wrapped.masterKeyId;
        args.encType = wrapped.encType;
        args.encryptedKey = wrapped.text;
        args.jobId = jobId;
        return args;
    }
    void givePair(const char* table, const char* idColumn, int id, long long age, ZkcBucket& priKey);
    // Event arguments carry raw bytes, so the int is copied out rather than cast. The size check
    // does not stop the test, hence the min: an argument of another length neither overruns the
    // string nor the int.
    static int number(const zk::log::EventArg& arg) {
        int value = 0;
        EXPECT_EQ(arg.bytes.size(), sizeof value);
        std::memcpy(&value, arg.bytes.data(), std::min(arg.bytes.size(), sizeof value));
        return value;
    }
    // Looks for a substring in the raw bytes of each argument, so neither the position of the
    // argument nor what surrounds the text matters.
    static bool hasText(const zk::log::Event& event, const std::string& text) {
        for (const auto& arg : event.args)
            if (arg.bytes.find(text) != std::string::npos) return true;
        return false;
    }

    AMEncryption enc;
    // Drawn anew for each test, as the fixture is built per test. The 32 bytes are a multiple of
    // 8, which the key wrapping requires.
    ZkcBucket secret = Zkc::getRand(32);
};

TEST_F(MasterKeyWrap, SecretsRoundTripAndStampTheOwnersValidation) {
    for (int type : {kEntityCopy, kEntityCompany, kEntityDeployment}) {
        const int id = type == kEntityCopy ? 100 : type == kEntityCompany ? 9 : 2;
        const Wrapped wrapped = wrap(type, id, 1, secret);
        ASSERT_EQ(wrapped.status, 0) << type;
        EXPECT_EQ(wrapped.encType, 3);
        EXPECT_FALSE(wrapped.masterKeyId.empty());
        EXPECT_EQ(wrapped.text, Zkc::bin2hex(Zkc::hex2bin(wrapped.text)));  // lower-case hex
        // Declared inside the loop so that a key opened for the previous owner cannot satisfy the
        // comparison.
        DecryptKeyUsingMasterKeyRet_t ret;
        ASSERT_EQ(enc.decryptKeyUsingMasterKey(unwrapArgs(type, id, wrapped), ret), 0) << type;
        EXPECT_TRUE(ret.key == secret);
    }
    EXPECT_EQ(catalog.scalar("SELECT LastValidatedTime FROM ArchCopyEncProperties WHERE CopyId = 100"), kNow);
    EXPECT_EQ(catalog.scalar("SELECT LastValidatedTime FROM ArchCompanyEncProperties WHERE CompanyId = 9"), kNow);
    // The neighbouring rows prove that the stamp is limited to the owner whose key was opened.
    EXPECT_EQ(catalog.scalar("SELECT LastValidatedTime FROM ArchCopyEncProperties WHERE CopyId = 99"), 5);
    EXPECT_EQ(catalog.scalar("SELECT LastValidatedTime FROM ArchCompanyEncProperties WHERE CompanyId = 8"), 5);

    // A private key kept under the master key text as pass-phrase (encType 0).
    Wrapped master = wrap(kEntityCopy, 100, 1, secret);
    // The instance comes back as a raw pointer, and the unique_ptr releases it at the end of the
    // test.
    std::unique_ptr<KeyProvider> provider(KeyProvider::getProviderInstance(1, 0, 1, nullptr, nullptr));
    GetMasterKeyArgs_t get;
    get.masterKeyId = master.masterKeyId;
    GetMasterKeyRet_t got;
    ASSERT_EQ(provider->getMasterKey(get, got), 0);
    // Type 0 sends the unwrap down the pass-phrase path instead of the cipher path. The stored
    // form is built by hand: the master key is fetched as hex, that hex is the pass-phrase, and
    // the result is written as hex text. The 32 random bytes do as the private key, since nothing
    // here parses them as RSA.
    master.encType = 0;
    master.text = Zkc::wrapKeyToHex(Zkc::encryptRSAPriKey(secret, got.masterKeyHex), false);
    DecryptKeyUsingMasterKeyRet_t ret;
    ASSERT_EQ(enc.decryptKeyUsingMasterKey(unwrapArgs(kEntityCopy, 100, master), ret), 0);
    EXPECT_TRUE(ret.key == secret);
    // The id of the master key must not reach the log, on either path.
    for (const auto& line : log.lines()) EXPECT_EQ(line.text.find(master.masterKeyId), std::string::npos);
    EXPECT_TRUE(log.events().empty());
}

TEST_F(MasterKeyWrap, WrapFailuresLeaveTheOutputsAlone) {
    // No provider 99 was added, so the wrap fails before any master key exists.
    Wrapped none = wrap(kEntityCopy, 100, 99, secret);
    EXPECT_EQ(none.status, 169);
    EXPECT_TRUE(none.text.empty() && none.masterKeyId.empty());
    EXPECT_EQ(wrap(kEntityCopy, 100, 2, secret).status, 169);
    EXPECT_TRUE(log.contains("encType [2] keyLength [256]."));  // bits of the master key
    EXPECT_EQ(wrap(kEntityCopy, 100, 1, Zkc::getRand(5)).status, 169);  // key wrapping takes multiples of 8 bytes
}

// A master key kept in a file of the built-in provider: a wrap that fails
// once the key was made revokes it, so no key file is left that nothing names.
TEST_F(MasterKeyWrap, AMasterKeyMadeForAFailedWrapIsNotLeftBehind) {
    // The folder is new and empty, so whatever keyFiles finds was put there by the wraps below.
    const std::string keyFolder = folder + "/master-keys";
    ASSERT_TRUE(std::filesystem::create_directory(keyFolder));
    // Reads the folder afresh at each call. Directory order is unspecified, which does no harm
    // while at most one file is expected.
    const auto keyFiles = [&] {
        std::vector<std::string> files;
        for (const auto& entry : std::filesystem::directory_iterator(keyFolder)) files.push_back(entry.path().string());
        return files;
    };
    // 64 bits are 8 bytes, the length that the log line checked at the end complains about.
    addProvider(3, KeyProvider::kBuiltIn, 3, 64);  // a master key too short for the cipher
    // The working wrap has to stay last: its key file remains, and a failing case after it would
    // no longer find the folder empty.
    const struct {
        const char* what;
        int providerId;
        size_t secretBytes;
        int status;
    } cases[] = {
        {"no cipher for the provider's type", 2, 32, 169},
        {"a master key the cipher does not take", 3, 32, 169},
        {"a secret that does not wrap", 1, 5, 169},
        {"a wrap that works", 1, 32, 0},
    };
    for (const auto& c : cases) {
        // masterKeyId goes in naming the folder and comes out of a successful wrap as the path of
        // the new key file, which is why it is set again for each case.
        std::string text, masterKeyId = keyFolder;
        int encType = -1;
        EXPECT_EQ(enc.encryptKeyUsingMasterKey(100, kEntityCopy, c.providerId, Zkc::getRand(c.secretBytes), text,
                                               encType, masterKeyId, true, nullptr),
                  c.status)
            << c.what;
        // Evaluated after the call, when masterKeyId holds the file's path. A failed case expects
        // no file at all.
        const std::vector<std::string> kept = c.status == 0 ? std::vector<std::string>{masterKeyId}
                                                            : std::vector<std::string>{};
        EXPECT_EQ(keyFiles(), kept) << c.what;
    }
    EXPECT_TRUE(log.contains("Error: Failed to encrypt key using master key for entityId [100] entityType [" +
                             std::to_string(kEntityCopy) + "] encType [3]. Error[an AES key has 16, 24 or 32 bytes, "
                             "not 8]."));
}

TEST_F(MasterKeyWrap, UnreachableMasterKeyIsReportedToTheCallerOrAsAnEvent) {
    const Wrapped wrapped = wrap(kEntityCopy, 100, 1, secret);
    Wrapped altered = wrapped;
    // Swaps the first digit for another valid hex digit, so the text still decodes and the failure
    // comes from opening it under the master key.
    altered.text[0] = altered.text[0] == '0' ? '1' : '0';

    // With reportToCaller set, the report goes into ret.messages and no event is raised, even
    // though a job is named.
    DecryptKeyUsingMasterKeyArgs_t toCaller = unwrapArgs(kEntityCopy, 100, altered, 7);
    toCaller.reportToCaller = true;
    DecryptKeyUsingMasterKeyRet_t ret;
    EXPECT_EQ(enc.decryptKeyUsingMasterKey(toCaller, ret), 192);
    EXPECT_TRUE(ret.key.empty());
    EXPECT_EQ(ret.messages.GetMessageID(), kUnreachable);
    ASSERT_EQ(ret.messages.arguments().size(), 5u);
    EXPECT_NE(ret.messages.arguments()[2].bytes.find("sp10 / primary"), std::string::npos);
    EXPECT_TRUE(log.events().empty());
    EXPECT_EQ(catalog.scalar("SELECT LastValidatedTime FROM ArchCopyEncProperties WHERE CopyId = 100"), 5);

    // Type 40 is no known kind of owner, yet it is still reported, under a general name. The other
    // three must be resolved to the names in the catalog.
    const struct {
        int entityType, entityId;
        const char* owner;
        int kind;  // the event's word for the kind of owner
    } owners[] = {{kEntityCopy, 100, "sp10 / primary", 0x23000DF3}, {kEntityCompany, 9, "acme", 0x23000DF2},
                  {kEntityDeployment, 2, "LocalCS", 0x230001D4}, {40, 3, "Unknown Entity", 0x23000DF4}};
    for (const auto& owner : owners) {
        log.clear();
        // Cleared for each owner along with the log, so that both checks speak of this one call.
        ZKJobClient::reset();
        DecryptKeyUsingMasterKeyRet_t raised;
        EXPECT_EQ(enc.decryptKeyUsingMasterKey(unwrapArgs(owner.entityType, owner.entityId, altered), raised), 192);
        EXPECT_TRUE(ZKJobClient::told().empty()) << owner.owner;  // no job (0): no job is told
        // Stops the test when the event is missing, since the next lines index into the list.
        ASSERT_EQ(log.events().size(), 1u) << owner.owner;
        EXPECT_EQ(log.events()[0].messageId, kUnreachable);
        ASSERT_EQ(log.events()[0].args.size(), 5u) << owner.owner;
        EXPECT_EQ(number(log.events()[0].args[1]), owner.kind) << owner.owner;
        EXPECT_TRUE(hasText(log.events()[0], owner.owner)) << owner.owner;
        EXPECT_TRUE(hasText(log.events()[0], "provider1"));
    }

    zk::settings::set("Platform", "HOST_NAME", "central.example");  // a job also gets the report as its pending cause
    // The pending cause is written to the job's row, so job 7 needs one before the unwrap.
    ASSERT_EQ(catalog.exec("INSERT INTO JMJobInfo (jobId, quadrelId) VALUES (7, 2)"), 0);
    DecryptKeyUsingMasterKeyRet_t onJob;
    EXPECT_EQ(enc.decryptKeyUsingMasterKey(unwrapArgs(kEntityCopy, 100, altered, 7), onJob), 192);
    EXPECT_EQ(catalog.scalar("SELECT pendingCause FROM JMJobInfo WHERE jobId = 7"), kUnreachable);
    zk::settings::erase("Platform", "HOST_NAME");

    log.clear();  // an owner whose name cannot be read: the status alone
    // Copy 101 exists but its policy 77 does not, while copy 555 has no row at all. The two cases
    // therefore fail at different lookups and leave different log lines.
    ASSERT_EQ(catalog.exec("INSERT INTO archGroupCopy (id, archGroupId, name) VALUES (101, 77, 'orphan')"), 0);
    DecryptKeyUsingMasterKeyRet_t unnamed;
    const struct {
        int entityType, entityId;
    } unnamedOwners[] = {{kEntityCompany, 8}, {kEntityDeployment, 99}, {kEntityCopy, 555}, {kEntityCopy, 101}};
    for (const auto& owner : unnamedOwners) {
        EXPECT_EQ(enc.decryptKeyUsingMasterKey(unwrapArgs(owner.entityType, owner.entityId, altered), unnamed), 192);
        EXPECT_TRUE(log.events().empty()) << owner.entityType;
    }
    EXPECT_TRUE(log.contains("Error: Failed to get copy [555] name from Hubrix database"));
    EXPECT_TRUE(log.contains("Error: Failed to get storage policy name for copy [101] from Hubrix database"));
    // An unknown provider also ends in the bare status 192: the wrapped text is intact here, and
    // no event follows.
    DecryptKeyUsingMasterKeyArgs_t noProvider = unwrapArgs(kEntityCopy, 100, wrapped);
    noProvider.keyProviderId = 99;
    EXPECT_EQ(enc.decryptKeyUsingMasterKey(noProvider, unnamed), 192);
    EXPECT_TRUE(log.events().empty());
    DecryptKeyUsingMasterKeyArgs_t emptyId = unwrapArgs(kEntityCopy, 100, wrapped);
    emptyId.masterKeyId.clear();  // the provider's own code passes through
    EXPECT_EQ(enc.decryptKeyUsingMasterKey(emptyId, unnamed), 2);
    // Counts from the clear before the unnamed owners. None of the calls since then raised an
    // event, so this one belongs to the empty id.
    EXPECT_EQ(log.events().size(), 1u);
}

// Bytes that do not open under their master key: no cipher of their type, or
// no private key where the type says one is kept under the master key text.
TEST_F(MasterKeyWrap, AKeyThatDoesNotOpenUnderItsMasterKeyIsAnUnwrapFailure) {
    const Wrapped wrapped = wrap(kEntityCopy, 100, 1, secret);
    ASSERT_EQ(wrapped.status, 0);
    // Both variants keep the good text and master key id and change the type alone, so the type
    // decides how the unwrap fails.
    Wrapped noCipher = wrapped;
    noCipher.encType = 4242;
    Wrapped noPrivateKey = wrapped;
    noPrivateKey.encType = 0;
    const struct {
        // A reference, so the altered copies above have to outlive the table.
        const Wrapped& wrapped;
        const char* line;
    } cases[] = {
        {noCipher, "Error: Failed to create cipher object for entityId [100] entityType [18] encType [4242]"},
        {noPrivateKey, "Error: Failed to decrypt key using master key for entityId [100] entityType [18]. Error["},
    };
    for (const auto& c : cases) {
        log.clear();
        DecryptKeyUsingMasterKeyRet_t ret;
        EXPECT_EQ(enc.decryptKeyUsingMasterKey(unwrapArgs(kEntityCopy, 100, c.wrapped), ret), 192) << c.line;
        EXPECT_TRUE(ret.key.empty()) << c.line;
        EXPECT_TRUE(log.contains(c.line)) << c.line;
        ASSERT_EQ(log.events().size(), 1u) << c.line;
        EXPECT_EQ(log.events()[0].messageId, kUnreachable);
    }
    // The master key itself was reachable in both cases, but an unwrap that fails still stamps
    // nothing.
    EXPECT_EQ(catalog.scalar("SELECT LastValidatedTime FROM ArchCopyEncProperties WHERE CopyId = 100"), 5);
}

// A validation that cannot be stamped does not keep the opened key back.
TEST_F(MasterKeyWrap, AValidationThatCannotBeStampedStillOpensTheKey) {
    const Wrapped wrapped = wrap(kEntityCompany, 9, 1, secret);
    ASSERT_EQ(wrapped.status, 0);
    // The trigger aborts updates and leaves reads alone, so the unwrap gets as far as the stamp
    // before anything goes wrong.
    ASSERT_EQ(catalog.exec("CREATE TRIGGER refuse BEFORE UPDATE ON ArchCompanyEncProperties "
                           "BEGIN SELECT RAISE(ABORT, 'refused'); END"),
              0);
    DecryptKeyUsingMasterKeyRet_t ret;
    EXPECT_EQ(enc.decryptKeyUsingMasterKey(unwrapArgs(kEntityCompany, 9, wrapped), ret), 0);
    EXPECT_TRUE(ret.key == secret);
    EXPECT_TRUE(log.contains("Warning: Failed to set last master key validation time for company [9]"));
    EXPECT_EQ(catalog.scalar("SELECT LastValidatedTime FROM ArchCompanyEncProperties WHERE CompanyId = 9"), 5);
}

// A key pair for the owner, its private key under a master key of provider 1,
// last validated `age` seconds ago.
void MasterKeyWrap::givePair(const char* table, const char* idColumn, int id, long long age, ZkcBucket& priKey) {
    // The plain private key goes back through priKey for the test to open its data keys with. The
    // helper returns void because the ASSERT macros leave a function with a bare return.
    ZkcBucket pubKey;
    Zkc::generateRSAPair(2048, pubKey, priKey);
    // Any table other than the copies' one counts as the companies'.
    const Wrapped wrapped = wrap(std::string(table) == "ArchCopyEncProperties" ? kEntityCopy : kEntityCompany, id, 1, priKey);
    ASSERT_EQ(wrapped.status, 0);
    // Provider 1 and EncType 3 must match what the wrap above used, or the stored private key
    // would not open at the next validation.
    ASSERT_EQ(catalog.exec(std::string("UPDATE ") + table + " SET PubKey = " + quoted(Zkc::wrapKeyToHex(pubKey, false)) +
                           ", PriKey = " + quoted(wrapped.text) + ", MasterKeyId = " + quoted(wrapped.masterKeyId) +
                           ", KeyProviderId = 1, EncType = 3, LastValidatedTime = " + std::to_string(kNow - age) +
                           " WHERE " + idColumn + " = " + std::to_string(id)),
              0);
}

TEST_F(MasterKeyWrap, DataKeysWrapUnderTheCopyOrCompanyPublicKeyAfterAValidation) {
    ZkcBucket copyPri, companyPri;
    // The two ages sit on either side of the default interval of one day, 86400 seconds: the copy
    // at 86399 is not yet due, the company at 86400 is.
    givePair("ArchCopyEncProperties", "CopyId", 100, 86399, copyPri);
    givePair("ArchCompanyEncProperties", "CompanyId", 9, 86400, companyPri);
    const ZkcBucket dataKey = Zkc::getRand(32);

    // The call replaces the key in place with its wrapped form, so each step starts from a fresh
    // copy of dataKey.
    ZkcBucket key = dataKey;
    int encRSA = -1;
    ASSERT_EQ(enc.getCopyRSAEncryptedKey(100, key, encRSA, 7), 0);
    EXPECT_EQ(encRSA, kEncRSACopy);
    EXPECT_TRUE(Zkc::decryptDataKey(key, copyPri) == dataKey);
    // Still the old time: the wrap used the public key without validating the master key first.
    EXPECT_EQ(catalog.scalar("SELECT LastValidatedTime FROM ArchCopyEncProperties WHERE CopyId = 100"), kNow - 86399);

    key = dataKey;
    encRSA = 0;
    ASSERT_EQ(enc.getCompanyRSAEncryptedKey(9, key, encRSA, 7), 0);
    EXPECT_EQ(encRSA, kEncRSACompany);
    EXPECT_TRUE(Zkc::decryptDataKey(key, companyPri) == dataKey);
    EXPECT_EQ(catalog.scalar("SELECT LastValidatedTime FROM ArchCompanyEncProperties WHERE CompanyId = 9"), kNow);

    // A shorter interval of the platform settings validates sooner.
    zk::settings::set("RuderAdurare", "ValidateCopyMasterKeysIntervalInMinutes", "60");
    // 60 minutes are 3600 seconds, so an age of exactly 3600 is due, although it is far below the
    // default day.
    ASSERT_EQ(catalog.exec("UPDATE ArchCopyEncProperties SET LastValidatedTime = " + std::to_string(kNow - 3600)), 0);
    key = dataKey;
    ASSERT_EQ(enc.getCopyRSAEncryptedKey(100, key, encRSA, 7), 0);
    EXPECT_EQ(catalog.scalar("SELECT LastValidatedTime FROM ArchCopyEncProperties WHERE CopyId = 100"), kNow);
    zk::settings::erase("RuderAdurare", "ValidateCopyMasterKeysIntervalInMinutes");

    // A master key that cannot be reached hands out no key under its pair.
    ASSERT_EQ(catalog.exec("UPDATE ArchCopyEncProperties SET LastValidatedTime = 0, MasterKeyId = 'gone'"), 0);
    key = dataKey;
    // The time of 0 makes a validation due, and that is what runs into the missing master key.
    EXPECT_EQ(enc.getCopyRSAEncryptedKey(100, key, encRSA, 7), -1);
    EXPECT_TRUE(log.contains("Error: Failed to decrypt RSA priKey for copy [100]"));

    // An owner without a pair under a master key: nothing to wrap with.
    ASSERT_EQ(catalog.exec("UPDATE ArchCompanyEncProperties SET KeyProviderId = 0"), 0);
    key = dataKey;
    encRSA = 0;
    // Success does not mean wrapped: the key comes back as it was, and encRSA 0 is what tells the
    // caller so.
    EXPECT_EQ(enc.getCompanyRSAEncryptedKey(9, key, encRSA, 7), 0);
    EXPECT_EQ(encRSA, 0);
    EXPECT_TRUE(key == dataKey);

    // An owner whose pair cannot be read: no key is wrapped.
    zk::db::faults::injectNext(zk::db::faults::Point::Call, 9, "archCompanyEncryptionInfo");
    // The injected code 9 comes back in the log line below. The key and encRSA are still those of
    // the previous step, so they show that the failed read changed neither.
    EXPECT_EQ(enc.getCompanyRSAEncryptedKey(9, key, encRSA, 7), -1);
    EXPECT_EQ(encRSA, 0);
    EXPECT_TRUE(key == dataKey);
    EXPECT_TRUE(log.contains("Error: Failed to get encrypiton info for company [9], ErrorCode[9]."));
}

}  // namespace
