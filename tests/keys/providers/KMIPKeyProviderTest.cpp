// The KMIP provider and the running of its client tool, against a stand-in
// tool that records its arguments and standard input and prints a set answer.
#include "keys/providers/KMIPKeyProvider.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "keys/providers/KMIPCmd.h"
#include "platform/crypto/ZKPassword.h"
#include "platform/settings/Settings.h"
#include "tests/keys/KeysTestKit.h"

namespace {

namespace fs = std::filesystem;

// The tool lies in the platform's home folder, which the tool runner reads
// once per process: the suite gives the process a home of its own.
class KmipProvider : public zk::test::KeysTest {
protected:
    static void SetUpTestSuite() {
        // mkdtemp writes the chosen name over the X's, so this has to be a writable array and not
        // a pointer to a literal.
        char home[] = "/tmp/archmgr-kmip-home-XXXXXX";
        ASSERT_NE(mkdtemp(home), nullptr);
        s_home = home;
        setenv("HOME", home, 1);
        // HOME must be set before this line. If the runner looked up its path first, the script
        // would be written under the real home of whoever runs the tests.
        s_tool = fs::path(KMIPCmd::getKMIPCmdInstance()->getToolPath()).parent_path().string();
        fs::create_directories(s_tool);
        // The script finds its files next to itself through $0, so s_tool must be the folder the
        // runner starts it from. It writes one argument a line, then reads its input to the end,
        // which means the runner must close that input. Only after that does it look for "hang",
        // so even a hung run leaves its arguments behind. Without an "exit" file the exit code is
        // 0.
        std::ofstream(s_tool + "/KMIPClient") << "#!/bin/sh\n"
                                                 "dir=$(dirname \"$0\")\n"
                                                 "printf '%s\\n' \"$@\" > \"$dir/args\"\n"
                                                 "cat > \"$dir/stdin\"\n"
                                                 "[ -f \"$dir/hang\" ] && sleep 30\n"
                                                 "cat \"$dir/answer\"\n"
                                                 "exit $(cat \"$dir/exit\" 2>/dev/null || echo 0)\n";
        // A file made by ofstream has no execute permission, and the runner could not start it.
        fs::permissions(s_tool + "/KMIPClient", fs::perms::owner_all);
    }
    static void TearDownTestSuite() { fs::remove_all(s_home); }

    void SetUp() override {
        KeysTest::SetUp();
        // The clock is held still because the tests compare the date attributes with this exact
        // number.
        zk::seams::setWallClock([] { return 1700000000; });
        // What an earlier test left would mislead the next one: "args" makes toolRan() true,
        // "hang" stalls the script and "exit" changes its code. Removing a file that is not there
        // is no error. "answer" needs no removal, as it is overwritten just below.
        for (const char* file : {"args", "stdin", "hang", "exit"}) fs::remove(s_tool + "/" + file);
        answer("ErrorCode=0 uid-1 b'00112233445566778899aabbccddeeff'\n");
        properties.host = "kmip.example.com";
        properties.port = 5696;
        properties.certFile = "/etc/kmip/client cert.pem";
        properties.keyFile = "/etc/kmip/key.pem";
        properties.caFile = "/etc/kmip/ca.pem";
    }
    void TearDown() override {
        // The time-out test shortens this setting to 300 ms, which must not carry over to tests
        // that run later.
        zk::settings::erase("KeyProviders", "KMIP_CLIENT_TIMEOUT_MS");
        KeysTest::TearDown();
    }

