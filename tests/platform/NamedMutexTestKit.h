#pragma once
// Test helpers for named locks: a private run folder, a fake clock whose sleeps
// advance it, and a child process that holds a named mutex until told to let go.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/seams/Seams.h"
#include "platform/settings/Settings.h"
#include "platform/sync/ZkNamedMutex.h"

namespace zk::test {

// Points the run folder at a fresh temporary folder for one test.
class PrivateRunFolder {
public:
    PrivateRunFolder() {
        char pattern[] = "/tmp/archmgr_mutex_XXXXXX";
        const char* made = ::mkdtemp(pattern);
        EXPECT_NE(made, nullptr);
        m_path = std::string(pattern) + "/run";
        zk::settings::set("Platform", "RUN_DIR", m_path);
    }
    ~PrivateRunFolder() {
        zk::settings::erase("Platform", "RUN_DIR");
        std::string cmd = "rm -rf '" + above() + "'";
        (void)std::system(cmd.c_str());
    }
    const std::string& path() const { return m_path; }
    // The temporary folder that holds the run folder.
    std::string above() const { return m_path.substr(0, m_path.size() - 4); }

private:
    std::string m_path;
};

// Monotonic clock that moves only when someone sleeps; counts the slept time.
class FakeClock {
public:
    FakeClock() {
        zk::seams::setMonotonicMicros([this] { return m_micros.load(); });
        zk::seams::setSleeper([this](uint64_t ms) {
            m_micros += ms * 1000;
            m_slept += ms;
        });
    }
    ~FakeClock() { zk::seams::resetAll(); }
    uint64_t sleptMillis() const { return m_slept.load(); }

private:
    std::atomic<uint64_t> m_micros{1000000};
    std::atomic<uint64_t> m_slept{0};
};

// A child process that takes a lock and keeps it until release(): the named
// mutex, or whatever a take function takes.
class ForkedHolder {
public:
    // Runs in the child: takes the lock and gives back what lets it go (empty
    // when it took none, which fails the test).
    using Take = std::function<std::function<void()>()>;

    explicit ForkedHolder(const std::string& name)
        : ForkedHolder(Take([name] {
              auto mutex = std::make_shared<ZkNamedMutex>(name.c_str());
              mutex->lock();
              return std::function<void()>([mutex] { mutex->unlock(); });
          })) {}

    explicit ForkedHolder(const Take& take) {
        int toParent[2], toChild[2];
        EXPECT_EQ(::pipe(toParent), 0);
        EXPECT_EQ(::pipe(toChild), 0);
        m_pid = ::fork();
        if (m_pid == 0) {
            ::close(toParent[0]);
            ::close(toChild[1]);
            const std::function<void()> letGo = take();
            char byte = letGo ? 'L' : 'F';
            (void)!::write(toParent[1], &byte, 1);
            (void)!::read(toChild[0], &byte, 1);
            if (letGo) letGo();
            ::_exit(letGo ? 0 : 1);
        }
        ::close(toParent[1]);
        ::close(toChild[0]);
        m_toChild = toChild[1];
        char byte = 0;
        EXPECT_EQ(::read(toParent[0], &byte, 1), 1);
        EXPECT_EQ(byte, 'L');
        ::close(toParent[0]);
    }
    // Lets the child release the mutex and waits for it to end.
    void release() {
        if (m_pid <= 0) return;
        char byte = 'U';
        (void)!::write(m_toChild, &byte, 1);
        ::close(m_toChild);
        int status = 0;
        ::waitpid(m_pid, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        m_pid = -1;
    }
    ~ForkedHolder() { release(); }

private:
    pid_t m_pid = -1;
    int m_toChild = -1;
};

// Runs work in a child process: its exit code (what work returns), or -1
// when the child did not end normally.
inline int exitCodeInChild(const std::function<int()>& work) {
    const pid_t pid = ::fork();
    if (pid == 0) ::_exit(work());
    int status = 0;
    if (pid < 0 || ::waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

// Whether this process may play another local user: root, with setpriv at hand.
inline bool canRunAsAnotherUser() { return ::geteuid() == 0 && std::system("command -v setpriv >/dev/null") == 0; }

// Runs a shell command as the user and group given (no other groups): true when it exits 0.
inline bool runAs(uid_t user, gid_t group, const std::string& command) {
    const std::string line = "setpriv --reuid=" + std::to_string(user) + " --regid=" + std::to_string(group) +
                             " --clear-groups -- sh -c '" + command + "'";
    return std::system(line.c_str()) == 0;
}

}  // namespace zk::test
