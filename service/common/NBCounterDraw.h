#pragma once
// Draws from the named counters of the NBCounter table. Each draw advances its
// counter row in a write transaction of its own, so two draws (from any thread
// or process) never get the same value.

// The counter's next value (1 or more). A counter row that does not exist yet
// starts at 1. On failure returns 0 with *error set to the database result
// (its text: zk::db::resultText or the text the failing wrapper gave, in
// *errorText when given).
#include <string>

namespace amhx::common {

long long nbCounterNextCount(int* error, const char* counterName, std::string* errorText = nullptr);

// Draws count values (1 or more) in one transaction: the first of them, the
// rest following it; 0 on failure as above (a count below 1 fails as a bad call).
long long nbCounterNextCounts(int* error, const char* counterName, long long count, std::string* errorText = nullptr);

}  // namespace amhx::common
