#pragma once
// The busy time-out under which the procedure body running on this thread
// was called, in seconds: the one its caller's wrapper set, else the default.
// A body (a test's stand-in, say) reads what its caller asked for; -1 when no
// body runs on the thread.
namespace zk::db {

int runningCallTimeout();

}  // namespace zk::db
