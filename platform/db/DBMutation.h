#pragma once
// The mutation pass's hook where the layer prepares the statements it runs.
// Built with the CMake option ARCHMGR_MUTATION it is the one in
// platform/db/mutation/MutationHook.h; in any other build it is nothing, and
// the library carries no mutation code.
#include <sqlite3.h>

#include <string>

#ifdef ARCHMGR_MUTATION
#include "platform/db/mutation/MutationHook.h"
#else
namespace zk::db::mutation {
// Always inline, so that not even an unoptimised build keeps a function of the pass.
[[gnu::always_inline]] inline const std::string& atCheckout(sqlite3*, const std::string& sql) { return sql; }
// Marks nothing: no build without the pass records. Its constructor is the user's, so
// that a guard that only lives for its scope draws no unused-variable warning.
class TestsOwnSql {
public:
    TestsOwnSql() {}
};
class LayersOwnText {
public:
    explicit LayersOwnText(size_t) {}
};
}  // namespace zk::db::mutation
#endif
