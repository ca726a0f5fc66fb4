#pragma once
// A policy's candidate read, row by row, through the picking walk of a picker
// that steps its periods with its own decrementPeriod.
#include "platform/db/DBResult.h"
#include "platform/db/DBtable.h"
#include "platform/log/EvDebug.h"
#include "retention/picker/PickerWalk.h"

namespace amhx::retention::picker {

// The picker's decrementPeriod as the walk's step back.
template <class Property>
PickerWalk::StepBack periodStepBack(Property& property) {
    return [&property](long long& t) {
        long moved = static_cast<long>(t);
        const int rc = property.decrementPeriod(moved);
        t = moved;
        return rc;
    };
}

// Offers every row of the bound candidate read to the walk, logging under
// the tag: 0; -1 when the read fails or the periods of the policy cannot be
// stepped back; or the failed pick that ended the walk. A walk that ends
// closes the read.
template <class Candidates>
int walkCandidateRows(Candidates& candidates, PickerWalk& walk, EvDebug& log, const char* tag, int archGroupId) {
    int fetched = 0;
    int rc = 0;
    while ((rc = getNextRow(candidates, &fetched, -1, 0)) == zk::db::DB_OK) {
        const auto& row = *candidates.getDataPtr();
        const int walked = walk.offer({row.r_appId, row.r_jobId, row.r_quadrelId, row.r_startDate, row.r_selected});
        if (walked == 0) continue;
        candidates.closeCursor();
        if (walked == kWalkEnded)
            log.Debug(tag, "The periods of storage policy [%d] cannot be stepped back: picking ends", archGroupId);
        return walked;
    }
    if (rc != zk::db::DB_NO_DATA) {
        log.Debug(tag, "%s", candidates.getErrorStr(rc));
        return kWalkEnded;
    }
    return walk.result();
}

}  // namespace amhx::retention::picker
