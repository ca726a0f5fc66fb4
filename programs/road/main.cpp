// archmgr-road: the backup and restore roads of the archive manager, end to
// end, in one process. See --help.
#include <cstdio>

#include "programs/road/RoadOptions.h"
#include "programs/road/RoadRun.h"
#include "programs/road/RoadSummary.h"

namespace {
constexpr int kExitFailed = 1;  // a reply carried a failure, or the run could not start
constexpr int kExitBadCommandLine = 2;
}  // namespace

int main(int argc, char** argv) {
    road::Plan plan;
    bool help = false;
    const std::string problem = road::readOptions(argc, argv, plan, help);
    if (help) {
        std::fputs(road::kUsage, stdout);
        return 0;
    }
    if (!problem.empty()) {
        std::fprintf(stderr, "archmgr-road: %s\n\n%s", problem.c_str(), road::kUsage);
        return kExitBadCommandLine;
    }
    road::Outcome outcome;
    const int rc = road::runRoad(plan, outcome);
    if (rc != 0) std::fprintf(stderr, "archmgr-road: %s\n", outcome.failure.c_str());
    if (outcome.started) road::printSummary(stdout, plan, outcome);
    return rc == 0 ? 0 : kExitFailed;
}
