// The client tool's command line and configuration file.
#include "keys/kmipclient/ClientOptions.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "keys/kmipclient/ConfigFile.h"
#include "keys/kmipclient/KmipProtocol.h"

namespace kmip {
namespace {

using Args = std::vector<std::string>;

// The first list is taken by value and handed back longer, so the shared constants below stay as
// they are. Nested calls keep the order of the words, and a list joined later puts its options
// after the earlier ones.
Args join(Args a, const Args& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Holds no operation and no connection, so each test adds its own. It already names a section,
// which means a line built on it needs just --configFile for the file form; the case that lacks
// --configSection is therefore written without this head.
const Args kHead = {"--stealth", "--configSection", "kmip1", "--logFile", "/tmp/KMIPClient.log"};
// One complete connection in its explicit form. Adding --configFile to it gives a line with both
// forms, which the parser refuses.
const Args kExplicit = {"--hostname", "kms.example.com", "--port", "5696", "--cert", "/c.pem",
                        "--key", "/k.pem", "--ca", "/ca.pem"};

TEST(KmipClientOptions, TheProviderCommandLinesAreRead) {
    ClientOptions create;
    std::string error;
    // An --attribute takes three words after it: type, name and value. The "-12" must be read as
    // such a value although it starts with a dash, and the lone "-" after --passPhrase asks for
    // the pass-phrase from input instead of giving it.
    ASSERT_TRUE(parseOptions(join(join(join(kHead, {"--operation", "create"}), kExplicit),
                                  {"--algorithm", "3", "--length", "256", "--attribute", "TEXT_STRING",
                                   "x-QuenbryQuadrel", "Local CS", "--attribute", "INTEGER", "x-Copy", "-12",
                                   "--attribute", "DATE_TIME", "Activation Date", "1700000000", "--passPhrase", "-"}),
                             create, error))
        << error;
    EXPECT_TRUE(create.stealth);
    EXPECT_EQ(create.section, "kmip1");
    EXPECT_EQ(create.connection.hostname, "kms.example.com");
    EXPECT_EQ(create.connection.port, 5696);
    EXPECT_EQ(create.connection.ca, "/ca.pem");
    EXPECT_EQ(create.algorithm, 3);
    EXPECT_EQ(create.length, 256);
    EXPECT_TRUE(create.passPhraseFromInput);
    // Fatal on purpose: the lines below index the attributes, and with fewer than three they would
    // read past the end of the vector.
    ASSERT_EQ(create.attributes.size(), 3u);
    // The type decides where a value is kept: text goes to bytes, while integers and dates are
    // parsed into number.
    EXPECT_EQ(create.attributes[0].value.bytes, "Local CS");
    EXPECT_EQ(create.attributes[1].value.type, ItemType::Integer);
    EXPECT_EQ(create.attributes[1].value.number, -12);
    EXPECT_EQ(create.attributes[2].name, "Activation Date");
    EXPECT_EQ(create.attributes[2].value.type, ItemType::DateTime);
    EXPECT_EQ(create.attributes[2].value.number, 1700000000);

    ClientOptions revoke;
    // The file form: --configFile stands in for the five explicit connection options, and the
    // section comes from kHead. The uid "u 1" is one argument, so its blank has to survive.
    ASSERT_TRUE(parseOptions(join(kHead, {"--operation", "revoke", "--configFile", "/etc/kmip.conf", "--uuid", "u 1"}),
                             revoke, error))
        << error;
    EXPECT_EQ(revoke.configFile, "/etc/kmip.conf");
    EXPECT_EQ(revoke.uid, "u 1");
}

// The reason names the first fault of the line: a later option does not hide it.
TEST(KmipClientOptions, IncompleteOrUnsafeCommandLinesAreRefused) {
    // Complete except for the connection. With kExplicit added it would be a valid line, so a case
    // built from both fails for the one thing it adds.
    const Args get = join(kHead, {"--operation", "get", "--uuid", "1"});
    struct Case {
        const char* name;
        Args args;
        // A part of the expected message, searched for anywhere in the error, so the rest of the
        // wording can change without touching the table.
        const char* says;
    };
    // The port cases append a second --port after the valid 5696 of kExplicit, so a bad repeat is
    // refused even when a good value came first. 4294967296 is 2 to the power of 32, one more than
    // 32 bits can hold. The date case has two faults, a bad date and no uid, and expects the date
    // to be named.
    const Case cases[] = {
        {"no operation", join(kHead, kExplicit), "--operation must be"},
        {"unknown operation", join(join(kHead, {"--operation", "destroy", "--uuid", "1"}), kExplicit),
         "--operation must be"},
        {"no connection", get, "give --hostname"},
        {"connection half given", join(get, {"--hostname", "h", "--port", "1"}), "give --hostname"},
        {"both connection forms", join(join(get, kExplicit), {"--configFile", "/f"}), "give one form only"},
        {"config file without section", {"--operation", "get", "--uuid", "1", "--configFile", "/f"},
         "needs --configSection"},
        {"create without length", join(join(kHead, {"--operation", "create", "--algorithm", "3"}), kExplicit),
         "create needs --algorithm and --length"},
        {"get without uid", join(join(kHead, {"--operation", "get"}), kExplicit), "get needs --uuid"},
        {"revoke with attributes",
         join(join(kHead, {"--operation", "revoke", "--uuid", "1", "--attribute", "TEXT_STRING", "x-a", "b"}),
              kExplicit),
         "revoke takes no --attribute"},
        {"port out of range", join(join(get, kExplicit), {"--port", "70000"}), "--port needs a number"},
        {"port not a number", join(join(get, kExplicit), {"--port", "56x"}), "--port needs a number"},
        {"pass-phrase on the command line", join(join(get, kExplicit), {"--passPhrase", "s3cret"}),
         "--passPhrase takes only -"},
        {"attribute of unknown type", join(join(get, kExplicit), {"--attribute", "BOOLEAN", "x-a", "1"}),
         "has type [BOOLEAN]"},
        {"date that is no number, before the uid that is missing",
         join(join(kHead, {"--attribute", "DATE_TIME", "x-a", "today", "--operation", "get"}), kExplicit),
         "needs a number, not [today]"},
        {"integer too wide", join(join(get, kExplicit), {"--attribute", "INTEGER", "x-a", "4294967296"}),
         "needs a number, not [4294967296]"},
        {"attribute cut short", join(join(get, kExplicit), {"--attribute", "TEXT_STRING", "x-a"}),
         "--attribute needs a type"},
        {"unknown option", join(join(get, kExplicit), {"--verbose", "1"}), "unknown option: --verbose"},
        {"value missing", join(join(get, kExplicit), {"--uuid"}), "missing value: --uuid"},
    };
    for (const Case& c : cases) {
        // Fresh for each case, so nothing parsed for one line can complete the next.
        ClientOptions options;
        std::string error;
        EXPECT_FALSE(parseOptions(c.args, options, error)) << c.name;
        EXPECT_NE(error.find(c.says), std::string::npos) << c.name << ": " << error;
    }
}

TEST(KmipClientOptions, NumbersAreTakenWithinTheirBounds) {
    // A valid line that already holds a port, an algorithm and a length. Each case appends one of
    // them again, and the later value must win: 5696 followed by "--port 65535" has to give 65535.
    const Args create = join(join(kHead, {"--operation", "create", "--algorithm", "3", "--length", "256"}), kExplicit);
    struct Case {
        const char* option;
        const char* value;
        bool taken;
    };
    // Port and length are tried on both bounds and one step outside: 1 and 65535 against 0 and
    // 65536, 8 and 65536 against 7 and 65537. The algorithm is tried at its lower bound alone.
    const Case cases[] = {
        {"--port", "1", true},         {"--port", "65535", true},    {"--port", "0", false},
        {"--port", "65536", false},    {"--algorithm", "1", true},   {"--algorithm", "0", false},
        {"--length", "8", true},       {"--length", "65536", true},  {"--length", "7", false},
        {"--length", "65537", false},  {"--length", "-8", false},
    };
    for (const Case& c : cases) {
        ClientOptions options;
        std::string error;
        const bool parsed = parseOptions(join(create, {c.option, c.value}), options, error);
        const std::string name = std::string(c.option) + " " + c.value;
        EXPECT_EQ(parsed, c.taken) << name << ": " << error;
        if (!c.taken) {
            // Searching backwards from position 0 can match only at the start, so this checks that
            // the message begins with the option's name.
            EXPECT_EQ(error.rfind(std::string(c.option) + " needs a number from ", 0), 0u) << name << ": " << error;
            continue;
        }
        // One side is made a std::string because comparing two const char pointers would compare
        // addresses, not text.
        const int taken = c.option == std::string("--port") ? options.connection.port
                          : c.option == std::string("--algorithm") ? options.algorithm
                                                                    : options.length;
        EXPECT_EQ(taken, std::stoi(c.value)) << name;
    }
}

TEST(KmipClientOptions, CipherTypesMapToKmipAlgorithms) {
    const std::pair<int, int> known[] = {{2, 0x10}, {3, 0x03}, {5, 0x19}, {6, 0x02}};
    for (const auto& [cipherType, expected] : known) {
        uint32_t algorithm = 0;
        EXPECT_TRUE(kmipAlgorithm(cipherType, algorithm)) << cipherType;
        EXPECT_EQ(algorithm, static_cast<uint32_t>(expected)) << cipherType;
    }
    // Values below, between and above the known ones; 4 is a gap inside the range, so a plain
    // range check in the mapping would fail here.
    for (int cipherType : {0, 1, 4, 7, 8}) {
        uint32_t algorithm = 0;
        EXPECT_FALSE(kmipAlgorithm(cipherType, algorithm)) << cipherType;
    }
}

// Gives each test a configuration file of its own, written and parsed in one step by read().
class KmipConfigFile : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test programs that run at the same time from writing to one
        // another's file.
        path = ::testing::TempDir() + "kmipclient-" + std::to_string(::getpid()) + ".conf";
    }
    void TearDown() override { std::filesystem::remove(path); }
    bool read(const std::string& text, const std::string& section, Connection& connection, std::string& error) {
        // The unnamed stream is destroyed at the end of this statement, which flushes and closes
        // the file before it is parsed. Opening it also truncates, so a second call in one test
        // replaces the earlier text.
        std::ofstream(path) << text;
        return readConfigSection(path, section, connection, error);
    }
    std::string path;
};

TEST_F(KmipConfigFile, ASectionGivesTheConnection) {
    Connection connection;
    std::string error;
    // The sections before and after hold a wrong hostname and port: a reader that ignored the
    // headers would end with port 1 instead of 5696. The text also covers both comment signs, an
    // empty line, and blanks around keys, values and the equals sign.
    ASSERT_TRUE(read("# servers\n[other]\nhostname = wrong\n\n[kmip1]\n hostname = kms.example.com \nport=5696\n"
                     "; files\ncert = /c.pem\nkey = /k.pem\nca = /ca.pem\ntimeout = 5\n[later]\nport = 1\n",
                     "kmip1", connection, error))
        << error;
    EXPECT_EQ(connection.hostname, "kms.example.com");
    EXPECT_EQ(connection.port, 5696);
    EXPECT_EQ(connection.cert, "/c.pem");
    EXPECT_EQ(connection.key, "/k.pem");
    EXPECT_EQ(connection.ca, "/ca.pem");
    EXPECT_EQ(connection.timeoutSeconds, 5);
}

TEST_F(KmipConfigFile, FaultyFilesAreRefused) {
    // Has no section header, so that a case can place it under the right section or a wrong one.
    // Lines appended to it land in the same section; "port = 0" thus follows a valid port and must
    // still be refused.
    const std::string full = "hostname = h\nport = 5696\ncert = c\nkey = k\nca = a\n";
    const std::pair<const char*, std::string> cases[] = {
        {"no such section", "[other]\n" + full},
        {"key missing", "[kmip1]\nhostname = h\nport = 5696\ncert = c\nkey = k\n"},
        {"bad port", "[kmip1]\n" + full + "port = 0\n"},
        {"bad time-out", "[kmip1]\n" + full + "timeout = soon\n"},
        {"unknown key", "[kmip1]\n" + full + "password = s3cret\n"},
        {"line of neither form", "[kmip1]\n" + full + "just text\n"},
    };
    for (const auto& [name, text] : cases) {
        Connection connection;
        std::string error;
        EXPECT_FALSE(read(text, "kmip1", connection, error)) << name;
        // A refusal must come with a reason, though its wording is left open here.
        EXPECT_FALSE(error.empty()) << name;
    }
    Connection connection;
    std::string error;
    // This name is never written by the fixture, so the file cannot be opened.
    EXPECT_FALSE(readConfigSection(path + ".missing", "kmip1", connection, error));
}

}  // namespace
}  // namespace kmip
