#pragma once
// Rows of the cycle procedures as cycle elements: each procedure's row carries
// the same job columns (the retention end time only in the jobs retained with
// a job), sign-extended into the element.
#include <cstdint>

#include "frame/records/BackupCycle.h"
#include "platform/db/DBResult.h"
#include "platform/db/DBtable.h"

namespace amhx::retention {

// Whether the element is the asked job, compared on all 64 bits.
inline bool isCycleJob(const BackupCycleJobListEl_t& el, uint64_t jobId, uint64_t quadrelId) {
    return static_cast<uint64_t>(el.jobId) == jobId && static_cast<uint64_t>(el.quadrelId) == quadrelId;
}

template <class Row>
BackupCycleJobListEl_t cycleElement(const Row& row) {
    BackupCycleJobListEl_t el;
    el.jobId = row.o_jobId;
    el.quadrelId = row.o_quadrelId;
    el.opType = row.o_opType;
    el.backupLevel = row.o_backupLevel;
    el.attributes = row.o_attributes;
    el.startDate = row.o_startDate;
    el.endDate = row.o_endDate;
    el.sizeOfApp = row.o_sizeOfApp;
    el.sizeOnMedia = row.o_sizeOnMedia;
    el.status = row.o_status;
    el.disabled = row.o_disabled;
    el.flags = row.o_flags;
    if constexpr (requires { row.o_retentionEndTime; }) el.retentionEndTime = row.o_retentionEndTime;
    return el;
}

// Appends every row of the cycle procedure to cycle->jobs; the asked job's row
// also gives the cycle its subclient, type and last-full-cycle flag (bit 2 of
// its flags; the last such row wins). found tells whether that row came. The
// fetch's end: 100, or the failed fetch's code.
template <class Proc>
int appendCycleRows(Proc& proc, uint64_t jobId, uint64_t quadrelId, GetFullCycleByJobRet_t* cycle, bool& found) {
    constexpr int kLastFullCycleFlag = 2;
    int state = 0;
    int rc;
    while ((rc = getNextRow(proc, &state, -1, 0)) == zk::db::DB_OK) {
        const auto& row = *proc.getDataPtr();
        cycle->jobs.push_back(cycleElement(row));
        if (!isCycleJob(cycle->jobs.back(), jobId, quadrelId)) continue;
        found = true;
        cycle->appId = static_cast<uint64_t>(static_cast<int64_t>(row.o_appId));
        cycle->appTypeId = static_cast<uint64_t>(static_cast<int64_t>(row.o_appTypeId));
        cycle->lastFullCycle = (row.o_flags & kLastFullCycleFlag) != 0;
    }
    return rc;
}

}  // namespace amhx::retention
