// The client tool's log file.
#include "keys/kmipclient/ToolLog.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace kmip {
namespace {

// Both tests run in one process and so share this path, which carries the process id and not the
// test's name. Removing the file in TearDown is what lets the second test start from an empty log.
class KmipToolLog : public ::testing::Test {
protected:
    void SetUp() override { path = ::testing::TempDir() + "kmiptool-" + std::to_string(::getpid()) + ".log"; }
    void TearDown() override { std::filesystem::remove(path); }
    std::string written() const {
        std::stringstream text;
        text << std::ifstream(path).rdbuf();
        return text.str();
    }
    std::string path;
};

TEST_F(KmipToolLog, LinesAreAppendedOnTheirOwnLineToAPrivateFile) {
    // Two separate ToolLog objects write here, so the second has to append to the file the first
    // left behind. The line break inside the first message must come out as a space: with two
    // messages, a count of exactly two newlines shows that no message can split into two entries.
    ToolLog(path, "kmip1", true).write("created key [u\n1]");
    ToolLog(path, "kmip1", true).write("revoked key [u 1]");
    const std::string text = written();
    EXPECT_NE(text.find(" [kmip1] created key [u 1]\n"), std::string::npos) << text;
    EXPECT_NE(text.find(" [kmip1] revoked key [u 1]\n"), std::string::npos) << text;
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 2);
    struct stat info {};
    ASSERT_EQ(stat(path.c_str(), &info), 0);
    // The mask keeps the permission bits and drops the file type; 0600 is read and write for the
    // owner and nothing for group or others.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
}

// A tool started with its standard input closed opens the log on descriptor 0.
TEST_F(KmipToolLog, TheFileIsWrittenOnWhicheverDescriptorItOpensOn) {
    // The duplicate keeps the real standard input while descriptor 0 is closed. POSIX hands out
    // the lowest free descriptor, so the log opened next gets 0, a value that a check such as
    // "greater than zero" would take for a failed open.
    const int input = dup(STDIN_FILENO);
    ASSERT_GE(input, 0);
    close(STDIN_FILENO);
    {
        ToolLog log(path, "kmip1", true);
        log.write("got key [u1]");
    }
    // The inner block has ended the log's life by now. Restoring the input earlier would replace
    // descriptor 0 while the log still held it.
    dup2(input, STDIN_FILENO);
    close(input);
    EXPECT_NE(written().find(" [kmip1] got key [u1]\n"), std::string::npos);
}

}  // namespace
}  // namespace kmip
