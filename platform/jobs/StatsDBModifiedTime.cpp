/*
 * Passes a given stamp through and replaces 0 with the current time.
 */
#include "platform/jobs/StatsDBModifiedTime.h"

#include "platform/seams/Seams.h"

long setStatsDBModifiedTime(long time) { return time != 0 ? time : static_cast<long>(zk::seams::nowSeconds()); }
