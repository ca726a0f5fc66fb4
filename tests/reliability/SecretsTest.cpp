// The key roads with every log at its most verbose: no log file, and no
// argument vector of the KMIP client tool, holds a key, pass-phrase or
// password that the roads used, as it is or in hex.
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "frame/ArchiveManagerHX.h"
#include "keys/providers/KMIPCmd.h"
#include "keys/providers/KMIPKeyProvider.h"
#include "keys/providers/MasterKeyRecords.h"
#include "platform/crypto/ZKPassword.h"
#include "platform/crypto/Zkc.h"
#include "platform/log/LogSink.h"
#include "platform/net/zksDatabuf.h"
#include "programs/road/RoadStream.h"
#include "service/keyexchange/KeyExchangeMsgs.h"
#include "tests/road/RoadTestKit.h"
#include "tests/support/OwnSql.h"

namespace {

namespace fs = std::filesystem;

// Before anything logs: the level is read once per process.
const bool kVerbose = [] {
    // Set while the program's globals are initialised, so ahead of main and the fixtures.
    zk::settings::set("EventManager", "ARCHIVE_DEBUG_LEVEL", "100");
    return true;
}();

// The digits choose the case and must be 16 characters. Byte 0x3f gives '3' from its high half and
// 'f' from its low half.
std::string hex(const unsigned char* data, size_t size, const char* digits) {
    std::string text;
    for (size_t i = 0; i < size; ++i) text += {digits[data[i] >> 4], digits[data[i] & 15]};
    return text;
}

// A file that cannot be opened reads as empty text.
std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The tests run a road or a key request, register the secrets it used with secret(), and then scan
// folders with leaks(). The scan knows just what is registered by then, so registering has to come
// first.
class Secrets : public roadtest::RoadFolder {
protected:
    void SetUp() override {
        RoadFolder::SetUp();
        zk::settings::set("Hubrix", "ARCHIVE_DIAGNOSTIC_LOGGING", "1");
    }

    // A secret in the forms a line could print it: as it is and in hex of either case.
    void secret(const std::string& what, const std::string& value) {
        // An empty value would be worse still: find() succeeds at position 0 for it, so every file
        // would count as a leak.
        if (value.size() < 6) return;  // too short to tell from other text
        const auto* bytes = reinterpret_cast<const unsigned char*>(value.data());
        for (const std::string& form :
             {value, hex(bytes, value.size(), "0123456789abcdef"), hex(bytes, value.size(), "0123456789ABCDEF")})
            m_secrets.push_back({what, form});
    }
    // Takes the bytes by their size, so a zero byte inside a key does not cut it short.
    void secret(const std::string& what, const ZkcBucket& key) {
        secret(what, std::string(reinterpret_cast<const char*>(key.getData()), key.getSize()));
    }

    // Each secret found in a file of the folder: "<what> in <file>".
    std::vector<std::string> leaks(const fs::path& folder) const {
        std::vector<std::string> found;
        // With an error code a missing folder gives no entries instead of an exception, and so no
        // leaks. The tests therefore check separately that there was something to scan.
        std::error_code ec;
        for (const auto& entry : fs::recursive_directory_iterator(folder, ec)) {
            if (!entry.is_regular_file()) continue;
            const std::string text = readFile(entry.path());
            // Each form is searched on its own, so one secret can be listed more than once for a
            // file. The result names the secret and never its value, which keeps it out of the
            // test's output.
            for (const auto& [what, form] : m_secrets)
                if (text.find(form) != std::string::npos) found.push_back(what + " in " + entry.path().string());
        }
        return found;
    }

    // The log folder holds lines (so that a scan of it tells something).
    static uintmax_t logBytes() {
        uintmax_t bytes = 0;
        std::error_code ec;
        for (const auto& entry : fs::recursive_directory_iterator(zk::log::logDirectory(), ec))
            if (entry.is_regular_file()) bytes += entry.file_size();
        return bytes;
    }

    // Registers the contents of the key files in the catalogue's key folder. Call it after
    // openCatalog and prepareRun, as the tests do.
    void keyFiles() {
        for (const char* name : {"password.key", "builtin-passphrase.key", "synthfull-passphrase.key"}) {
            // Line ends at the end of the file are no part of the secret; left on, they would hide
            // a match in the middle of a log line.
            std::string text = readFile(folder + "/catalog-keys/" + name);
            while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
            secret(name, text);
        }
    }

