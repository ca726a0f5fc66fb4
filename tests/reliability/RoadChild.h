#pragma once
// Roads run in child processes of the test program: the program started again
// with the road's plan in its environment runs that road instead of its tests
// and writes each reply the catalogue must keep to a journal file, a line at a
// time, before it goes on. The parent kills, waits for and reads them.
#include <sys/types.h>

#include <set>
#include <string>
#include <tuple>

namespace reliability {

struct ChildPlan {
    std::string catalogPath;
    std::string journalPath;
    int streams = 1;
    int files = 1;
    int chunks = 1;
    int runs = 1;  // roads one after the other
};

// Starts the child: its process id (0 when it cannot start).
pid_t startRoad(const ChildPlan& plan);

// In a child: runs the roads of its plan and exits with the first failure's code (0 for none).
// Returns only in the parent (no plan in the environment).
void runRoadIfChild();

// -1 while the process runs (or when it is not ours), else its exit status,
// 128 + the signal that ended it.
int exitStatus(pid_t pid, bool wait);
// How a child with that exit status ended, in words: "died of signal 11
// (Segmentation fault)" or "exited with status 1".
std::string endOf(int status);

// What the children reported done, read back from their journals.
struct Journal {
    std::multiset<long long> files;                          // created
    std::multiset<std::tuple<long long, long long, int>> chunks;  // id, archive file, chunk number
    std::multiset<long long> finals;                         // finalised
    int lines = 0;
};
void readJournal(const std::string& path, Journal& into);

}  // namespace reliability
