#pragma once
// The segment step of a chunk population: one call of the handler's segment
// procedure for a copy under the population lock, released right after its
// row is fetched, and what its result says. The handlers differ only in their
// procedure, their lines and the level of their detail lines.
#include <memory>
#include <string>

#include "chunkhandlers/base/PopulationLock.h"
#include "platform/db/DBtable.h"
#include "platform/log/EvDebug.h"

namespace amhx::chunkhandlers {

// A handler's lines, with their arguments.
struct SegmentLines {
    const char* lockFailed;       // lock name, copy
    const char* failed;           // copy, segment size, result code, error text
    const char* failedWithError;  // o_error, o_errorString, copy, segment size, last segment
    const char* enabled;          // copy, segment size, last segment
    const char* disabled;         // copy, last segment
};

struct SegmentStep {
    EvDebug* log;
    const std::string& tag;
    int jobId;
    int copyId;
    int minSegmentGB;
    int detailLevel;  // of the lines about stream allocation; 0 writes them at every level
    bool dynamicAllocation;  // the copy's policy allocates streams by segment
};

// Runs the segment procedure (inputs job, copy, segment size) of a family
// made by the caller: false on a database error or an error row (logged).
template <class Segment>
bool segmentCopy(Segment& segment, const SegmentStep& step, const SegmentLines& lines) {
    std::unique_ptr<MDLock> lock = takePopulationLock();
    if (!lock) {
        step.log->DebugJob(step.tag.c_str(), step.jobId, lines.lockFailed, kPopulationLockName, step.copyId);
        return false;
    }
    segment.setValues(step.jobId, step.copyId, static_cast<long long>(step.minSegmentGB));
    const int rc = getOneRow(segment, false, -1, 0);
    lock->unset();
    if (rc == 100) return true;
    if (rc != 0) {
        step.log->DebugJob(step.tag.c_str(), step.jobId, lines.failed, step.copyId, step.minSegmentGB, rc,
                           segment.getErrorStr(rc));
        return false;
    }
    const auto& row = *segment.getDataPtr();
    if (row.o_error != 0) {
        step.log->DebugJob(step.tag.c_str(), step.jobId, lines.failedWithError, row.o_error, row.o_errorString,
                           step.copyId, step.minSegmentGB, row.o_lastSegmentId);
        return false;
    }
    if (row.o_lastSegmentId < 1) return true;
    if (step.dynamicAllocation)
        step.log->DebugJobLvl(step.tag.c_str(), step.detailLevel, step.jobId, lines.enabled, step.copyId,
                              step.minSegmentGB, row.o_lastSegmentId);
    else
        step.log->DebugJobLvl(step.tag.c_str(), step.detailLevel, step.jobId, lines.disabled, step.copyId,
                              row.o_lastSegmentId);
    return true;
}

}  // namespace amhx::chunkhandlers