    // What the secret is, then one form of it to search for.
    std::vector<std::pair<std::string, std::string>> m_secrets;
};

TEST_F(Secrets, TheEncryptedRoadAndTheKeyRequestsLogNoKeyPassPhraseOrPassword) {
    std::string error;
    road::Jobs jobs;
    ASSERT_EQ(road::openCatalog(catalogPath, error), 0) << error;
    ASSERT_EQ(road::prepareRun(road::kEncrypted, 1, jobs, error), 0) << error;
    zk::db::DBRowValues row;
    ASSERT_EQ(zk::test::queryOneRow(nullptr, "SELECT client_password FROM APP_Client WHERE id = ?1",
                                    {static_cast<long long>(road::kMediaAgent)}, row, &error),
              0)
        << error;
    road::StreamShape shape{road::kEncrypted, 2, 2, 1 << 20, "", nullptr};
    // The catalogue holds this password encrypted. The stream needs it in plain text, and that
    // plain text is also what the logs are searched for below.
    ASSERT_EQ(ZKPassword::decrypt(zk::db::asText(row[0]), shape.mediaAgentPassword), ZKPassword::kOk);
    road::Tally tally;
    road::RoadStream stream(shape, jobs, tally);
    ASSERT_EQ(stream.backup(), "");
    ASSERT_EQ(stream.restore(), "");
    ASSERT_EQ(stream.keysMatched(), 2u);
    for (const road::WrittenFile& file : stream.files()) secret("a data key", file.backupKey);
    secret("the media agent's network password", shape.mediaAgentPassword);
    keyFiles();

    // A restore pass-phrase handed to the other host process.
    const std::string phrase = "restore words " + hex(Zkc::getRand(8).getData(), 8, "0123456789abcdef");
    // The wrapped bytes include the terminating zero: the phrase has 14 characters and 16 hex
    // digits, so 31 bytes are wrapped. The search uses the 30 without the zero, as a log would
    // print them.
    std::string stored =
        Zkc::wrapKeyToHex(ZkcBucket(reinterpret_cast<const unsigned char*>(phrase.c_str()), phrase.size() + 1), false);
    secret("a restore pass-phrase", phrase);
    InProcessNetwork net("", InProcessPeer::LocalHostProcess);
    ZkSessionSend session(&net);
    ArchiveManagerHX service(&session);
    int replies = 0;
    net.setSink([&](uint64_t, uint64_t, const void*, size_t) { ++replies; });
    // The request is built from a pointer into stored, which therefore has to stay alive until the
    // post returns.
    ZKA_RememberRestorePassPhraseReq_t remember{jobs.restoreJob, stored.data()};
    zksDatabuf buffer{sizeof remember, sizeof remember, 0, &remember};
    service.post(0x0D0000B7, 0, &buffer);
    EXPECT_EQ(replies, 1);

    EXPECT_GT(logBytes(), 0u);
    for (const std::string& leak : leaks(zk::log::logDirectory())) ADD_FAILURE() << leak;
}

// A shell script takes the place of the KMIP tool, records its arguments and answers with a known
// key. The provider then creates a master key through it, and both the recorded arguments and the
// logs are searched.
TEST_F(Secrets, TheKmipToolGetsNeitherItsPassPhraseNorTheKeyOnItsCommandLine) {
    std::string error;
    road::Jobs jobs;
    ASSERT_EQ(road::openCatalog(catalogPath, error), 0) << error;
    ASSERT_EQ(road::prepareRun(road::kPlain, 1, jobs, error), 0) << error;
    const fs::path tool = KMIPCmd::getKMIPCmdInstance()->getToolPath();
    fs::create_directories(tool.parent_path());
    const std::string keyHex = hex(Zkc::getRand(32).getData(), 32, "0123456789abcdef");
    // The script writes its arguments, one per line, to argv beside itself, and drains its
    // standard input so that a caller writing there finds a reader. The temporary stream closes at
    // the end of the statement, so the script is complete before it is run.
    std::ofstream(tool) << "#!/bin/sh\n"
                           "printf '%s\\n' \"$0\" \"$@\" > \"$(dirname \"$0\")/argv\"\n"
                           "cat > /dev/null\n"
                           "echo 'ErrorCode=0 uid-7 " << keyHex << "'\n";
    fs::permissions(tool, fs::perms::owner_all);

    const std::string phrase = "certificate words " + hex(Zkc::getRand(8).getData(), 8, "0123456789abcdef");
    ProviderProperties properties;
    properties.host = "kmip.example.com";
    properties.port = 5696;
    properties.certFile = folder + "/client.pem";
    // The properties carry the pass-phrase encrypted; the plain phrase is what must not turn up.
    ASSERT_EQ(ZKPassword::encrypt(phrase, properties.certPassword), ZKPassword::kOk);
    CreateMasterKeyArgs_t args;
    args.entityId = 4;
    args.entityType = kEntityCompany;
    CreateMasterKeyRet_t created;
    ASSERT_EQ(KMIPKeyProvider("kmip1", 3, 256, properties, 12, 1, nullptr).createMasterKey(args, created), 0);
    // Shows that the key came from the script's answer and so passed through the code whose logs
    // are searched.
    ASSERT_EQ(created.masterKeyHex, keyHex);
    secret("the certificate's pass-phrase", phrase);
    // Added directly because the key is already hex text; secret() would also search for the hex
    // of that hex.
    m_secrets.push_back({"the master key", keyHex});
    keyFiles();

    // Proves that the script ran; without its argument file the scan of the tool's folder would
    // pass with nothing to look at.
    ASSERT_TRUE(fs::exists(tool.parent_path() / "argv"));
    for (const std::string& leak : leaks(tool.parent_path())) {
        if (leak.find("/KMIPClient") == std::string::npos) ADD_FAILURE() << leak;  // the stand-in holds the key itself
    }
    EXPECT_GT(logBytes(), 0u);
    for (const std::string& leak : leaks(zk::log::logDirectory())) ADD_FAILURE() << leak;
}

}  // namespace
