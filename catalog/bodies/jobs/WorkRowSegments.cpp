/*
 * Numbers a job's unsegmented chunks on one copy in a single pass, continuing from the highest
 * segment already there, and stops at the first database error.
 */
#include "catalog/bodies/jobs/WorkRowSegments.h"

#include <string>
#include <vector>

namespace archmgr::catalog {

using namespace zk::db;

namespace {
enum Input { kJobId, kCopyId, kSegmentGB };
constexpr long long kBytesPerGB = 1024LL * 1024 * 1024;
}  // namespace

int segmentWorkRows(ProcCall& call, const WorkRowSegmentStatements& statements) {
    const DBValue job = call.input(kJobId), copy = call.input(kCopyId);
    DBRowValues last;
    int rc = call.queryOne(statements.lastSegment, {job, copy}, last);
    if (rc != DB_OK) return rc;
    std::vector<DBRowValues> chunks;
    if ((rc = call.query(statements.unsegmentedChunks, {job, copy}, chunks)) != DB_OK) return rc;
    const long long segmentBytes = call.intInput(kSegmentGB) > 0 ? call.intInput(kSegmentGB) * kBytesPerGB : 0;
    long long segment = asInt64(last[0]), filled = 0;
    bool opened = false;  // the first new chunk opens a segment after the existing ones
    for (const DBRowValues& chunk : chunks) {
        // The size is tested before the chunk is added, so a segment may overshoot: at 1 GB, three
        // chunks of 0.6 GB put two in the first segment and the third in the next.
        if (!opened || (segmentBytes > 0 && filled >= segmentBytes)) {
            ++segment;
            filled = 0;
            opened = true;
        }
        filled += asInt64(chunk[2]);
        if ((rc = call.exec(statements.assign, {DBValue(segment), chunk[0], chunk[1], job, copy})) != DB_OK) return rc;
    }
    // Without new chunks this is still the last segment read at the start.
    call.yield({0LL, std::string(), segment});
    return DB_OK;
}

}  // namespace archmgr::catalog
