#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <set>
#include <thread>
#include <vector>

#include "frame/ArchiveManagerHX.h"
#include "platform/db/DBCatalog.h"
#include "service/chunks/ChunkIdLock.h"
#include "tests/platform/NamedMutexTestKit.h"
#include "tests/service/chunks/ChunkTestKit.h"

namespace {

class ChunkIdLockTest : public chunktest::ChunkTest {};

std::vector<long long> drawIds(int count) {
    ArchiveManagerHX drawer(nullptr);
    std::vector<long long> ids;
    for (int i = 0; i < count; ++i) ids.push_back(drawer.getNextChunkID());
    return ids;
}

TEST_F(ChunkIdLockTest, TwoProcessesOnOneCatalogueDrawUniqueIds) {
    constexpr int kDraws = 40;
    zk::db::closeIdleConnections();  // the child opens connections of its own
    int pipeFds[2];
    ASSERT_EQ(::pipe(pipeFds), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(pipeFds[0]);
        const std::vector<long long> ids = drawIds(kDraws);
        const auto bytes = static_cast<ssize_t>(ids.size() * sizeof(long long));
        ::_exit(::write(pipeFds[1], ids.data(), ids.size() * sizeof(long long)) == bytes ? 0 : 1);
    }
    ::close(pipeFds[1]);
    std::vector<long long> ids = drawIds(kDraws);
    std::vector<long long> childIds(kDraws);
    size_t got = 0;
    for (ssize_t n; got < childIds.size() * sizeof(long long) &&
                    (n = ::read(pipeFds[0], reinterpret_cast<char*>(childIds.data()) + got,
                                childIds.size() * sizeof(long long) - got)) > 0;)
        got += static_cast<size_t>(n);
    ::close(pipeFds[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    ASSERT_EQ(got, childIds.size() * sizeof(long long));
    ids.insert(ids.end(), childIds.begin(), childIds.end());
    const std::set<long long> unique(ids.begin(), ids.end());
    EXPECT_EQ(unique.size(), size_t{2 * kDraws});
    EXPECT_EQ(*unique.begin(), 1);
    EXPECT_EQ(*unique.rbegin(), 2 * kDraws);
}

TEST_F(ChunkIdLockTest, ADrawWaitsWhileAnotherProcessHoldsTheLock) {
    zk::test::ForkedHolder holder("AMGETCHUNKIDLOCK");
    std::atomic<long long> id{0};
    std::thread drawer([&id] { id = drawIds(1)[0]; });
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_EQ(id.load(), 0);
    holder.release();
    drawer.join();
    EXPECT_EQ(id.load(), 1);
}

// The threads of one process share the lock's open file, on which a file
// lock would not keep them apart: they still draw one at a time.
TEST_F(ChunkIdLockTest, ThreadsOfOneProcessDrawOneAtATime) {
    std::atomic<int> inside{0}, most{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 5; ++i)
                amhx::chunks::underChunkIdLock(
                    [&] {
                        const int now = ++inside;
                        most = std::max(most.load(), now);
                        std::this_thread::sleep_for(std::chrono::milliseconds(2));
                        --inside;
                        return 1LL;
                    },
                    [](const std::string& whyNot) { ADD_FAILURE() << whyNot; });
        });
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(most.load(), 1);
}

}  // namespace
