#include "service/chunks/ChunkIdLock.h"

#include <pthread.h>

#include <exception>
#include <memory>
#include <mutex>

#include "platform/sync/ZkNamedMutex.h"

namespace amhx::chunks {
namespace {

constexpr const char* kChunkIdLock = "AMGETCHUNKIDLOCK";

struct ProcessLock {
    std::mutex threads;
    std::unique_ptr<ZkNamedMutex> file;  // opened at the first draw; guarded by threads
};

// A child shares the parent's open file, and so its lock: it opens its own.
// No draw runs across the fork, so the file is not locked when it is dropped.
ProcessLock& processLock() {
    static ProcessLock* lock = [] {
        auto* made = new ProcessLock;  // draws may run while statics are torn down
        pthread_atfork([] { processLock().threads.lock(); }, [] { processLock().threads.unlock(); },
                       [] {
                           processLock().file.reset();
                           processLock().threads.unlock();
                       });
        return made;
    }();
    return *lock;
}

}  // namespace

long long underChunkIdLock(const std::function<long long()>& draw,
                           const std::function<void(const std::string& whyNot)>& whyNot) {
    ProcessLock& lock = processLock();
    std::lock_guard<std::mutex> threads(lock.threads);
    bool held = false;
    try {
        if (!lock.file) lock.file = std::make_unique<ZkNamedMutex>(kChunkIdLock);
        lock.file->lock();
        held = true;
    } catch (const std::exception& e) {
        lock.file.reset();  // opened again at the next draw
        whyNot(std::string("[") + kChunkIdLock + "]: " + e.what());
    }
    const long long value = draw();
    if (held) lock.file->unlock();
    return value;
}

}  // namespace amhx::chunks