    // The temporary stream is closed at the end of the statement, so the whole answer is on disk
    // before a test starts the tool. Each call replaces the former answer.
    static void answer(const std::string& text) { std::ofstream(s_tool + "/answer") << text; }
    // A missing file reads as an empty string, just like an empty one. Use toolRan() to tell
    // whether the script ran at all.
    static std::string readTool(const char* file) {
        std::ifstream in(s_tool + "/" + file);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    // Splits the recorded text back into one entry a line. An empty argument survives as an empty
    // entry, but an argument holding a line break would come back as two.
    static std::vector<std::string> toolArgs() {
        std::vector<std::string> args;
        std::istringstream in(readTool("args"));
        for (std::string line; std::getline(in, line);) args.push_back(line);
        return args;
    }
    // True once the script has run since "args" was last removed. A test that has already run the
    // tool must remove that file before asserting that a later call does not.
    static bool toolRan() { return fs::exists(s_tool + "/args"); }

    // Builds a new provider from the present properties on each call, so a test can change them
    // between two operations. The 3 and the 256 return in the create test as the values of
    // --algorithm and --length.
    KMIPKeyProvider provider(const std::string& name = "kmip1") {
        return KMIPKeyProvider(name, 3, 256, properties, 12, 1, nullptr);
    }
    int create(CreateMasterKeyRet_t& ret) { return createKey(provider(), 4, kEntityCompany, ret); }
    int get(const std::string& uid, GetMasterKeyRet_t& ret) { return getKey(provider(), uid, ret); }
    int revoke(const std::string& uid) { return revokeKey(provider(), uid); }
    // The seven arguments that come first in the three operations tested. The section is fixed to
    // "kmip1", so this fits only providers made with the default name.
    std::vector<std::string> head(const char* operation) const {
        return {"--stealth", "--configSection", "kmip1", "--logFile",
                zk::log::logDirectory() + "/KMIPClient.log", "--operation", operation};
    }
    static std::vector<std::string> join(std::vector<std::string> a, const std::vector<std::string>& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    }

    // Set once for the whole suite and shared by its tests, while properties below starts afresh
    // in each test.
    static inline std::string s_home, s_tool;
    ProviderProperties properties;
};

TEST_F(KmipProvider, CreateGetAndRevokeRunTheToolWithArguments) {
    // The space in the certificate path is deliberate: the path must arrive as one argument.
    const std::vector<std::string> explicitForm = {"--hostname", "kmip.example.com", "--port", "5696",
                                                   "--cert", "/etc/kmip/client cert.pem", "--key", "/etc/kmip/key.pem",
                                                   "--ca", "/etc/kmip/ca.pem"};
    CreateMasterKeyRet_t created;
    ASSERT_EQ(create(created), 0);
    EXPECT_EQ(created.masterKeyId, "uid-1");
    EXPECT_EQ(created.masterKeyHex, "00112233445566778899aabbccddeeff");
    EXPECT_EQ(created.encType, 3);
    EXPECT_FALSE(created.isEncrypted);
    // The logged length is that of the key received and not the 256 asked for: 32 hex digits of 4
    // bits each make 128. The b'...' around the key in the answer has been dropped by then.
    EXPECT_TRUE(log.contains("Successfully created key of length [128] and UID [uid-1] with KMIP key provider [kmip1]."));
    EXPECT_EQ(toolArgs(), join(join(head("create"), explicitForm),
                               {"--algorithm", "3", "--length", "256",
                                "--attribute", "TEXT_STRING", "x-QuenbryQuadrel", "LocalCS",
                                "--attribute", "TEXT_STRING", "x-QuenbryQuadrelGUID", "guid-1",
                                "--attribute", "DATE_TIME", "x-FirstRetrieveTimestamp", "1700000000",
                                "--attribute", "DATE_TIME", "x-LastRetrieveTimestamp", "1700000000",
                                "--attribute", "DATE_TIME", "Activation Date", "1700000000"}));

    // A configuration file replaces every connection option.
    properties.configFile = "/etc/kmip/client.conf";
    // Extra blanks around the key must be trimmed. Its 6 digits are accepted as they are, so a get
    // does not hold the key to the provider's 256 bits.
    answer("ErrorCode=0   0a0b0c  \n");
    GetMasterKeyRet_t got;
    ASSERT_EQ(get("uid-1", got), 0);
    EXPECT_EQ(got.masterKeyHex, "0a0b0c");
    EXPECT_FALSE(got.isDecrypted);
    // A get renews only the last retrieval time, whereas a create also sends the first retrieval
    // time and the activation date.
    EXPECT_EQ(toolArgs(), join(join(head("get"), {"--configFile", "/etc/kmip/client.conf"}),
                               {"--uuid", "uid-1", "--attribute", "DATE_TIME", "x-LastRetrieveTimestamp",
                                "1700000000"}));

    // For a revoke the bare success code is enough; the same answer to a create or a get is a
    // failure, as the table further down shows.
    answer("ErrorCode=0\n");
    ASSERT_EQ(revoke("uid-1"), 0);
    EXPECT_EQ(toolArgs(), join(join(head("revoke"), {"--configFile", "/etc/kmip/client.conf"}), {"--uuid", "uid-1"}));
    EXPECT_TRUE(log.contains("Successfully revoked key [uid-1] with KMIP key provider [kmip1]."));
}

TEST_F(KmipProvider, ValuesWithQuotesAndShellCharactersStaySingleArguments) {
    // If a shell saw this name, the quote would end a quoted word and $(...) would create the file
    // looked for at the end of the test. The UID below would likewise be cut at its semicolon.
    const std::string name = "sec\"tion $(touch /tmp/kmip-pwned); `id`";
    answer("ErrorCode=0\n");
    RevokeMasterKeyArgs_t args;
    args.masterKeyId = "uid; rm -rf /";
    ASSERT_EQ(provider(name).revokeMasterKey(args), 0);
    const auto argv = toolArgs();
    ASSERT_GE(argv.size(), 3u);
    EXPECT_EQ(argv[2], name);
    EXPECT_EQ(argv.back(), "uid; rm -rf /");
    EXPECT_FALSE(fs::exists("/tmp/kmip-pwned"));
}

TEST_F(KmipProvider, ThePassPhraseGoesThroughStandardInputOnly) {
    struct Case {
        const char* clear;
        bool option;
    };
    // The option must follow the clear phrase: with "s3cret phrase" the tool gets "--passPhrase -"
    // and the phrase with a line feed on its input, with an empty one neither.
    for (const Case c : {Case{"s3cret phrase", true}, Case{"", false}}) {
        ASSERT_EQ(ZKPassword::encrypt(c.clear, properties.certPassword), ZKPassword::kOk);
        CreateMasterKeyRet_t ret;
        ASSERT_EQ(create(ret), 0);
        const auto argv = toolArgs();
        // The pair is expected at the very end of the arguments. The size is tested first because
        // the subtraction would wrap round on a shorter list.
        const bool hasOption = argv.size() >= 2 && argv[argv.size() - 2] == "--passPhrase" && argv.back() == "-";
        EXPECT_EQ(hasOption, c.option) << c.clear;
        EXPECT_EQ(readTool("stdin"), c.option ? std::string(c.clear) + "\n" : "");
    }
    EXPECT_FALSE(log.contains("s3cret"));

    // The loop above ran the tool, so its record has to go before toolRan() can show that the next
    // call stopped earlier.
    fs::remove(s_tool + "/args");
    properties.certPassword = "ZKP1:00";  // not a stored password
    GetMasterKeyRet_t got;
    EXPECT_EQ(get("uid-1", got), 181);
    EXPECT_TRUE(log.contains("Error. Failed to decrypt certificate password."));
    EXPECT_FALSE(toolRan());
}

TEST_F(KmipProvider, AnswersThatAreNotSuccessesFail) {
    struct Case {
        const char* operation;  // "create" or "get"
        const char* answer;
        const char* exitCode;
        int status;
        // Compared only when status is 0; the failing rows leave it empty.
        const char* expectedKey;
    };
    // Success needs all of it at once: exit code 0, ErrorCode=0 at the very start of the output,
    // and the values the operation asks for. So a warning line before a good answer fails, and so
    // does a good answer with exit code 3.
    const Case cases[] = {
        {"create", "ErrorCode=0 uid-9 00ff\n", "0", 0, "00ff"},
        {"get", "ErrorCode=0 b'a1b2'\n", "0", 0, "a1b2"},
        {"create", "ErrorCode=7 Object not found\n", "0", 181, ""},
        {"create", "WARNING: slow server\nErrorCode=0 uid-9 00ff\n", "0", 181, ""},
        {"create", "no answer\n", "0", 181, ""},
        {"create", "ErrorCode=0 uid-9 00ff\n", "3", 181, ""},
        // An answer without the UID or the key is no key at all.
        {"create", "ErrorCode=0\n", "0", 181, ""},
        {"create", "ErrorCode=0 uid-9\n", "0", 181, ""},
        {"get", "ErrorCode=0\n", "0", 181, ""},
        {"get", "ErrorCode=0 b''\n", "0", 181, ""},
    };
    for (const auto& c : cases) {
        answer(c.answer);
        // Written for each case, the zeros included, or the 3 of one row would still hold for the
        // rows after it.
        std::ofstream(s_tool + "/exit") << c.exitCode;
        // A marker set beforehand shows that a failed call leaves the caller's key field alone
        // instead of clearing it or filling it in part.
        std::string key = "untouched";
        int status;
        if (std::string(c.operation) == "create") {
            CreateMasterKeyRet_t ret;
            ret.masterKeyHex = "untouched";
            status = create(ret);
            key = ret.masterKeyHex;
        } else {
            GetMasterKeyRet_t ret;
            ret.masterKeyHex = "untouched";
            status = get("uid-9", ret);
            key = ret.masterKeyHex;
        }
        EXPECT_EQ(status, c.status) << c.answer;
        EXPECT_EQ(key, c.status == 0 ? c.expectedKey : "untouched") << c.answer;
    }
}

TEST_F(KmipProvider, AnEmptyUidIsRefusedWithoutRunningTheTool) {
    GetMasterKeyRet_t got;
    // A missing UID gives 2, apart from the 181 of a failed tool run. The message shows entity 0
    // of type 0 because the helper passes a UID and no entity.
    EXPECT_EQ(get("", got), 2);
    EXPECT_EQ(revoke(""), 2);
    EXPECT_FALSE(toolRan());
    EXPECT_TRUE(log.contains("Error: KMIP Key UID was not found in DataBase for entityId [0] entityType [0]."));
}

// A copy the catalogue does not hold gets no key: the tool is not run.
TEST_F(KmipProvider, AKeyForAnUnknownCopyIsNotCreated) {
    CreateMasterKeyRet_t ret;
    EXPECT_EQ(createKey(provider(), 404, kEntityCopy, ret), 2);
    EXPECT_TRUE(ret.masterKeyId.empty());
    EXPECT_FALSE(toolRan());
    EXPECT_TRUE(log.contains("Error: Failed to get attributes for entityId [404] entityType [18]."));
}

TEST_F(KmipProvider, AHungToolFailsWithinTheTimeOut) {
    // The script only tests that this file exists, so its content does not matter.
    std::ofstream(s_tool + "/hang") << "";
    // With 300 ms allowed and a script that sleeps 30 seconds, the 3-second bound leaves room for
    // a slow machine yet still catches a runner that waits for the sleep. That includes one that
    // stops the shell but then waits for its output to close, since the sleep holds that output
    // open too.
    zk::settings::set("KeyProviders", "KMIP_CLIENT_TIMEOUT_MS", "300");
    const auto start = std::chrono::steady_clock::now();
    GetMasterKeyRet_t got;
    EXPECT_EQ(get("uid-1", got), 181);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3));
    EXPECT_TRUE(log.contains("Failed to run cmd ["));
}

}  // namespace
