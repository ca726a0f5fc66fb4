// Run by tests/mutation/MutationHookTest.cpp in a process of its own (the
// hook reads its environment once per process):
//   mutation_hook_child FOLDER STATEMENT-ID:POINT
// records into FOLDER with that mutant, writes to FOLDER/seen.txt what its
// checkouts returned and the test a program it started would inherit, runs
// one statement again as a test's own SQL and one whose first arm the layer
// wrote, then forks a child that runs one statement under a test of its own.
#include <sqlite3.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <string>

#include "platform/db/mutation/MutationHook.h"

using zk::db::mutation::atCheckout;
using zk::db::mutation::LayersOwnText;
using zk::db::mutation::setCurrentTest;
using zk::db::mutation::TestsOwnSql;

int main(int argc, char** argv) {
    if (argc != 3) return 2;
    const std::string folder = argv[1];
    setenv("ARCHMGR_MUTATION_RECORD", folder.c_str(), 1);
    setenv("ARCHMGR_MUTANT", argv[2], 1);
    const std::string ordered = "SELECT a FROM t ORDER BY 1";
    const std::string other = "SELECT a FROM t";
    sqlite3* db = nullptr;
    sqlite3_open(":memory:", &db);
    sqlite3_exec(db, "CREATE TABLE t (a, b)", nullptr, nullptr, nullptr);
    std::ofstream seen(folder + "/seen.txt");
    setCurrentTest("Suite.one");
    seen << atCheckout(db, ordered) << "\n";
    seen << atCheckout(db, ordered) << "\n";
    setCurrentTest("Suite.two");
    seen << atCheckout(db, ordered) << "\n" << atCheckout(db, other) << "\n";
    seen << getenv("ARCHMGR_MUTATION_TEST") << "\n";
    {
        const TestsOwnSql own;
        atCheckout(db, other);
    }
    {
        const std::string layers = "SELECT a, b FROM t";
        const LayersOwnText written(layers.size());
        atCheckout(db, layers + " UNION SELECT b, a FROM t");
    }
    seen.close();
    const pid_t child = fork();
    if (child == 0) {
        setCurrentTest("Suite.three");
        atCheckout(db, ordered);
        _exit(0);
    }
    waitpid(child, nullptr, 0);
    sqlite3_close(db);
    return 0;
}
