// The hook as a test program meets it: a process started with a mutant
// prepares that statement changed and no other; one started to record writes
// each statement once and each test that ran it once, apart from its runs as
// a test's own SQL, to a file of its own, and so does a child it forks; the
// points in text that the layer wrote are marked.
// The process is tests/support/mutation/HookChild.cpp.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "platform/db/mutation/SqlStatement.h"

namespace {

namespace fs = std::filesystem;
using zk::db::mutation::SqlStatement;

std::vector<std::string> linesOf(const fs::path& file) {
    std::vector<std::string> lines;
    std::ifstream in(file);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

std::string ranLine(const std::string& test, const std::string& id, bool own = false) {
    return "{\"program\":\"mutation_hook_child\",\"test\":\"" + test + "\",\"statement\":\"" + id +
           "\",\"own\":" + (own ? "true" : "false") + "}";
}

TEST(MutationHook, RewritesTheMutantAndRecordsEachProcessApart) {
    char made[] = "/tmp/archmgr-mutation-XXXXXX";
    ASSERT_NE(mkdtemp(made), nullptr);
    const fs::path folder = made;
    const std::string id = SqlStatement("SELECT a FROM t ORDER BY 1").id();
    const std::string other = SqlStatement("SELECT a FROM t").id();
    const std::string layers = SqlStatement("SELECT a, b FROM t UNION SELECT b, a FROM t").id();
    const std::string mutant = id + ":1";
    const pid_t child = fork();
    if (child == 0) {
        execl(MUTATION_HOOK_CHILD, "mutation_hook_child", folder.c_str(), mutant.c_str(), nullptr);
        _exit(127);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

    EXPECT_EQ(linesOf(folder / "seen.txt"),
              (std::vector<std::string>{"SELECT a FROM t ORDER BY 1 DESC", "SELECT a FROM t ORDER BY 1 DESC",
                                        "SELECT a FROM t ORDER BY 1 DESC", "SELECT a FROM t",
                                        "mutation_hook_child Suite.two"}));

    std::map<std::string, std::vector<std::string>> records;
    for (const auto& entry : fs::directory_iterator(folder))
        if (entry.path().extension() == ".jsonl") records[entry.path().filename()] = linesOf(entry.path());
    ASSERT_EQ(records.size(), 2u);
    const std::string own = "mutation_hook_child." + std::to_string(child) + ".jsonl";
    const std::vector<std::string>& lines = records[own];
    ASSERT_EQ(lines.size(), 8u);
    EXPECT_EQ(lines[0].rfind("{\"statement\":\"" + id + "\",\"normalised\":\"SELECT a FROM t ORDER BY #\"", 0), 0u);
    EXPECT_NE(lines[0].find("{\"kind\":\"order-desc\",\"before\":\"1\",\"after\":\"1 DESC\"},{\"kind\":\"number\""),
              std::string::npos);
    // Ordering by a second column of a one-column result: SQLite refuses the second point's text.
    EXPECT_NE(lines[0].find("\"invalid\":\"1st ORDER BY term out of range"), std::string::npos);
    EXPECT_EQ(lines[0].find("invalid"), lines[0].rfind("invalid"));
    EXPECT_EQ(lines[1], ranLine("Suite.one", id));
    EXPECT_EQ(lines[2], ranLine("Suite.two", id));
    EXPECT_EQ(lines[3].rfind("{\"statement\":\"" + other + "\"", 0), 0u);
    EXPECT_EQ(lines[4], ranLine("Suite.two", other));
    EXPECT_EQ(lines[5], ranLine("Suite.two", other, true));
    EXPECT_EQ(lines[6], "{\"statement\":\"" + layers + "\",\"normalised\":\"SELECT a, b FROM t UNION SELECT b, a FROM t\","
                        "\"text\":\"SELECT a, b FROM t UNION SELECT b, a FROM t\",\"points\":["
                        "{\"kind\":\"select-swap\",\"before\":\"a, b\",\"after\":\"b, a\",\"layer\":true},"
                        "{\"kind\":\"select-swap\",\"before\":\"b, a\",\"after\":\"a, b\"}]}");
    EXPECT_EQ(lines[7], ranLine("Suite.two", layers));
    records.erase(own);
    EXPECT_EQ(records.begin()->second, std::vector<std::string>{ranLine("Suite.three", id)});
    fs::remove_all(folder);
}

}  // namespace
