// The KMIP key provider running the real client tool against a real KMIP
// server (PyKMIP's, started on 127.0.0.1 with certificates made for the run).
// Skipped only where pykmip-server is not installed.
#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "keys/providers/KMIPCmd.h"
#include "keys/providers/KMIPKeyProvider.h"
#include "platform/crypto/ZKPassword.h"
#include "platform/log/LogSink.h"
#include "platform/process/ZkProcess.h"
#include "tests/keys/KeysTestKit.h"

// POSIX leaves it to the program to declare this. It is passed to posix_spawn, so the server
// inherits this process's environment, including the HOME set before it starts.
extern char** environ;

namespace {

namespace fs = std::filesystem;

// Its presence decides whether the suite runs: without it no server is started and SetUp skips the
// tests.
const char* const kServerProgram = "/usr/bin/pykmip-server";
// Used twice and must be the same both times: it locks the client key when the certificates are
// made, and SetUp encrypts it into the provider's properties so that the tool can unlock that key.
const char* const kKeyPassPhrase = "client key pass";

// The zeroed address asks for port 0, for which the kernel picks a free port; getsockname then
// tells which one. The socket is closed again so that a server can bind the port, or so that
// nothing listens there.
int freePort() {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size);
    close(fd);
    return ntohs(address.sin_port);
}

// Tells whether something listens on the loopback port, by connecting and closing at once. Each
// call uses a new socket, since one whose connect failed is not fit for another try.
bool accepts(int port) {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool connected = connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    close(fd);
    return connected;
}

