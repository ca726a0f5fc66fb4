/*
 * Covers the settings store, the typed readers over it, values cached from it, the global
 * parameters and the choice of data folder. Settings are found by section and key, and come from
 * direct calls to set or from the file named by ARCHMGR_SETTINGS once reload runs. Global
 * parameters go through a separate store of two function pointers, which a fixture here backs with
 * a map. The settings, that map and the environment are shared by the whole process, so the
 * fixtures clear the first two and the tests that change a variable put it back.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "platform/settings/DataFolder.h"
#include "platform/settings/KeptSetting.h"
#include "platform/settings/Settings.h"
#include "platform/settings/ZKGlobalParam.h"
#include "platform/settings/ZKPlatformInfo.h"

namespace {

// Clearing on both sides keeps values left by other code out of a test, and the test's own values
// out of whatever runs next.
class SettingsTest : public ::testing::Test {
protected:
    void SetUp() override { zk::settings::clear(); }
    void TearDown() override { zk::settings::clear(); }
};

// One input text with the expected return code and the expected content of the out value
// afterwards; for a refused text that is the starting value 7.
struct NumberCase {
    const char* text;
    int found;
    unsigned long long value;
};

}  // namespace

TEST_F(SettingsTest, GetNumberReadsDecimalHexAndNegativeTexts) {
    // A leading zero does not mean octal, so 010 is 10, while 0x1F is 31. A negative text wraps
    // into the unsigned type: -2 becomes 2^64 - 2, written here as ~0ULL - 1. Trailing letters, a
    // bare 0x and a number too large for 64 bits are refused as a whole, not read up to the bad
    // place.
    const NumberCase cases[] = {
        {"42", 1, 42},
        {"010", 1, 10},
        {"0x1F", 1, 31},
        {"-2", 1, ~0ULL - 1},
        {"", 0, 7},
        {"12abc", 0, 7},
        {"0x", 0, 7},
        {"99999999999999999999", 0, 7},
    };
    for (const NumberCase& c : cases) {
        zk::settings::set("Hubrix", "KEY", c.text);
        // Starts at 7 on each round, so a refused text that still wrote something would show.
        unsigned long long value = 7;
        EXPECT_EQ(ZKPlatformInfo().getNumber("Hubrix", "KEY", &value), c.found) << c.text;
        EXPECT_EQ(value, c.value) << c.text;
    }
}

TEST_F(SettingsTest, MissingKeyLeavesTheOutValueAndReturnsZero) {
    ZKPlatformInfo info;
    unsigned int narrow = 5;
    unsigned long long wide = 6;
    long long signedValue = -1;
    EXPECT_EQ(info.getNumber("Hubrix", "ABSENT", &narrow), 0);
    EXPECT_EQ(info.getNumber("Hubrix", "ABSENT", &wide), 0);
    EXPECT_EQ(info.getLongLong("Hubrix", "ABSENT", &signedValue), 0);
    EXPECT_EQ(narrow, 5u);
    EXPECT_EQ(wide, 6u);
    EXPECT_EQ(signedValue, -1);
    // The same key in another section must not be found through this one.
    zk::settings::set("Other", "ABSENT", "1");
    EXPECT_EQ(info.getNumber("Hubrix", "ABSENT", &narrow), 0) << "sections are separate";
}

TEST_F(SettingsTest, ThirtyTwoBitFormKeepsTheLowBits) {
    // The text needs 33 bits. The narrow form still reports success and keeps the lower 32, so
    // 0x1FFFFFFFF arrives as 0xFFFFFFFF.
    zk::settings::set("Hubrix", "ARCHIVE_DB_MAX_RETRY_TIMES", "0x1FFFFFFFF");
    unsigned int value = 0;
    EXPECT_EQ(ZKPlatformInfo().getNumber("Hubrix", "ARCHIVE_DB_MAX_RETRY_TIMES", &value), 1);
    EXPECT_EQ(value, 0xFFFFFFFFu);
    // Written through one object and read through another: the value lives in the shared store,
    // not in the ZKPlatformInfo.
    ZKPlatformInfo().setLongLong("Hubrix", "LAST", -3);
    long long back = 0;
    EXPECT_EQ(ZKPlatformInfo().getLongLong("Hubrix", "LAST", &back), 1);
    EXPECT_EQ(back, -3);
}

TEST_F(SettingsTest, GetStringCopiesOnlyWhatFits) {
    zk::settings::set("EventManager", "NAME", "hello");
    char buffer[8] = "xxxxxxx";
    // On entry the length is the room available, and 6 is exactly enough for the five letters and
    // the terminator. On success it becomes 5, the length without the terminator.
    int length = 6;
    EXPECT_EQ(ZKPlatformInfo().getString("EventManager", "NAME", buffer, &length), 1);
    EXPECT_STREQ(buffer, "hello");
    EXPECT_EQ(length, 5);
    // One byte too short. The call copies nothing, returns 0 and raises the length to 6, so a
    // caller can allocate that much and ask again.
    char small[5] = "abcd";
    length = 5;
    EXPECT_EQ(ZKPlatformInfo().getString("EventManager", "NAME", small, &length), 0);
    EXPECT_STREQ(small, "abcd");
    EXPECT_EQ(length, 6) << "the size it needs";
    // A missing key also returns 0 but leaves the length alone, which is how a caller tells it
    // from a buffer that is too small.
    length = 8;
    EXPECT_EQ(ZKPlatformInfo().getString("EventManager", "ABSENT", buffer, &length), 0);
    EXPECT_EQ(length, 8);
}

TEST_F(SettingsTest, FileIsReadBySectionAndKey) {
    // The process id in the name keeps test programs running side by side from overwriting one
    // another's file.
    auto path = std::filesystem::temp_directory_path() / ("zk_settings_" + std::to_string(::getpid()) + ".conf");
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // reload opens the file. The content mixes comments of both styles, blanks around keys and
    // values, and a line without an equals sign, none of which may disturb the keys around them.
    std::ofstream(path) << "# comment\n[Hubrix]\n ARCHIVE_DIAGNOSTIC_LOGGING = 5 \n; other\n[RuderAdurare]\n"
                           "ARCHIVE_DIAGNOSTIC_LOGGING=0\nno equals sign\n"
                           // A header without its closing bracket is no header: its keys stay in the section before.
                           "[Hubrix\nAUXCOPY_LOCAL_QUADREL_ONLY = 4\n";
    // Copied into a string because the setenv below may invalidate the pointer that getenv
    // returned.
    std::string previous = std::getenv("ARCHMGR_SETTINGS") ? std::getenv("ARCHMGR_SETTINGS") : "";
    setenv("ARCHMGR_SETTINGS", path.c_str(), 1);
    zk::settings::reload();
    // The starting values differ from the expected 5 and 0, so a read that wrote nothing could not
    // pass.
    unsigned long long hubrix = 0, ruder = 9;
    EXPECT_EQ(ZKPlatformInfo().getNumber("Hubrix", "ARCHIVE_DIAGNOSTIC_LOGGING", &hubrix), 1);
    EXPECT_EQ(ZKPlatformInfo().getNumber("RuderAdurare", "ARCHIVE_DIAGNOSTIC_LOGGING", &ruder), 1);
    EXPECT_EQ(hubrix, 5u);
    EXPECT_EQ(ruder, 0u);
    unsigned long long localOnly = 0;
    // The key follows the broken header, so it belongs to RuderAdurare, the last section properly
    // opened, and the lookup in Hubrix below must fail.
    EXPECT_EQ(ZKPlatformInfo().getNumber("RuderAdurare", "AUXCOPY_LOCAL_QUADREL_ONLY", &localOnly), 1);
    EXPECT_EQ(localOnly, 4u);
    EXPECT_EQ(ZKPlatformInfo().getNumber("Hubrix", "AUXCOPY_LOCAL_QUADREL_ONLY", &localOnly), 0);
    setenv("ARCHMGR_SETTINGS", previous.c_str(), 1);
    std::filesystem::remove(path);
}

TEST_F(SettingsTest, OncePerProcessValueIsReadAgainOnlyAfterReset) {
    static zk::settings::OncePerProcess<int> value;
    int reads = 0;
    // Counts its own calls, so the test can tell a cached answer from a second read that happened
    // to give the same number.
    auto reader = [&] {
        ++reads;
        unsigned int v = 0;
        ZKPlatformInfo().getNumber("Hubrix", "ONCE", &v);
        return static_cast<int>(v);
    };
    zk::settings::set("Hubrix", "ONCE", "1");
    EXPECT_EQ(value.get(reader), 1);
    // The store now holds 2, but the cached 1 is still returned and the reader does not run again
    // until resetOnceValues.
    zk::settings::set("Hubrix", "ONCE", "2");
    EXPECT_EQ(value.get(reader), 1);
    EXPECT_EQ(reads, 1);
    zk::settings::resetOnceValues();
    EXPECT_EQ(value.get(reader), 2);
    EXPECT_EQ(reads, 2);
}

TEST_F(SettingsTest, AKeptSettingFollowsEveryChange) {
    // Unlike a once-per-process value, this object needs no reset call. The same instance must
    // notice a set, a replacement, an erase and a clear, and it reads as false while the key is
    // absent.
    zk::settings::KeptSetting kept("Database", "CATALOG_PATH");
    EXPECT_FALSE(kept.get());
    zk::settings::set("Database", "CATALOG_PATH", "/a.db");
    EXPECT_EQ(kept.get(), "/a.db");
    zk::settings::set("Database", "CATALOG_PATH", "/b.db");
    EXPECT_EQ(kept.get(), "/b.db");
    zk::settings::erase("Database", "CATALOG_PATH");
    EXPECT_FALSE(kept.get());
    // Setting the key again after an erase checks that absence is not remembered either.
    zk::settings::set("Database", "CATALOG_PATH", "/c.db");
    EXPECT_EQ(kept.get(), "/c.db");
    zk::settings::clear();
    EXPECT_FALSE(kept.get());
}

// The global parameters in a store of the test's own, as the product's table
// would keep them.
std::map<std::string, std::string> g_params;

// Returns a status and leaves value untouched when the name is unknown, which the getters' promise
// to keep the out value depends on.
int readParam(const std::string& name, std::string& value) {
    auto it = g_params.find(name);
    if (it == g_params.end()) return ZKGlobalParam::kGlobalParamNotSet;
    value = it->second;
    return 0;
}

int writeParam(const std::string& name, const std::string& value) {
    g_params[name] = value;
    return 0;
}

// Built from plain function pointers, which cannot capture anything; that is why the map has to be
// a global.
constexpr GlobalParamStore kMapStore{&readParam, &writeParam};

class GlobalParamTest : public SettingsTest {
protected:
    void SetUp() override {
        SettingsTest::SetUp();
        // The map is emptied before the store is installed, so no parameter from an earlier test
        // can be read through it.
        g_params.clear();
        ZKGlobalParam::setStore(&kMapStore);
    }
    void TearDown() override {
        // Detaching the store here also lets the test that expects no store pass whatever the
        // order of the tests.
        ZKGlobalParam::setStore(nullptr);
        SettingsTest::TearDown();
    }
};

// Uses no fixture on purpose: GlobalParamTest would install a store.
TEST(GlobalParam, WithoutAStoreNothingIsReadOrWritten) {
    int number = 17;
    EXPECT_EQ(ZKGlobalParam::get("AutoCopyPrecedence", number, nullptr), ZKGlobalParam::kGlobalParamNoStore);
    EXPECT_EQ(ZKGlobalParam::set("AutoCopyPrecedence", 2), ZKGlobalParam::kGlobalParamNoStore);
    EXPECT_EQ(number, 17);
}

TEST_F(GlobalParamTest, ReportsMissingAndBadValuesAndLeavesTheOutValue) {
    int number = 17;
    std::string text = "kept";
    EXPECT_EQ(ZKGlobalParam::get("AutoCloudRecallExpireDays", number, nullptr), ZKGlobalParam::kGlobalParamNotSet);
    EXPECT_EQ(ZKGlobalParam::getProperty("PreventChangesToEncryptionSettings", text, nullptr),
              ZKGlobalParam::kGlobalParamNotSet);
    ZKGlobalParam::set("AutoCloudRecallExpireDays", "soon");
    EXPECT_EQ(ZKGlobalParam::get("AutoCloudRecallExpireDays", number, nullptr), ZKGlobalParam::kGlobalParamBadValue);
    // 4294967296 is 2^32, a well-formed number that does not fit an int. It is reported as a bad
    // value rather than cut down to 0.
    ZKGlobalParam::set("AutoCloudRecallExpireDays", "4294967296");
    EXPECT_EQ(ZKGlobalParam::get("AutoCloudRecallExpireDays", number, nullptr), ZKGlobalParam::kGlobalParamBadValue);
    EXPECT_EQ(number, 17);
    EXPECT_EQ(text, "kept");
    EXPECT_EQ(ZKGlobalParam::set("Tarnel API Credential ID", -12), 0);
    EXPECT_EQ(ZKGlobalParam::get("Tarnel API Credential ID", number, nullptr), 0);
    EXPECT_EQ(number, -12);
}

TEST_F(GlobalParamTest, TypedGetters) {
    bool aged = true;
    int precedence = 5;
    // A missing parameter gives a nonzero status and no default, so the caller's starting value
    // acts as the default.
    EXPECT_NE(ZKGlobalParam::getShowAgedDataOption(aged, nullptr), 0);
    EXPECT_NE(ZKGlobalParam::getAutoCopyPrecedence(precedence, nullptr), 0);
    EXPECT_TRUE(aged);
    EXPECT_EQ(precedence, 5);
    // Digits and words are both accepted, the words without regard to case in the forms tried.
    // True and false alternate, so a getter that failed to write would be caught from the second
    // round on.
    const std::pair<const char*, bool> switches[] = {{"1", true}, {"0", false}, {"TRUE", true}, {"false", false}};
    for (auto [text, expected] : switches) {
        ZKGlobalParam::set("ShowAgedDataOption", text);
        EXPECT_EQ(ZKGlobalParam::getShowAgedDataOption(aged, nullptr), 0) << text;
        EXPECT_EQ(aged, expected) << text;
    }
    ZKGlobalParam::set("ShowAgedDataOption", "yes");
    EXPECT_EQ(ZKGlobalParam::getShowAgedDataOption(aged, nullptr), ZKGlobalParam::kGlobalParamBadValue);
    EXPECT_FALSE(aged);  // the last value read stays
    ZKGlobalParam::set("AutoCopyPrecedence", 2);
    EXPECT_EQ(ZKGlobalParam::getAutoCopyPrecedence(precedence, nullptr), 0);
    EXPECT_EQ(precedence, 2);
}

TEST_F(GlobalParamTest, ChunkSizeAndUpdateIntervalPreferTheApplicationTypesValue) {
    std::string text;
    EXPECT_EQ(ZKGlobalParam::getChunkSizeMB(13, text, nullptr), ZKGlobalParam::kGlobalParamNotSet);
    ZKGlobalParam::set("ChunkSizeMB", "4096");
    // The application type is appended to the name after an underscore. Type 13 finds
    // ChunkSizeMB_13 and gets 512; type 29 has no entry of its own and falls back to 4096. The
    // update interval has only the general entry, so type 13 gets 30.
    ZKGlobalParam::set("ChunkSizeMB_13", "512");
    ZKGlobalParam::set("UpdateIntervalSec", "30");
    EXPECT_EQ(ZKGlobalParam::getChunkSizeMB(13, text, nullptr), 0);
    EXPECT_EQ(text, "512");
    EXPECT_EQ(ZKGlobalParam::getChunkSizeMB(29, text, nullptr), 0);
    EXPECT_EQ(text, "4096");
    EXPECT_EQ(ZKGlobalParam::getUpdateIntervalSec(13, text, nullptr), 0);
    EXPECT_EQ(text, "30");
}

// Under ctest (which sets ARCHMGR_SETTINGS) a test program writes its logs,
// lock files and data into folders of its own in the build tree, never into
// the user's real data folder.
// Without a home folder the data lives in the system's own place.
TEST(DataFolder, FollowsTheHomeFolderElseTheSystemsPlace) {
    const char* home = std::getenv("HOME");
    // The text is copied before HOME changes. Afterwards the pointer serves only to tell whether
    // the variable was set at all.
    const std::string kept = home ? home : "";
    setenv("HOME", "/home/op", 1);
    EXPECT_EQ(zk::settings::dataFolder(), "/home/op/.local/share/archmgr");
    unsetenv("HOME");
    EXPECT_EQ(zk::settings::dataFolder(), "/var/lib/archmgr");
    if (home) setenv("HOME", kept.c_str(), 1);
}

TEST(TestEnvironment, EveryFolderOfATestProgramIsItsOwn) {
    // Outside ctest the variables may be unset or point to real folders, so there is nothing to
    // check.
    if (!std::getenv("ARCHMGR_SETTINGS")) GTEST_SKIP() << "not run by ctest";
    const char* log = std::getenv("ARCHMGR_LOG_DIR");
    const char* run = std::getenv("ARCHMGR_RUN_DIR");
    const char* home = std::getenv("HOME");
    ASSERT_TRUE(log && run && home);
    // The log folder's parent is taken as the root, and the run and home folders must be siblings
    // under it.
    const std::string root = std::filesystem::path(log).parent_path().string();
    EXPECT_NE(root.find("/testenv/"), std::string::npos) << root;
    EXPECT_EQ(std::filesystem::path(run).parent_path().string(), root);
    EXPECT_EQ(std::filesystem::path(home).parent_path().string(), root);
}
