#include <gtest/gtest.h>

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

TEST(ZkNamedMutex, CreatesAPrivateRunFolder) {
    zk::test::PrivateRunFolder folder;
    ZkNamedMutex mutex("../escape");
    struct stat st{};
    ASSERT_EQ(::stat(folder.path().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_EQ(::stat((folder.path() + "/mutex_%2E%2E%2Fescape.lock").c_str(), &st), 0);
}

TEST(ZkNamedMutex, RefusesARunFolderReachedThroughASymlink) {
    zk::test::PrivateRunFolder folder;
    std::string elsewhere = folder.path() + "_elsewhere";
    std::string link = folder.path() + "_link";
    ASSERT_EQ(::mkdir(elsewhere.c_str(), 0700), 0);
    ASSERT_EQ(::symlink(elsewhere.c_str(), link.c_str()), 0);
    zk::settings::set("Platform", "RUN_DIR", link);
    EXPECT_THROW(ZkNamedMutex("redirected"), std::system_error);
    struct stat st{};
    EXPECT_NE(::stat((elsewhere + "/mutex_redirected.lock").c_str(), &st), 0);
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

TEST(ZkNamedMutex, CountsLevelsAndIgnoresAnExtraUnlock) {
    zk::test::PrivateRunFolder folder;
    ZkNamedMutex first("levels");
    ZkNamedMutex second("levels");
    first.unlock();
    EXPECT_EQ(first.getLockCnt(), 0u);
    ASSERT_TRUE(first.lock(0));
    first.lock();
    EXPECT_EQ(first.getLockCnt(), 2u);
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