// A file that cannot be opened gives an empty string, so it can be used in failure messages before
// a log exists.
std::string readFile(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// A CA, a server certificate for 127.0.0.1 and a client certificate whose key is under a pass-phrase.
void makeCertificates(const std::string& dir) {
    // The CA has to be made first, because the two later commands sign with its certificate and
    // key. The CA and server keys carry no pass-phrase, as nobody is there to type one; the client
    // key does, so that the tool has to unlock it.
    const std::string ca = dir + "/ca.pem", caKey = dir + "/ca.key";
    const std::vector<std::vector<std::string>> commands = {
        {"openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", caKey, "-out", ca, "-days", "2",
         "-subj", "/CN=archmgr test KMIP CA"},
        {"openssl", "req", "-newkey", "rsa:2048", "-nodes", "-keyout", dir + "/server.key", "-out",
         dir + "/server.pem", "-days", "2", "-subj", "/CN=127.0.0.1", "-CA", ca, "-CAkey", caKey, "-addext",
         "subjectAltName=IP:127.0.0.1", "-addext", "extendedKeyUsage=serverAuth"},
        {"openssl", "req", "-newkey", "rsa:2048", "-passout", std::string("pass:") + kKeyPassPhrase, "-keyout",
         dir + "/client.key", "-out", dir + "/client.pem", "-days", "2", "-subj", "/CN=archmgr", "-CA", ca, "-CAkey",
         caKey, "-addext", "extendedKeyUsage=clientAuth"},
    };
    // Taken by copy because the list is const and the program name is replaced by its full path.
    for (auto argv : commands) {
        argv[0] = "/usr/bin/openssl";
        std::string output, errors;
        ASSERT_EQ(ZkProcess::system(argv, "", output, &errors, 60000), 0) << errors;
    }
}

// One server serves the whole suite, so its address and folder are static and keys made by one
// test stay on it for the next. The properties belong to a single test and are filled anew by
// SetUp.
class KmipServer : public zk::test::KeysTest {
protected:
    static void SetUpTestSuite() {
        // Returning here leaves s_server at 0 and s_dir empty, which SetUp and TearDownTestSuite
        // take as the sign that nothing was started.
        if (!fs::exists(kServerProgram)) return;
        // Absolute, so that the paths written into configuration files do not depend on a child's
        // working directory. The process id keeps parallel runs apart.
        s_dir = fs::absolute(KMIP_TEST_DIR "/kmip-server-" + std::to_string(getpid())).string();
        fs::remove_all(s_dir);
        fs::create_directories(s_dir + "/policies");
        makeCertificates(s_dir);
        // The provider runs the tool from the data folder of the home it sees.
        setenv("HOME", s_dir.c_str(), 1);
        // Puts the freshly built tool where the provider looks for it. The path is asked for after
        // HOME has been changed, and its parent folder must exist before the link can be made.
        const std::string toolPath = KMIPCmd::getKMIPCmdInstance()->getToolPath();
        fs::create_directories(fs::path(toolPath).parent_path());
        fs::create_symlink(KMIPCLIENT_PATH, toolPath);
        s_port = freePort();
        // Helpers whose parent dies are handed to this process instead of init, so the waitpid
        // loop at the end can collect them too.
        prctl(PR_SET_CHILD_SUBREAPER, 1);
        startServer();
    }
    // The server runs helper processes of its own: the whole process group
    // goes, and this process, their reaper, collects every one of them.
    static void TearDownTestSuite() {
        // The guard matters: with s_server at 0 the call would be kill(0, SIGKILL), which hits the
        // test's own process group. A negative id addresses the group that the server leads.
        if (s_server > 0) {
            kill(-s_server, SIGKILL);
            // Reaps one process of the group per turn and ends when waitpid returns -1, that is,
            // when no child of that group is left.
            while (waitpid(-s_server, nullptr, 0) > 0) {
            }
        }
        if (!s_dir.empty()) fs::remove_all(s_dir);
    }
    static void startServer() {
        // The unnamed stream closes at the end of the statement, so the configuration is complete
        // on disk before the server is spawned.
        std::ofstream(s_dir + "/server.conf")
            << "[server]\nhostname=127.0.0.1\nport=" << s_port << "\ncertificate_path=" << s_dir
            << "/server.pem\nkey_path=" << s_dir << "/server.key\nca_path=" << s_dir
            << "/ca.pem\nauth_suite=TLS1.2\nenable_tls_client_auth=True\npolicy_path=" << s_dir
            << "/policies\nlogging_level=INFO\ndatabase_path=" << s_dir << "/pykmip.db\n";
        const std::string config = s_dir + "/server.conf", log = s_dir + "/server.log";
        const std::string output = s_dir + "/server.out";
        // The array only points into the strings above, so they are named variables that live past
        // the spawn. The null marks the end of the list.
        const char* argv[] = {kServerProgram, "-f", config.c_str(), "-l", log.c_str(), nullptr};
        posix_spawnattr_t attributes;
        posix_spawnattr_init(&attributes);
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
        // Group 0 means a new group whose id is the child's own process id; that is why -s_server
        // reaches the server together with its helpers.
        posix_spawnattr_setpgroup(&attributes, 0);
        posix_spawn_file_actions_t files;
        posix_spawn_file_actions_init(&files);
        posix_spawn_file_actions_addopen(&files, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&files, STDOUT_FILENO, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        // Must come after the open of standard output: the actions run in order, and an earlier
        // dup2 would send errors to the test's own output.
        posix_spawn_file_actions_adddup2(&files, STDOUT_FILENO, STDERR_FILENO);
        const int spawned = posix_spawn(&s_server, kServerProgram, &files, &attributes, const_cast<char**>(argv), environ);
        posix_spawn_file_actions_destroy(&files);
        posix_spawnattr_destroy(&attributes);
        // posix_spawn returns the error number itself instead of setting errno, so 0 is the one
        // success value.
        ASSERT_EQ(spawned, 0);
        // Waits until the server listens: up to 300 tries with 100 ms between them, about 30
        // seconds, but it stops at the first connection accepted. If it never comes up, the check
        // below prints the server's output and log.
        for (int i = 0; i < 300 && !accepts(s_port); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(100));
        ASSERT_TRUE(accepts(s_port)) << readFile(output) << readFile(log);
    }

    void SetUp() override {
        if (s_server <= 0) GTEST_SKIP() << "pykmip-server is not installed (Debian package python3-pykmip)";
        KeysTest::SetUp();
        properties.host = "127.0.0.1";
        properties.port = s_port;
        properties.certFile = s_dir + "/client.pem";
        properties.keyFile = s_dir + "/client.key";
        properties.caFile = s_dir + "/ca.pem";
        ASSERT_EQ(ZKPassword::encrypt(kKeyPassPhrase, properties.certPassword), ZKPassword::kOk);
    }

    // Built anew for each call from the properties as they stand, so a test can change a property
    // and the next call uses it.
    KMIPKeyProvider provider() { return KMIPKeyProvider("kmip1", 3, 256, properties, 12, 1, nullptr); }
    int create(CreateMasterKeyRet_t& ret) { return createKey(provider(), 4, kEntityCompany, ret); }
    int get(const std::string& uid, GetMasterKeyRet_t& ret) { return getKey(provider(), uid, ret); }
    int revoke(const std::string& uid) { return revokeKey(provider(), uid); }
    static std::string toolLog() { return readFile(zk::log::logDirectory() + "/KMIPClient.log"); }

    static inline std::string s_dir;
    static inline int s_port = 0;
    static inline pid_t s_server = 0;
    ProviderProperties properties;
};

TEST_F(KmipServer, KeysAreCreatedFetchedAndRevokedOnTheServer) {
    CreateMasterKeyRet_t created;
    ASSERT_EQ(create(created), 0) << toolLog();
    EXPECT_FALSE(created.masterKeyId.empty());
    // 256 bits are 32 bytes, written as two hex digits each, which makes 64.
    EXPECT_EQ(created.masterKeyHex.size(), 64u);  // 256 bits
    EXPECT_EQ(created.masterKeyHex.find_first_not_of("0123456789abcdef"), std::string::npos);

    GetMasterKeyRet_t got;
    ASSERT_EQ(get(created.masterKeyId, got), 0) << toolLog();
    EXPECT_EQ(got.masterKeyHex, created.masterKeyHex);

    // The same server named by a section of a configuration file.
    std::ofstream(s_dir + "/client.conf") << "[kmip1]\nhostname = 127.0.0.1\nport = " << s_port << "\ncert = " << s_dir
                                          << "/client.pem\nkey = " << s_dir << "/client.key\nca = " << s_dir
                                          << "/ca.pem\n";
    // Host and port stay set beside the file. The tool refuses a line with both connection forms,
    // so this succeeds only if the provider passes the file form alone.
    properties.configFile = s_dir + "/client.conf";
    GetMasterKeyRet_t again;
    ASSERT_EQ(get(created.masterKeyId, again), 0) << toolLog();
    EXPECT_EQ(again.masterKeyHex, created.masterKeyHex);

    EXPECT_EQ(revoke(created.masterKeyId), 0) << toolLog();
    EXPECT_NE(revoke(created.masterKeyId), 0);  // no longer active

    // Read after all the calls, so it covers creating, both fetches and the revocations. The key's
    // id may be logged; the key itself and the pass-phrase must not be.
    const std::string written = toolLog();
    EXPECT_NE(written.find("revoked key [" + created.masterKeyId + "]"), std::string::npos);
    EXPECT_EQ(written.find(created.masterKeyHex), std::string::npos);
    EXPECT_EQ(written.find(kKeyPassPhrase), std::string::npos);
}

TEST_F(KmipServer, FailuresReachTheProviderAsFailures) {
    GetMasterKeyRet_t got;
    // The provider answers 181 for each failure in this test, so the code alone does not tell them
    // apart; where the cause matters, a log is searched as well.
    EXPECT_EQ(get("no-such-key", got), 181);
    EXPECT_TRUE(log.contains("Failed to invoke KMIP cmd. Error [ErrorCode=1 "));

    // A server certificate that does not name the host it was reached by.
    properties.host = "localhost";
    EXPECT_EQ(get("1", got), 181);
    properties.host = "127.0.0.1";

    // A wrong pass-phrase leaves the client key locked.
    ASSERT_EQ(ZKPassword::encrypt("wrong", properties.certPassword), ZKPassword::kOk);
    EXPECT_EQ(get("1", got), 181);
    ASSERT_EQ(ZKPassword::encrypt(kKeyPassPhrase, properties.certPassword), ZKPassword::kOk);

    // Nothing listens.
    properties.port = freePort();
    EXPECT_EQ(get("1", got), 181);
    EXPECT_NE(toolLog().find("cannot connect to 127.0.0.1:" + std::to_string(properties.port) + ": "),
              std::string::npos);

    // A command line or a configuration file that the tool refuses (1001) before it connects.
    properties.port = 70000;
    EXPECT_EQ(get("1", got), 181);
    // 70000 lies above 65535, the highest port, and the tool's own message has to arrive in the
    // provider's log.
    EXPECT_TRUE(log.contains("Error [ErrorCode=1001 --port needs a number from 1 to 65535, not [70000]"));
    // The port is still 70000, yet the error expected now is about the file, as the explicit
    // connection is no longer what the tool is given.
    properties.configFile = s_dir + "/missing.conf";
    EXPECT_EQ(get("1", got), 181);
    EXPECT_TRUE(log.contains("Error [ErrorCode=1001 cannot read the configuration file [" + properties.configFile));

    // A peer that takes the connection and never answers.
    const int silent = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    ASSERT_EQ(bind(silent, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    // No accept is needed: the kernel completes connections for a listening socket by itself. The
    // tool therefore connects, then waits for a TLS answer that never comes.
    ASSERT_EQ(listen(silent, 4), 0);
    getsockname(silent, reinterpret_cast<sockaddr*>(&address), &size);
    // Sets a time-out of 1 second for the tool. The limit of 10 seconds below leaves room for
    // starting the process while still catching a call that hangs.
    std::ofstream(s_dir + "/silent.conf") << "[kmip1]\nhostname = 127.0.0.1\nport = " << ntohs(address.sin_port)
                                          << "\ncert = " << s_dir << "/client.pem\nkey = " << s_dir
                                          << "/client.key\nca = " << s_dir << "/ca.pem\ntimeout = 1\n";
    properties.configFile = s_dir + "/silent.conf";
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(get("1", got), 181);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
    // Closed only after the call, since closing it earlier would end the connection and the tool
    // would see that instead of silence.
    close(silent);
    EXPECT_NE(toolLog().find("timed out"), std::string::npos);
}

}  // namespace
