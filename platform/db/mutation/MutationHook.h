#pragma once
// The mutation pass's hook (tools/mutate drives the pass; docs/testing.md
// says how), built only with the CMake option ARCHMGR_MUTATION. A process
// started with
//   ARCHMGR_MUTATION_RECORD=<folder>  records, at every checkout of a
//       statement, the statement and the test running (a file per process);
//   ARCHMGR_MUTANT=<statement id>:<point>  prepares that statement with the
//       point's change made (platform/db/mutation/SqlMutants.h).
#include <sqlite3.h>

#include <string>

namespace zk::db::mutation {

// The text to prepare in place of sql on db; every checkout of sql passes here.
const std::string& atCheckout(sqlite3* db, const std::string& sql);
// Names the test running, as a test filter pattern ("Suite.Test", "Suite.*",
// or "*" outside a suite); programs that it starts record under the same name.
void setCurrentTest(const std::string& pattern);

}  // namespace zk::db::mutation
