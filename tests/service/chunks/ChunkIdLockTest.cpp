#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <mutex>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "frame/ArchiveManagerHX.h"
#include "platform/db/DBCatalog.h"
#include "platform/settings/Settings.h"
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

// Draws through the lock from a counter of the test's own, one block a call.
struct BlockCounter {
    long long next = 1;  // moved by the lock's draws alone
    std::vector<long long> counts;

    long long draw(long long count) {
        counts.push_back(count);
        const long long first = next;
        next += count;
        return first;
    }
};

long long drawThroughLock(const std::function<long long(long long, std::string&)>& drawBlock,
                          std::string* whyFailed = nullptr) {
    std::string why;
    const long long id = amhx::chunks::underChunkIdLock(
        drawBlock, [](const std::string& whyNot) { ADD_FAILURE() << whyNot; }, why);
    if (whyFailed) *whyFailed = why;
    return id;
}

// The threads of one process share the lock's open file, on which a file
// lock would not keep them apart: they still draw one at a time, and each
// gets an id of its own.
TEST_F(ChunkIdLockTest, ThreadsOfOneProcessDrawOneAtATime) {
    std::atomic<int> inside{0}, most{0};
    BlockCounter counter;
    std::mutex idsLock;
    std::set<long long> ids;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 5; ++i) {
                const long long id = drawThroughLock([&](long long count, std::string&) {
                    const int now = ++inside;
                    most = std::max(most.load(), now);
                    std::this_thread::sleep_for(std::chrono::milliseconds(2));
                    --inside;
                    return counter.draw(count);
                });
                std::lock_guard<std::mutex> guard(idsLock);
                ids.insert(id);
            }
        });
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(most.load(), 1);
    EXPECT_EQ(ids, (std::set<long long>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20}));
}

// While one draw waits for the catalogue, the draws that come in meanwhile
// are made together, in one block, once it has ended: each member gets its
// own id of the block, or every member the block's failure.
// A draw that throws leaves the others of its group with the block's failure,
// and the lock free for the next group.
TEST_F(ChunkIdLockTest, DrawsThatArriveDuringADrawAreMadeInOneBlock) {
    constexpr int kJoiners = 3;
    enum Outcome { kDrawn, kFails, kThrows };
    for (const Outcome outcome : {kDrawn, kFails, kThrows}) {
        SCOPED_TRACE(outcome == kDrawn ? "the block is drawn" : outcome == kFails ? "the block fails" : "the draw throws");
        const bool blockFails = outcome != kDrawn;
        BlockCounter counter;
        std::promise<void> release;
        std::shared_future<void> released = release.get_future().share();
        std::atomic<bool> started{false};
        std::thread first([&] {
            EXPECT_EQ(drawThroughLock([&](long long count, std::string&) {
                          started = true;
                          released.wait();
                          return counter.draw(count);
                      }),
                      1);
        });
        while (!started) std::this_thread::yield();  // the first draw is under way
        std::vector<long long> ids(kJoiners);
        std::vector<std::string> why(kJoiners);
        std::vector<std::thread> joiners;
        for (int j = 0; j < kJoiners; ++j)
            joiners.emplace_back([&, j] {
                try {
                    ids[j] = drawThroughLock(
                        [&](long long count, std::string& whyFailed) {
                            if (!blockFails) return counter.draw(count);
                            counter.counts.push_back(count);
                            if (outcome == kThrows) throw std::runtime_error("the catalogue went away");
                            whyFailed = "the counter is busy";
                            return 0LL;
                        },
                        &why[j]);
                } catch (const std::runtime_error&) {
                    ids[j] = -1;  // the member that drew sees the exception itself
                    why[j] = "thrown";
                }
            });
        std::this_thread::sleep_for(std::chrono::milliseconds(300));  // every joiner waits behind the first
        release.set_value();
        first.join();
        for (std::thread& joiner : joiners) joiner.join();
        EXPECT_EQ(counter.counts, (std::vector<long long>{1, kJoiners}));
        std::sort(ids.begin(), ids.end());
        std::sort(why.begin(), why.end());
        const std::vector<long long> expected = outcome == kDrawn  ? std::vector<long long>{2, 3, 4}
                                                : outcome == kFails ? std::vector<long long>(kJoiners, 0)
                                                                    : std::vector<long long>{-1, 0, 0};
        EXPECT_EQ(ids, expected);
        const std::vector<std::string> reasons =
            outcome == kDrawn   ? std::vector<std::string>(kJoiners, "")
            : outcome == kFails ? std::vector<std::string>(kJoiners, "the counter is busy")
                                : std::vector<std::string>{"the draw failed", "the draw failed", "thrown"};
        EXPECT_EQ(why, reasons);
    }
    BlockCounter after;
    EXPECT_EQ(drawThroughLock([&](long long count, std::string&) { return after.draw(count); }), 1);
}

// A lock file that cannot be opened is reported, and the draw goes on
// without it. A forked child opens its own file at its first draw, so the
// failure is met there, whatever this process opened before.
TEST_F(ChunkIdLockTest, ALockFileThatCannotBeOpenedIsReportedAndTheDrawGoesOn) {
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        zk::settings::set("Platform", "RUN_DIR", "/dev/null/run");
        std::string reported, why;
        const long long id = amhx::chunks::underChunkIdLock([](long long count, std::string&) { return 40 + count; },
                                                            [&](const std::string& whyNot) { reported = whyNot; }, why);
        ::_exit(id == 41 && reported.rfind("[AMGETCHUNKIDLOCK]: ZkNamedMutex: the run folder cannot be used", 0) == 0
                    ? 0
                    : 1);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

// Many streams at once draw one unbroken sequence from the catalogue's counter.
TEST_F(ChunkIdLockTest, ConcurrentStreamsDrawOneUnbrokenSequence) {
    constexpr int kStreams = 8, kDraws = 25;
    std::vector<std::vector<long long>> drawn(kStreams);
    std::vector<std::thread> streams;
    for (int s = 0; s < kStreams; ++s) streams.emplace_back([&drawn, s] { drawn[s] = drawIds(kDraws); });
    for (std::thread& stream : streams) stream.join();
    std::set<long long> ids;
    for (const auto& list : drawn) ids.insert(list.begin(), list.end());
    ASSERT_EQ(ids.size(), size_t{kStreams * kDraws});
    EXPECT_EQ(*ids.begin(), 1);
    EXPECT_EQ(*ids.rbegin(), kStreams * kDraws);
    EXPECT_EQ(catalog.scalar("SELECT next_l FROM NBCounter WHERE name = 'Chunk_Counter'"), kStreams * kDraws + 1);
}

}  // namespace
