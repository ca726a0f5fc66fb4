#include "service/chunks/ChunkIdLock.h"

#include <pthread.h>

#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>

#include "platform/sync/ZkNamedMutex.h"

namespace amhx::chunks {
namespace {

constexpr const char* kChunkIdLock = "AMGETCHUNKIDLOCK";

// The draws that wait together: the first to get the lock draws for all.
struct Group {
    long long members = 0;
    bool done = false;
    long long first = 0;  // the block's first id, or its failure
    std::string whyFailed;
};

struct ProcessLock {
    std::mutex state;
    std::condition_variable drawn;
    std::shared_ptr<Group> gathering;    // the group that the next draw joins
    bool drawing = false;                // a group's draw is under way
    std::unique_ptr<ZkNamedMutex> file;  // opened at the first draw; used by the drawing thread alone
};

// A child shares the parent's open file, and so its lock: it opens its own.
// No draw runs across the fork, so the file is not locked when it is dropped.
ProcessLock& processLock() {
    static ProcessLock* lock = [] {
        auto* made = new ProcessLock;  // draws may run while statics are torn down
        pthread_atfork(
            [] {
                ProcessLock& l = processLock();
                std::unique_lock<std::mutex> guard(l.state);
                l.drawn.wait(guard, [&] { return !l.drawing; });
                guard.release();  // held until the fork is done
            },
            [] { processLock().state.unlock(); },
            [] {
                ProcessLock& l = processLock();
                l.file.reset();
                l.gathering.reset();  // its threads are the parent's
                l.state.unlock();
            });
        return made;
    }();
    return *lock;
}

// Draws the group's block while holding the file lock, which no other thread
// of this process touches while drawing is set.
void drawForGroup(ProcessLock& lock, Group& group,
                  const std::function<long long(long long, std::string&)>& drawBlock,
                  const std::function<void(const std::string&)>& whyNot) {
    bool held = false;
    try {
        if (!lock.file) lock.file = std::make_unique<ZkNamedMutex>(kChunkIdLock);
        lock.file->lock();
        held = true;
    } catch (const std::exception& e) {
        lock.file.reset();  // opened again at the next draw
        whyNot(std::string("[") + kChunkIdLock + "]: " + e.what());
    }
    group.first = drawBlock(group.members, group.whyFailed);
    if (held) lock.file->unlock();
}

}  // namespace

long long underChunkIdLock(const std::function<long long(long long count, std::string& whyFailed)>& drawBlock,
                           const std::function<void(const std::string& whyNot)>& whyNot, std::string& whyFailed) {
    ProcessLock& lock = processLock();
    std::unique_lock<std::mutex> guard(lock.state);
    if (!lock.gathering) lock.gathering = std::make_shared<Group>();
    const std::shared_ptr<Group> group = lock.gathering;
    const long long index = group->members++;
    lock.drawn.wait(guard, [&] { return group->done || (!lock.drawing && lock.gathering == group); });
    if (!group->done) {
        lock.drawing = true;
        lock.gathering.reset();  // later draws gather for the next group
        guard.unlock();
        std::exception_ptr thrown;
        try {
            drawForGroup(lock, *group, drawBlock, whyNot);
        } catch (...) {  // the group's other members must not wait for ever
            thrown = std::current_exception();
            group->first = 0;
            group->whyFailed = "the draw failed";
        }
        guard.lock();
        group->done = true;
        lock.drawing = false;
        lock.drawn.notify_all();
        if (thrown) std::rethrow_exception(thrown);
    }
    if (group->first <= 0) {
        whyFailed = group->whyFailed;
        return group->first;
    }
    return group->first + index;
}

}  // namespace amhx::chunks
