/*
 * Starts the test program again as a child that runs roads instead of tests, and reads back what
 * the child achieved. The plan travels in one environment variable, which runRoadIfChild looks
 * for, so main has to call it before the tests start. The child appends its replies to a journal
 * file; the parent collects the exit status and parses that file, which outlives a killed child.
 */
#include "tests/reliability/RoadChild.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <vector>

#include "programs/road/RoadRun.h"

extern char** environ;

namespace reliability {
namespace {

constexpr const char* kPlanVariable = "ARCHMGR_RELIABILITY_ROAD";

// One field per line, in the order decode reads them. The paths may hold spaces but no line break.
std::string encode(const ChildPlan& p) {
    return p.catalogPath + "\n" + p.journalPath + "\n" + std::to_string(p.streams) + "\n" +
           std::to_string(p.files) + "\n" + std::to_string(p.chunks) + "\n" + std::to_string(p.runs);
}

bool decode(const char* text, ChildPlan& p) {
    std::istringstream in(text);
    return static_cast<bool>(std::getline(in, p.catalogPath) && std::getline(in, p.journalPath) && in >> p.streams >>
                             p.files >> p.chunks >> p.runs);
}

}  // namespace

pid_t startRoad(const ChildPlan& plan) {
    std::vector<std::string> environment;
    for (char** e = environ; *e; ++e) environment.emplace_back(*e);
    environment.push_back(std::string(kPlanVariable) + "=" + encode(plan));
    // The pointers are taken once the vector of strings is complete, since its growth could move
    // the strings. It must outlive the spawn call.
    std::vector<char*> envp;
    for (std::string& e : environment) envp.push_back(e.data());
    envp.push_back(nullptr);
    // Names the running program whatever its path or the working directory. The child gets no test
    // arguments.
    char self[] = "/proc/self/exe";
    char* argv[] = {self, nullptr};
    pid_t pid = 0;
    return posix_spawn(&pid, self, nullptr, nullptr, argv, envp.data()) == 0 ? pid : 0;
}

void runRoadIfChild() {
    const char* text = std::getenv(kPlanVariable);
    ChildPlan plan;
    if (!text) return;
    if (!decode(text, plan)) std::_Exit(2);
    // Appending lets children that run one after the other share a journal without erasing earlier
    // replies.
    const int journal = ::open(plan.journalPath.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (journal < 0) std::_Exit(2);
    road::Plan road;
    road.catalogPath = plan.catalogPath;
    road.streams = plan.streams;
    road.archiveFiles = plan.files;
    road.chunks = plan.chunks;
    road.chunkBytes = 1 << 20;
    road.progress = false;
    // One write per line: the kernel keeps it whenever the process dies after it.
    road.journal = [journal](const std::string& line) {
        const std::string whole = line + "\n";
        if (::write(journal, whole.data(), whole.size()) != static_cast<ssize_t>(whole.size())) std::_Exit(3);
    };
    for (int run = 0; run < plan.runs; ++run) {
        road::Outcome outcome;
        if (const int rc = road::runRoad(road, outcome); rc != 0) {
            std::fprintf(stderr, "road child: %s\n", outcome.failure.c_str());
            std::exit(rc);
        }
    }
    std::exit(0);
}

// Without wait, waitpid returns 0 for a running child, which gives -1 here. A status can be
// collected once; asking again gives -1. A child ended by SIGKILL (9) gives 137.
int exitStatus(pid_t pid, bool wait) {
    int status = 0;
    if (::waitpid(pid, &status, wait ? 0 : WNOHANG) != pid) return -1;
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    return WIFSIGNALED(status) ? 128 + WTERMSIG(status) : -1;
}

std::string endOf(int status) {
    if (status > 128) {
        const int signal = status - 128;
        const char* name = ::strsignal(signal);
        return "died of signal " + std::to_string(signal) + " (" + (name ? name : "unknown") + ")";
    }
    return "exited with status " + std::to_string(status);
}

// Adds to the journal given, so several files can be read into one. The line "chunk 12 7 3"
// becomes {12, 7, 3}; a chunk line without all three numbers counts as a line but adds no chunk.
void readJournal(const std::string& path, Journal& into) {
    std::ifstream in(path);
    std::string kind;
    for (std::string line; std::getline(in, line); ++into.lines) {
        std::istringstream words(line);
        long long id = 0, file = 0;
        int number = 0;
        words >> kind >> id;
        if (kind == "file") into.files.insert(id);
        if (kind == "final") into.finals.insert(id);
        if (kind == "chunk" && words >> file >> number) into.chunks.insert({id, file, number});
    }
}

}  // namespace reliability
