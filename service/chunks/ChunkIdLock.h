#pragma once
// The chunk-id lock as one process holds it: the named lock's file is opened
// once per process (not on every draw), and since a file lock does not
// exclude threads that share its file, this process's threads are queued
// before the file lock queues the processes.
//
// The draws of this process's threads that arrive while another draw holds
// the lock are made together, in one draw of as many ids as they are, by the
// first of them to get the lock: on many concurrent streams the counter's
// write transaction then runs once for a group of chunks instead of once per
// chunk. Every thread still gets its own id, and only after the draw that made
// it has ended.
#include <functional>
#include <string>

namespace amhx::chunks {

// Runs drawBlock(count, whyFailed) once for this thread and every thread that
// waits with it, while holding the lock; drawBlock gives the first of count
// consecutive ids (0 or less, with whyFailed told why, when it gave none).
// Returns this thread's id of the block, or the block's failure with whyFailed
// set. When the lock cannot be had, whyNot is told why and the draw runs all
// the same.
long long underChunkIdLock(const std::function<long long(long long count, std::string& whyFailed)>& drawBlock,
                           const std::function<void(const std::string& whyNot)>& whyNot, std::string& whyFailed);

}  // namespace amhx::chunks
