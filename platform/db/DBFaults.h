#pragma once
// Fault injection for tests: the next start, commit, fetch, call of a named
// procedure or enrolment of a wrapper in its transaction fails with a chosen code.
#include <string>

namespace zk::db::faults {

enum class Point { Start, Commit, Fetch, Call, Register };

void injectNext(Point point, int code, const std::string& object = "");
// The same after passes events of the point went by unharmed: a fetch that
// fails part-way through a walk, say.
void injectAfter(Point point, int passes, int code, const std::string& object = "");
// The injected code for this point (and object, for Call), consumed; 0 when none.
int take(Point point, const std::string& object = "");
void clearAll();

}  // namespace zk::db::faults
