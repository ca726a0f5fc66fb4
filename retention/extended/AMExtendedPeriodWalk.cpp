// The extended-retention walk of a loaded copy: its rules, its extend-first
// mark and its calendar, as of now.
#include "platform/log/EvEvent.h"
#include "platform/seams/Seams.h"
#include "retention/extended/AMExtendedPeriod.h"
#include "retention/extended/ExtendedRetentionWalk.h"

int AMExtendedPeriod::getRetentionFlagsForJobs(std::vector<AMJobRetentionFlags>& jobs, int64_t refTime) {
    const int64_t now = zk::seams::nowSeconds();
    if (jobs.empty() || rules.empty()) return 0;
    if (!initialized) {
        EvEvent().Debug("getRetentionFlagsForJobs", "AMExtendedPeriod is not initialized!");
        return -1;
    }
    const ExtendedRetentionCopy copy{rules, extendFirst(),
                                     [this](int64_t kind, int64_t t) { return getPeriodStartTime(kind, t); }};
    return walkExtendedRetention(copy, now, jobs, refTime);
}
