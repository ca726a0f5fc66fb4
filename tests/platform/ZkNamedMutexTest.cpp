#include <gtest/gtest.h>

#include <cstdio>
#include <stdexcept>
#include <sys/stat.h>
#include <memory>
#include <system_error>
#include <thread>
#include <unistd.h>

#include "platform/sync/ZkNamedMutex.h"
#include "tests/platform/NamedMutexTestKit.h"

TEST(ZkNamedMutex, NamesStayInsideTheRunFolder) {
    struct Case {
        std::string name;
        std::string file;
    };
    const Case cases[] = {
        {"ArchEncKeysInsert", "mutex_ArchEncKeysInsert.lock"},
        {"123456", "mutex_123456.lock"},
        {"", "mutex_.lock"},
        {"../etc/passwd", "mutex_%2E%2E%2Fetc%2Fpasswd.lock"},
        {"a b\\c", "mutex_a%20b%5Cc.lock"},
        {std::string("x\0y", 3), "mutex_x%00y.lock"},
    };
    for (const Case& c : cases) EXPECT_EQ(ZkNamedMutex::fileNameOf(c.name), c.file) << c.name;
    EXPECT_THROW(ZkNamedMutex::fileNameOf(std::string(100, '/')), std::invalid_argument);
}

// Made 0700 even under a umask that would leave the folder unwritable.
TEST(ZkNamedMutex, CreatesAPrivateRunFolder) {
    zk::test::PrivateRunFolder folder;
    const mode_t umaskBefore = ::umask(0277);
    EXPECT_NO_THROW(ZkNamedMutex("../escape"));
    ::umask(umaskBefore);
    struct stat st{};
    ASSERT_EQ(::stat(folder.path().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_EQ(::stat((folder.path() + "/mutex_%2E%2E%2Fescape.lock").c_str(), &st), 0);
}

// A link on the way, the run folder itself or a folder above it, could be
// pointed elsewhere by whoever may change it.
TEST(ZkNamedMutex, RefusesARunFolderReachedThroughASymlink) {
    for (const char* below : {"", "/run"}) {
        zk::test::PrivateRunFolder folder;
        std::string elsewhere = folder.path() + "_elsewhere";
        std::string link = folder.path() + "_link";
        ASSERT_EQ(::mkdir(elsewhere.c_str(), 0700), 0);
        ASSERT_EQ(::symlink(elsewhere.c_str(), link.c_str()), 0);
        zk::settings::set("Platform", "RUN_DIR", link + below);
        EXPECT_THROW(ZkNamedMutex("redirected"), std::system_error) << below;
        struct stat st{};
        EXPECT_NE(::stat((elsewhere + below + "/mutex_redirected.lock").c_str(), &st), 0) << below;
    }
}

// Another user who may enter the run folder could hold or replace our lock files.
TEST(ZkNamedMutex, RefusesARunFolderThatIsNotOursAlone) {
    struct Case {
        mode_t mode;
        uid_t owner;
    };
    const Case cases[] = {{0777, ::geteuid()}, {0750, ::geteuid()}, {0701, ::geteuid()}, {0700, 4321}};
    for (const Case& c : cases) {
        if (c.owner != ::geteuid() && ::geteuid() != 0) continue;  // needs chown
        zk::test::PrivateRunFolder folder;
        ASSERT_EQ(::mkdir(folder.path().c_str(), 0700), 0);
        ASSERT_EQ(::chmod(folder.path().c_str(), c.mode), 0);
        ASSERT_EQ(::chown(folder.path().c_str(), c.owner, static_cast<gid_t>(-1)), 0);
        EXPECT_THROW(ZkNamedMutex("shared"), std::system_error) << std::oct << c.mode << " " << c.owner;
        struct stat st{};
        EXPECT_NE(::stat((folder.path() + "/mutex_shared.lock").c_str(), &st), 0);
    }
}

// Whoever may rename the entries of a folder above the run folder can move the
// run folder aside while a lock is held in it: the next process would make a
// fresh one and take the same lock. Such a folder is named in the refusal, and
// nothing is made inside it.
TEST(ZkNamedMutex, RefusesAFolderAboveThatOthersCouldChange) {
    struct Case {
        mode_t mode;
        uid_t owner;
        const char* below;  // the run folder's path under the folder of the case
        bool refused;
    };
    const uid_t me = ::geteuid();
    const Case cases[] = {
        {0777, me, "/run", true},
        {0770, me, "/run", true},
        {0757, me, "/locks/run", true},  // two folders up
        {01777, me, "/run", false},      // sticky, as /tmp
        {01777, me, "/locks/run", false},
        {0755, 4321, "/run", true},   // another user's
        {01777, 4321, "/run", true},  // its owner may rename anything in it
    };
    for (const Case& c : cases) {
        if (c.owner != me && me != 0) continue;  // needs chown
        zk::test::PrivateRunFolder folder;
        const std::string above = folder.above();
        ASSERT_EQ(::chmod(above.c_str(), c.mode), 0);
        ASSERT_EQ(::chown(above.c_str(), c.owner, static_cast<gid_t>(-1)), 0);
        zk::settings::set("Platform", "RUN_DIR", above + c.below);
        char what[64];
        std::snprintf(what, sizeof what, "%04o owner %u %s", static_cast<unsigned>(c.mode),
                      static_cast<unsigned>(c.owner), c.below);
        try {
            ZkNamedMutex mutex("above");
            EXPECT_FALSE(c.refused) << what;
            EXPECT_TRUE(mutex.lock(0)) << what;
            mutex.unlock();
        } catch (const std::system_error& e) {
            EXPECT_TRUE(c.refused) << what << ": " << e.what();
            EXPECT_NE(std::string(e.what()).find("the folder " + above + " (mode "), std::string::npos) << e.what();
            struct stat st{};
            EXPECT_NE(::stat((above + c.below).c_str(), &st), 0) << what;
        }
    }
}

// The fault as another local user plays it: that user makes the folder above
// the run folder (0777), and moves the run folder aside while this process
// holds job1 there; the next process must not get job1.
TEST(ZkNamedMutex, AnotherUserCannotSplitALockThroughTheFolderAbove) {
    if (!zk::test::canRunAsAnotherUser()) GTEST_SKIP() << "needs root and setpriv";
    const uid_t nobody = 65534;
    zk::test::PrivateRunFolder shared;
    ASSERT_EQ(::chmod(shared.above().c_str(), 01777), 0);  // a folder every user may add to, as /tmp
    const std::string above = shared.above() + "/archmgr";
    ASSERT_TRUE(zk::test::runAs(nobody, nobody, "mkdir -m 0777 " + above));
    zk::settings::set("Platform", "RUN_DIR", above + "/run");

    std::string refusal;
    std::unique_ptr<ZkNamedMutex> first;
    try {
        first = std::make_unique<ZkNamedMutex>("job1");
        first->lock();
    } catch (const std::system_error& e) {
        refusal = e.what();
    }
    zk::test::runAs(nobody, nobody, "mv " + above + "/run " + above + "/moved 2>/dev/null");
    const int second = zk::test::exitCodeInChild([] {
        try {
            ZkNamedMutex mutex("job1");
            return mutex.lock(0) ? 0 : 1;  // 0: "taken"
        } catch (const std::system_error&) {
            return 2;
        }
    });
    EXPECT_EQ(second, 2) << "0: the second process took job1 while the first held it";
    EXPECT_NE(refusal.find("the folder " + above + " (mode 0777, owner 65534)"), std::string::npos) << refusal;
}

TEST(ZkNamedMutex, CountsLevelsAndIgnoresAnExtraUnlock) {
    zk::test::PrivateRunFolder folder;
    ZkNamedMutex first("levels");
    ZkNamedMutex second("levels");
    first.unlock();
    EXPECT_EQ(first.getLockCnt(), 0u);
    ASSERT_TRUE(first.lock(0));
    first.lock();
    ASSERT_TRUE(first.lock(0));  // a timed lock of a held one is a level too
    EXPECT_EQ(first.getLockCnt(), 3u);
    first.unlock();
    EXPECT_FALSE(second.lock(0));  // another object of the name, even in this process
    first.unlock();
    EXPECT_FALSE(second.lock(0));
    first.unlock();
    EXPECT_TRUE(second.lock(0));
    second.unlock();
}

// The catalogue's busy wait asks this to tell a thread that others may queue behind.
TEST(ZkNamedMutex, CountsTheLocksTheCallingThreadHolds) {
    zk::test::PrivateRunFolder folder;
    auto first = std::make_unique<ZkNamedMutex>("held-a");
    ZkNamedMutex second("held-b"), rival("held-b");
    EXPECT_EQ(ZkNamedMutex::heldByThisThread(), 0);
    first->lock();
    first->lock();  // a second level of one lock counts once
    ASSERT_TRUE(second.lock(0));
    EXPECT_FALSE(rival.lock(0));  // a try that fails holds nothing
    EXPECT_EQ(ZkNamedMutex::heldByThisThread(), 2);
    std::thread([] { EXPECT_EQ(ZkNamedMutex::heldByThisThread(), 0); }).join();
    first->unlock();
    EXPECT_EQ(ZkNamedMutex::heldByThisThread(), 2);
    second.unlock();
    EXPECT_EQ(ZkNamedMutex::heldByThisThread(), 1);
    first.reset();  // destroyed while held
    EXPECT_EQ(ZkNamedMutex::heldByThisThread(), 0);
}

TEST(ZkNamedMutex, TimedLockAcrossProcessesGivesUpOnTheClock) {
    zk::test::PrivateRunFolder folder;
    zk::test::ForkedHolder holder("shared");
    zk::test::FakeClock clock;
    ZkNamedMutex mutex("shared");
    EXPECT_FALSE(mutex.lock(5000));
    EXPECT_EQ(clock.sleptMillis(), 5000u);
    EXPECT_EQ(mutex.getLockCnt(), 0u);
    holder.release();
    EXPECT_TRUE(mutex.lock(5000));
    EXPECT_EQ(clock.sleptMillis(), 5000u);
    mutex.unlock();
}

TEST(ZkNamedMutex, DestroyingTheHolderReleasesTheLock) {
    zk::test::PrivateRunFolder folder;
    auto held = std::make_unique<ZkNamedMutex>("dropped");
    held->lock();
    ZkNamedMutex other("dropped");
    EXPECT_FALSE(other.lock(0));
    held.reset();
    EXPECT_TRUE(other.lock(0));
    other.unlock();
}
