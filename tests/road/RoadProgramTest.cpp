// The program itself: its command line, its messages, the catalogue it
// leaves closed, and two processes of it with several streams each writing
// one catalogue at once.
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "programs/road/RoadOptions.h"
#include "programs/road/RoadProgress.h"
#include "tests/road/RoadTestKit.h"

extern char** environ;

namespace {

using roadtest::RoadFolder;

// Starts the program with the arguments, its standard output written to out
// and its standard error to err ("" leaves it this process's): its process
// id (0 when it cannot start).
pid_t start(std::vector<std::string> args, const std::string& out = "/dev/null", const std::string& err = "") {
    args.insert(args.begin(), ARCHMGR_ROAD_PROGRAM);
    std::vector<char*> argv;
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (!err.empty())
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    return rc == 0 ? pid : 0;
}

// The exit status of the process (-1 when it did not exit).
int finish(pid_t pid) {
    int status = 0;
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

std::string contents(const std::string& path) {
    std::ifstream file(path);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// The number the summary prints after label at the start of a line (-1 without the line).
long long reported(const std::string& summary, const std::string& label) {
    const size_t at = summary.find("\n" + label);
    return at == std::string::npos ? -1 : std::atoll(summary.c_str() + at + 1 + label.size());
}

TEST(RoadOptions, CountsPathsAndSwitches) {
    const struct {
        std::vector<const char*> args;
        bool sound;
        int streams, files, chunks;
        bool encrypted;
    } cases[] = {
        {{}, true, 1, 2, 4, false},
        {{"--streams", "8", "--files", "3", "--chunks", "10", "--encrypted"}, true, 8, 3, 10, true},
        {{"--streams", "0"}, false, 0, 0, 0, false},
        {{"--streams", "65"}, false, 0, 0, 0, false},
        {{"--chunks", "4x"}, false, 0, 0, 0, false},
        {{"--files"}, false, 0, 0, 0, false},
        {{"--catalog"}, false, 0, 0, 0, false},
        {{"--fast"}, false, 0, 0, 0, false},
    };
    for (const auto& c : cases) {
        std::vector<char*> argv{const_cast<char*>("archmgr-road")};
        for (const char* arg : c.args) argv.push_back(const_cast<char*>(arg));
        road::Plan plan;
        bool help = true;
        const std::string problem = road::readOptions(static_cast<int>(argv.size()), argv.data(), plan, help);
        const std::string what = c.args.empty() ? "no options" : c.args[0];
        EXPECT_FALSE(help) << what;
        EXPECT_EQ(problem.empty(), c.sound) << what << ": " << problem;
        if (!c.sound) continue;
        EXPECT_EQ(plan.streams, c.streams) << what;
        EXPECT_EQ(plan.archiveFiles, c.files) << what;
        EXPECT_EQ(plan.chunks, c.chunks) << what;
        EXPECT_EQ(plan.encrypted, c.encrypted) << what;
    }
    char* withHelp[] = {const_cast<char*>("archmgr-road"), const_cast<char*>("--help")};
    road::Plan plan;
    bool help = false;
    EXPECT_EQ(road::readOptions(2, withHelp, plan, help), "");
    EXPECT_TRUE(help);
    for (const char* option : {"--catalog", "--streams", "--files", "--chunks", "--encrypted", "--no-progress"})
        EXPECT_NE(std::string(road::kUsage).find(option), std::string::npos) << option;
}

// The exit status tells a caller's script a bad command line from a failed run.
TEST(RoadOptions, ABadCommandLineExitsWithTwo) { EXPECT_EQ(finish(start({"--fast"})), 2); }

// On a terminal the line is rewritten in place; in a log file each is a line
// of its own. Both show how far the restore has come besides the backup.
TEST(RoadProgress, WholeLinesWhereStandardErrorIsNoTerminal) {
    const struct {
        bool terminal;
        const char* line;
    } cases[] = {
        {true, "\rarchmgr-road: 80 of 80 chunks committed, 12 found by the restore"},
        {false, "archmgr-road: 80 of 80 chunks committed, 12 found by the restore\n"},
    };
    for (const auto& c : cases) EXPECT_EQ(road::progressLine(80, 12, 80, c.terminal), c.line) << c.terminal;
}

class RoadProcesses : public RoadFolder {};

// A run that cannot start says why on the standard error, prints no summary
// and exits 1. A regular file in the catalogue's path stops it whoever runs
// it; a folder without write permission stops only a user other than root.
TEST_F(RoadProcesses, ARunThatCannotStartSaysWhyOnTheStandardErrorAlone) {
    std::ofstream(folder + "/afile") << "not a folder\n";
    ASSERT_EQ(::mkdir((folder + "/closed").c_str(), 0500), 0);
    const struct {
        std::string catalog;
        int reason;
    } cases[] = {{folder + "/afile/x.db", ENOTDIR}, {folder + "/closed/sub/x.db", EACCES}};
    for (const auto& c : cases) {
        if (c.reason == EACCES && ::geteuid() == 0) continue;
        const std::string out = folder + "/out", err = folder + "/err";
        EXPECT_EQ(finish(start({"--catalog", c.catalog, "--no-progress"}, out, err)), 1) << c.catalog;
        EXPECT_EQ(contents(out), "") << c.catalog;
        const std::string said = contents(err);
        EXPECT_NE(said.find("archmgr-road: cannot make the folder "), std::string::npos) << said;
        EXPECT_NE(said.find(std::strerror(c.reason)), std::string::npos) << said;
    }
}

// The program closes the catalogue when it ends: no write-ahead log or shared
// memory stays beside the two database files, and the catalogue file copied
// alone holds every archive file and chunk the run reported.
TEST_F(RoadProcesses, ARunLeavesEveryRowInTheCatalogueFileAlone) {
    const std::string out = folder + "/out";
    ASSERT_EQ(finish(start({"--catalog", catalogPath, "--streams", "2", "--files", "2", "--chunks", "3",
                            "--no-progress"},
                           out)),
              0);
    const std::string summary = contents(out);
    EXPECT_EQ(reported(summary, "archive files"), 4) << summary;
    EXPECT_EQ(reported(summary, "chunks"), 12) << summary;
    for (const std::string& file : {catalogPath, folder + "/catalog-history.db"})
        for (const char* companion : {"-wal", "-shm"})
            EXPECT_FALSE(std::filesystem::exists(file + companion)) << file << companion;
    const std::string alone = folder + "/alone.db";
    std::filesystem::copy_file(catalogPath, alone);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM archFile", alone), reported(summary, "archive files"));
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM archChunk", alone), reported(summary, "chunks"));
}

TEST_F(RoadProcesses, TwoProcessesWriteOneCatalogueAtOnceWithUniqueIdsAndNothingLost) {
    constexpr int kStreams = 4, kFiles = 2, kChunks = 5;
    const std::vector<std::string> run = {"--catalog", catalogPath, "--streams", std::to_string(kStreams), "--files",
                                          std::to_string(kFiles), "--chunks", std::to_string(kChunks),
                                          "--no-progress"};
    // The catalogue and its shared rows first, so that the two meet only in their runs.
    ASSERT_EQ(finish(start({"--catalog", catalogPath, "--files", "1", "--chunks", "1", "--no-progress"})), 0);
    const pid_t first = start(run), second = start(run);
    ASSERT_NE(first, 0);
    ASSERT_NE(second, 0);
    EXPECT_EQ(finish(first), 0);
    EXPECT_EQ(finish(second), 0);

    const long long files = 1 + 2 * kStreams * kFiles, chunks = 1 + 2 * kStreams * kFiles * kChunks;
    EXPECT_EQ(scalar("SELECT COUNT(DISTINCT jobId) FROM archFile"), 3);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM archFile"), files);
    EXPECT_EQ(scalar("SELECT COUNT(DISTINCT name) FROM archFile"), files);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM archChunk"), chunks);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM archChunkMapping"), chunks);
    EXPECT_EQ(scalar("SELECT COUNT(DISTINCT archChunkId) FROM archChunkMapping"), chunks) << "one piece per chunk";
    // Each archive file's chunks numbered 1..n without a gap, and its copy's sizes add up.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM (SELECT archFileId FROM archChunkMapping GROUP BY archFileId"
                     " HAVING MIN(chunkNumber) = 1 AND MAX(chunkNumber) = COUNT(*))"),
              files);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM archFileCopy FC WHERE FC.lastChunkNumber = (SELECT COUNT(*) FROM"
                     " archChunkMapping M WHERE M.archFileId = FC.archFileId) AND FC.physicalSize = (SELECT"
                     " SUM(C.physicalSize) FROM archChunk C JOIN archChunkMapping M ON M.archChunkId = C.id WHERE"
                     " M.archFileId = FC.archFileId)"),
              files);
}

}  // namespace
