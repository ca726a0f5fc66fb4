// The key object: key types, settings, key text forms and client look-ups.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "keys/wraps/AMEncryption.h"
#include "platform/crypto/ZKPassword.h"
#include "platform/crypto/Zkc.h"
#include "tests/keys/KeysTestKit.h"

namespace {

using KeyObject = zk::test::KeysTest;

// Checks the numeric key type against its pair of cipher type and key length in both directions,
// then the look-up by name. A result of 0 means found and 1 not found. The two directions are not
// mirror images: code 1 gives type 1 with 128 bits, while type 1 with 64 bits gives code 1.
TEST(KeyTypes, CodesNamesAndCipherPairs) {
    struct Case {
        int code, encType, keyLen, result;
    } codes[] = {{0, 0, 0, 1},    {1, 1, 128, 0},   {3, 2, 256, 0},   {4, 3, 128, 0},  {6, 4, 128, 0},
                 {7, 4, 256, 0},  {8, 5, 128, 0},   {10, 6, 192, 0},  {11, 8, 256, 0}, {12, 0, 0, 1}};
    for (const Case& c : codes) {
        // Starting from -1 shows that a failed look-up by code writes to its outputs: codes 0 and
        // 12 leave 0 in both.
        int encType = -1, keyLen = -1;
        EXPECT_EQ(AMEncryption::EncKeyTypeToEncTypeAndKeyLen(c.code, encType, keyLen), c.result) << c.code;
        EXPECT_EQ(encType, c.encType) << c.code;
        EXPECT_EQ(keyLen, c.keyLen) << c.code;
    }

    // A cipher type is accepted with certain lengths only: type 6 has a code for 192 bits but not
    // for 256, and type 8 is refused with 128. On refusal the code is set to 0.
    struct Pair {
        int encType, keyLen, code, result;
    } pairs[] = {{1, 64, 1, 0},  {2, 128, 2, 0}, {5, 256, 9, 0},  {3, 192, 0, 1},
                 {6, 192, 10, 0}, {6, 256, 0, 1}, {8, 128, 0, 1}, {7, 256, 0, 1}};
    for (const Pair& p : pairs) {
        int code = -1;
        EXPECT_EQ(AMEncryption::EncTypeAndKeyLenToEncKeyType(p.encType, p.keyLen, code), p.result) << p.encType;
        EXPECT_EQ(code, p.code) << p.encType << "/" << p.keyLen;
    }

    int encType = -1, keyLen = -1;
    EXPECT_EQ(AMEncryption::EncKeyTypeStrToEncTypeAndKeyLen("AES_256", encType, keyLen), 0);
    EXPECT_EQ(encType, 3);
    EXPECT_EQ(keyLen, 256);
    // Reset so that the checks below can tell untouched from zeroed. Unlike the look-up by code,
    // the one by name leaves its outputs alone when it fails.
    encType = keyLen = -1;
    EXPECT_EQ(AMEncryption::EncKeyTypeStrToEncTypeAndKeyLen("aes_256", encType, keyLen), 1);  // case counts
    EXPECT_EQ(AMEncryption::EncKeyTypeStrToEncTypeAndKeyLen("", encType, keyLen), 1);          // code 1 has no name
    EXPECT_EQ(encType, -1);
    EXPECT_EQ(keyLen, -1);
}

TEST_F(KeyObject, SettingsAreReadOncePerObjectAndIntervalsOncePerProcess) {
    ASSERT_EQ(catalog.exec("INSERT INTO MMConfigs (name, value) VALUES "
                           "('MMCONFIG_ENABLE_ENCRYPTION_SHARING_BASED_ON_CLIENT', 1)"),
              0);
    AMEncryption first;
    EXPECT_TRUE(first.isClientBasedEncryptionEnabled());
    // This call matters beyond its result: the object keeps the answer "no row", so the row
    // inserted below does not change it.
    EXPECT_FALSE(first.skipValidatingMasterKey());  // no row
    // The update turns the first setting off and the insert adds the second with value 2. The old
    // object must go on giving its first answers and a new one must see both changes; the 2 shows
    // that a value other than 1 also counts as on.
    ASSERT_EQ(catalog.exec("UPDATE MMConfigs SET value = 0; INSERT INTO MMConfigs (name, value) VALUES "
                           "('MMCONFIG_SKIP_VALIDATING_SAFENET_KEY', 2)"),
              0);
    EXPECT_TRUE(first.isClientBasedEncryptionEnabled());
    EXPECT_FALSE(first.skipValidatingMasterKey());
    AMEncryption second;
    EXPECT_FALSE(second.isClientBasedEncryptionEnabled());
    EXPECT_TRUE(second.skipValidatingMasterKey());

    zk::settings::set("RuderAdurare", "MasterKeyCacheRefreshIntervalInMins", "90");
    // A negative interval is not taken over, and the getter answers 30 instead.
    zk::settings::set("RuderAdurare", "MasterKeyLookupRetryIntervalInMins", "-5");
    EXPECT_EQ(AMEncryption::getCopyPriKeyRefreshIntervalMins(), 90);
    EXPECT_EQ(AMEncryption::getCopyPriKeyRetryIntervalMins(), 30);
    zk::settings::set("RuderAdurare", "MasterKeyCacheRefreshIntervalInMins", "15");
    // Still 90, because the first call fixed the value for the process. A test that called these
    // getters earlier in the same process would fix them before this one could set its values.
    EXPECT_EQ(AMEncryption::getCopyPriKeyRefreshIntervalMins(), 90);
    zk::settings::erase("RuderAdurare", "MasterKeyCacheRefreshIntervalInMins");
    zk::settings::erase("RuderAdurare", "MasterKeyLookupRetryIntervalInMins");

    zk::settings::set("Platform", "HOST_NAME", "cs.example.com");
    EXPECT_EQ(first.getHXName(), "cs.example.com");
    zk::settings::erase("Platform", "HOST_NAME");
}

TEST_F(KeyObject, KeyTextFormsRoundTripAndRefusals) {
    // 32 random bytes, wrapped in the form in which a key is stored. The transfer form is made
    // from that text under a network password.
    const ZkcBucket key = Zkc::getRand(32);
    const std::string stored = Zkc::wrapKeyToHex(key, false);
    char transfer[1025];
    ASSERT_EQ(AMEncryption::DbKeyToEncryptedKey("net-secret", stored.c_str(), transfer, sizeof(transfer)), 0);
    EXPECT_NE(std::string(transfer), stored);
    char back[1025];
    ASSERT_EQ(AMEncryption::EncryptedKeyToDbKey("net-secret", transfer, back, sizeof(back)), 0);
    // The keys are compared after unwrapping, so the test asks for the same key and not for the
    // same text.
    EXPECT_EQ(Zkc::unWrapKey(back), key);

    // Every refusal leaves the caller's buffer as it was.
    const size_t fits = std::strlen(transfer) + 1;
    struct Case {
        const char* what;
        const char* password;
        const char* text;
        size_t size;
        // Picks the direction: true converts from the transfer form back to the stored one, false
        // goes the other way.
        bool toStored;
    } cases[] = {
        {"wrong password", "other", transfer, sizeof(back), true},
        {"empty password", "", transfer, sizeof(back), true},
        {"not a wrapped key", "net-secret", "zz-not-hex", sizeof(back), true},
        {"no text", "net-secret", nullptr, sizeof(back), false},
        {"one byte short", "net-secret", stored.c_str(), fits - 1, false},
    };
    for (const Case& c : cases) {
        char out[1025];
        // Filled with a known letter, so that a partial write before the failure would show in the
        // first eight bytes.
        std::memset(out, 'x', sizeof(out));
        const int rc = c.toStored ? AMEncryption::EncryptedKeyToDbKey(c.password, c.text, out, c.size)
                                  : AMEncryption::DbKeyToEncryptedKey(c.password, c.text, out, c.size);
        EXPECT_EQ(rc, -1) << c.what;
        EXPECT_EQ(std::string(out, 8), "xxxxxxxx") << c.what;
    }
    char exact[1025];
    EXPECT_EQ(AMEncryption::DbKeyToEncryptedKey("net-secret", stored.c_str(), exact, fits), 0);
}

TEST_F(KeyObject, NetworkPasswordByIdAndName) {
    std::string stored;
    ASSERT_EQ(ZKPassword::encrypt("s3cret", stored), ZKPassword::kOk);
    // Clients 8 and 9 share a host name but have names of their own. Client 10 has a password
    // column that cannot be decrypted.
    ASSERT_EQ(catalog.exec("INSERT INTO APP_Client (id, name, net_hostname, client_password) VALUES "
                           "(7, 'ma7', 'ma7.example.com', " + quoted(stored) + "), "
                           "(8, 'dup', 'shared.example.com', ''), (9, 'ma9', 'shared.example.com', ''), "
                           "(10, 'bad', 'bad.example.com', 'not a stored password')"),
              0);
    AMEncryption enc(0, nullptr);
    // A client is found by its name or by its host name. Client 8 can be reached as "dup" although
    // its host name is ambiguous, while the shared host name itself is refused instead of picking
    // one of the two.
    struct Case {
        const char* name;
        int result;
        const char* password;
        const char* line;
    } cases[] = {
        {"ma7", 0, "s3cret", nullptr},
        {"ma7.example.com", 0, "s3cret", nullptr},
        {"MA7", 0, "s3cret", nullptr},  // the client's name in other letter case
        {"dup", 0, "", nullptr},  // an empty password is the caller's failure, not ours
        {"shared.example.com", -1, "", "Error: Multiple clients exists with same hostname/name [shared.example.com]."},
        {"nobody", -1, "", "Failed to get client info for client [nobody]. ADVICE:"},
        {"bad", -1, "", "Failed to retrieve network password for client 10."},
    };
    for (const Case& c : cases) {
        // Emptied for each case, so that an expected line cannot come from the case before it.
        log.clear();
        std::string password;
        EXPECT_EQ(enc.getClientNetPassword(c.name, password, true), c.result) << c.name;
        EXPECT_EQ(password, c.password) << c.name;
        if (c.line) {
            EXPECT_TRUE(log.contains(c.line)) << c.name;
        }
    }
    std::string password;
    // The look-up by id has its own error: 77 has no row, so it fails while looking for the
    // machine, before a password is considered.
    EXPECT_EQ(enc.getClientNetPassword(77, password), -1);
    EXPECT_TRUE(log.contains("Failed to get physical machine node ID for client 77"));
    EXPECT_FALSE(log.contains("s3cret"));
}

TEST_F(KeyObject, SubclientOfApplicationAndArchiveFile) {
    // File 500 leads to application 40 and from there to client 7. File 501 names application 41,
    // which has no row, so its chain breaks at the second step.
    ASSERT_EQ(catalog.exec("INSERT INTO APP_Application (id, clientId) VALUES (40, 7);"
                           "INSERT INTO archFile (id, quadrelId, appId, name) VALUES (500, 2, 40, 'af');"
                           "INSERT INTO archFile (id, quadrelId, appId, name) VALUES (501, 2, 41, 'orphan');"),
              0);
    AMEncryption enc;
    int clientId = 0, subclientId = 0;
    EXPECT_EQ(enc.archFileToSubclientId(2, 500, clientId, subclientId), 0);
    EXPECT_EQ(clientId, 7);
    // The subclient id is the application's own id, taken from the archive file's appId.
    EXPECT_EQ(subclientId, 40);
    // The file id alone is not enough: 500 exists under quadrel 2, and asking under 3 finds
    // nothing.
    EXPECT_EQ(enc.archFileToSubclientId(3, 500, clientId, subclientId), 100);
    EXPECT_TRUE(log.contains("Can't find archFile [500]"));
    // The same code 100 is returned for a missing file and for a missing application, so the log
    // line is what tells the two apart.
    EXPECT_EQ(enc.archFileToSubclientId(2, 501, clientId, subclientId), 100);
    EXPECT_TRUE(log.contains("Can't find clientId via appId [41]"));
}

}  // namespace
