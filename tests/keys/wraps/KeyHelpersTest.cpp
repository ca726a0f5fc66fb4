// Helpers of the key providers: key files, key attributes and JSON escaping.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "keys/providers/KeyProvider.h"
#include "tests/keys/KeysTestKit.h"

namespace {

// A provider of a given type for the member helpers.
class TypedProvider : public KeyProvider {
public:
    // Only the provider type varies, since getAttributes chooses its attributes by it. The three
    // overrides below exist to make the class concrete.
    explicit TypedProvider(int type) : KeyProvider("typed", 0, 0, ProviderProperties(), 5, 1, nullptr, type) {}
    int createMasterKey(const CreateMasterKeyArgs_t&, CreateMasterKeyRet_t&) override { return 0; }
    int getMasterKey(const GetMasterKeyArgs_t&, GetMasterKeyRet_t&) override { return 0; }
    int revokeMasterKey(const RevokeMasterKeyArgs_t&) override { return 0; }
};

using KeyFiles = zk::test::KeysTest;
using KeyAttributes = zk::test::KeysTest;

TEST_F(KeyFiles, WriteAndReadBack) {
    // The file name ends in the wall-clock time, so a fixed clock makes it predictable: prefix
    // "Passphrase_21", then the deployment's GUID "guid-1", then 1234, joined by underscores.
    zk::seams::setWallClock([] { return 1234; });
    std::string path;
    ASSERT_EQ(KeyProvider::writeKeyToFile("wrapped text", folder, path, 9, 1, nullptr, "Passphrase_21"), 0);
    EXPECT_EQ(path, folder + "/Passphrase_21_guid-1_1234");
    EXPECT_TRUE(log.contains("Writing key to file [" + path + "]..."));
    std::string key;
    ASSERT_EQ(KeyProvider::readKeyFromFile(path, key, 9, 1, nullptr), 0);
    EXPECT_EQ(key, "wrapped text");  // no line end added
    EXPECT_TRUE(log.contains("Reading key from file [" + path + "]..."));

    // A missing folder still names the would-be file.
    std::string wouldBe;
    EXPECT_EQ(KeyProvider::writeKeyToFile("k", folder + "/none", wouldBe, 9, 1, nullptr, "P"), 2);
    EXPECT_EQ(wouldBe, folder + "/none/P_guid-1_1234");

    // An empty file is a valid read that gives an empty key, a zero byte ends the key, and a line
    // end is kept as part of it. The second content needs its explicit length of 5, or the string
    // would already stop at the zero byte.
    struct Case {
        std::string content;
        const char* key;
    } cases[] = {{"", ""}, {std::string("ab\0cd", 5), "ab"}, {"line\n", "line\n"}};
    for (const Case& c : cases) {
        // The stream is a temporary, closed at the end of this statement, so the content is on
        // file before the read below opens it.
        std::ofstream(folder + "/read", std::ios::binary | std::ios::trunc) << c.content;
        // The old value must not survive, which matters most for the empty file: a read that
        // merely appended or did nothing would leave "stale".
        key = "stale";
        EXPECT_EQ(KeyProvider::readKeyFromFile(folder + "/read", key, 9, 1, nullptr), 0);
        EXPECT_EQ(key, c.key);
    }
    // A key file is small: one past a megabyte is refused rather than read whole.
    for (const auto& [size, status] : {std::pair<size_t, int>{1 << 20, 0}, {(1 << 20) + 1, 2}}) {
        // The limit is inclusive: 1,048,576 bytes are read with status 0, while 1,048,577 give 2,
        // the same status as a file that cannot be opened.
        std::ofstream(folder + "/read", std::ios::binary | std::ios::trunc) << std::string(size, 'k');
        EXPECT_EQ(KeyProvider::readKeyFromFile(folder + "/read", key, 9, 1, nullptr), status) << size;
    }
    EXPECT_EQ(KeyProvider::readKeyFromFile(folder + "/none", key, 9, 1, nullptr), 2);
    EXPECT_TRUE(log.contains("Error: Failed to open file [" + folder + "/none] for read"));
}

// The list is built in a fixed order: the deployment's two attributes first, then the copy's three
// if the entity is a copy (type 18), then three dates if the provider is KMIP. A failed copy
// look-up returns 2 and leaves the deployment's attributes in place.
TEST_F(KeyAttributes, DeploymentCopyAndKmipAttributes) {
    zk::seams::setWallClock([] { return 1700000123; });
    // Copy 36 refers to storage policy 11, which is not inserted, so its own row is found and the
    // second look-up fails.
    ASSERT_EQ(catalog.exec("INSERT INTO archGroup (id, name) VALUES (10, 'SP gold');"
                           "INSERT INTO archGroupCopy (id, archGroupId, copy, name) VALUES (35, 10, 1, 'Primary');"
                           "INSERT INTO archGroupCopy (id, archGroupId, copy, name) VALUES (36, 11, 1, 'Orphan');"),
              0);
    const std::vector<Attribute> deployment = {{"TEXT_STRING", "x-QuenbryQuadrel", "LocalCS"},
                                               {"TEXT_STRING", "x-QuenbryQuadrelGUID", "guid-1"}};
    const std::vector<Attribute> copy = {{"TEXT_STRING", "x-QuenbryStoragePolicy", "SP gold"},
                                         {"TEXT_STRING", "x-QuenbryStoragePolicyCopy", "Primary"},
                                         {"INTEGER", "x-QuenbryStoragePolicyCopyId", "35"}};
    // The three dates are equal because each is taken from the clock fixed above.
    const std::vector<Attribute> kmip = {{"DATE_TIME", "x-FirstRetrieveTimestamp", "1700000123"},
                                         {"DATE_TIME", "x-LastRetrieveTimestamp", "1700000123"},
                                         {"DATE_TIME", "Activation Date", "1700000123"}};
    // The parts are joined in the order given, and that order counts: the loop below compares the
    // attributes by position.
    auto join = [](std::vector<std::vector<Attribute>> parts) {
        std::vector<Attribute> all;
        for (auto& part : parts) all.insert(all.end(), part.begin(), part.end());
        return all;
    };
    struct Case {
        int providerType, entityId, entityType, status;
        std::vector<Attribute> attrs;
    } cases[] = {
        {KeyProvider::kAwsKms, 7, 61, 0, deployment},
        {KeyProvider::kKmip, 35, 18, 0, join({deployment, copy, kmip})},
        {KeyProvider::kAzureKeyVault, 35, 18, 0, join({deployment, copy})},
        {KeyProvider::kKmip, 2, 1, 0, join({deployment, kmip})},
        {KeyProvider::kKmip, 99, 18, 2, deployment},  // no such copy
        {KeyProvider::kKmip, 36, 18, 2, deployment},  // its policy is gone
    };
    for (const Case& c : cases) {
        TypedProvider provider(c.providerType);
        // The call has to replace what the caller's list held. An attribute left over from before
        // would change the size and shift each later position.
        std::vector<Attribute> attrs = {{"stale", "stale", "stale"}};
        EXPECT_EQ(provider.getAttributes(c.entityId, c.entityType, attrs), c.status) << c.entityId;
        // This stops the test on a size mismatch, before the loop could index past the end of the
        // expected list.
        ASSERT_EQ(attrs.size(), c.attrs.size()) << c.entityId;
        for (size_t i = 0; i < attrs.size(); ++i) {
            EXPECT_EQ(attrs[i].type, c.attrs[i].type);
            EXPECT_EQ(attrs[i].name, c.attrs[i].name);
            EXPECT_EQ(attrs[i].value, c.attrs[i].value);
        }
    }
    EXPECT_TRUE(log.contains("Error: Failed to get copy [99] info from Hubrix database, ErrorCode[100]."));
    EXPECT_TRUE(
        log.contains("Error: Failed to get storage policy [11] info for copy [36] from Hubrix database, ErrorCode[100]."));
}

// Both modes escape quotes, slashes, backslashes and control characters. The sanitising one also
// turns other characters outside a small kept set into "+". It works byte by byte, so the two
// UTF-8 bytes of the accented letter become "++".
TEST(EscapeJsonString, PlainAndSanitisingTables) {
    struct Case {
        std::string text;
        const char* plain;
        const char* sanitised;
    } cases[] = {
        {"a\"b", "a\\\"b", "a\\\"b"},
        {"a/b\\c", "a\\/b\\\\c", "a\\/b\\\\c"},
        {"x#y (1)", "x#y (1)", "x+y +1+"},
        {"\b\t\n\f\r", "\\b\\t\\n\\f\\r", "\\b\\t\\n\\f\\r"},
        {std::string("\x1f\x00", 2), "\\u001f\\u0000", "\\u001f\\u0000"},
        {"caf\xc3\xa9", "caf\xc3\xa9", "caf++"},
        {"Az09 +-.:=_", "Az09 +-.:=_", "Az09 +-.:=_"},
        {"{}[]!'", "{}[]!'", "++++++"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(KeyProvider::escapeJsonString(c.text, false), c.plain) << c.text;
        EXPECT_EQ(KeyProvider::escapeJsonString(c.text, true), c.sanitised) << c.text;
    }
}

// Odd threads sanitise and even ones do not, on the same text: "#" becomes "+" for the former and
// stays for the latter. If one caller's choice of table leaked into another's, the results would
// mix.
TEST(EscapeJsonString, CallersAtOnceEachGetTheirTablesResult) {
    std::vector<std::thread> threads;
    // Each thread writes only its own element, so the counters need no lock or atomic; they are
    // read after the join.
    std::vector<int> wrong(8, 0);
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([t, &wrong] {
            for (int i = 0; i < 200; ++i)
                if (KeyProvider::escapeJsonString("a#\"", t % 2 == 1) != (t % 2 ? "a+\\\"" : "a#\\\"")) ++wrong[t];
        });
    for (auto& thread : threads) thread.join();
    for (int count : wrong) EXPECT_EQ(count, 0);
}

}  // namespace
