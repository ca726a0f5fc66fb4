#pragma once
// The mutation pass's hook (tools/mutate drives the pass; docs/testing.md
// says how), built only with the CMake option ARCHMGR_MUTATION. A process
// started with
//   ARCHMGR_MUTATION_RECORD=<folder>  records, at every checkout of a
//       statement, the statement, the test running and whether the test ran
//       it as SQL of its own (a file per process), and which points lie in
//       text that the layer wrote from a family's columns;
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

// While one lives, the statements that its thread checks out are the test's
// own: a test's helper that runs SQL of its own through the layer holds one, so
// that the pass never mutates what only a test wrote. The text cannot tell:
// a test that counts a table's rows writes what the layer makes of the
// library's where texts.
class TestsOwnSql {
public:
    TestsOwnSql();
    ~TestsOwnSql();
    TestsOwnSql(const TestsOwnSql&) = delete;
    TestsOwnSql& operator=(const TestsOwnSql&) = delete;
};

// While one lives, the first `length` bytes of each statement that its thread
// checks out were written by the layer from a family's columns: a read's
// column list, an insert, a whole record's SET list. No hand wrote them, and
// one loop writes them for every family, so a change there stands for no
// fault that one statement could have: the record marks the points that lie
// inside them, and the pass does not run them.
class LayersOwnText {
public:
    explicit LayersOwnText(size_t length);
    ~LayersOwnText();
    LayersOwnText(const LayersOwnText&) = delete;
    LayersOwnText& operator=(const LayersOwnText&) = delete;

private:
    size_t m_outer;
};

}  // namespace zk::db::mutation
