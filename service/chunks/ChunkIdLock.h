#pragma once
// The chunk-id lock as one process holds it: the named lock's file is opened
// once per process (not on every draw), and since a file lock does not
// exclude threads that share its file, a mutex queues this process's threads
// before the file lock queues the processes.
#include <functional>
#include <string>

namespace amhx::chunks {

// Runs draw while holding the lock. When the lock cannot be had, whyNot is
// told why and draw runs all the same.
long long underChunkIdLock(const std::function<long long()>& draw,
                           const std::function<void(const std::string& whyNot)>& whyNot);

}  // namespace amhx::chunks
