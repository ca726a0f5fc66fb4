/*
 * Writes the result of a run as plain text: a block of totals taken from the plan and the outcome,
 * followed by a table of request counts and times.
 */
#include "programs/road/RoadSummary.h"

namespace road {

void printSummary(std::FILE* out, const Plan& plan, const Outcome& outcome) {
    // uint64_t is not unsigned long long on every platform, and %llu in a variadic call needs
    // exactly that type.
    const auto n = [](uint64_t v) { return static_cast<unsigned long long>(v); };
    std::fprintf(out, "catalogue      %s\n", plan.catalogPath.c_str());
    std::fprintf(out, "jobs           backup %llu, restore %llu (%d stream%s%s)\n", n(outcome.jobs.backupJob),
                 n(outcome.jobs.restoreJob), plan.streams, plan.streams == 1 ? "" : "s",
                 plan.encrypted ? ", encrypted copy" : "");
    std::fprintf(out, "archive files  %llu\n", n(outcome.archiveFiles));
    std::fprintf(out, "chunks         %llu committed, %llu found by the restore\n", n(outcome.chunks),
                 n(outcome.chunksRestored));
    std::fprintf(out, "bytes          %llu (%.1f MiB)\n", n(outcome.bytes), outcome.bytes / 1048576.0);
    if (plan.encrypted) std::fprintf(out, "data keys      %llu given back to the restore\n", n(outcome.keysMatched));
    std::fprintf(out, "time           %.2f s\n\n", outcome.seconds);
    std::fprintf(out, "%-18s %9s %11s %11s\n", "request", "count", "total ms", "mean us");
    // kRoadOrder fixes the order of the rows; a kind with no entry in stats gets no row.
    for (const Kind* kind : kRoadOrder) {
        const auto found = outcome.stats.find(kind->name);
        if (found == outcome.stats.end()) continue;
        const KindTotals& totals = found->second;
        // 200 requests in 0.5 s print as 500.0 ms in total and 2500.0 us on average; a count of 0
        // prints 0.0 instead of dividing by zero.
        std::fprintf(out, "%-18s %9llu %11.1f %11.1f\n", kind->name, n(totals.count), totals.seconds * 1e3,
                     totals.count ? totals.seconds * 1e6 / totals.count : 0.0);
    }
}

}  // namespace road
