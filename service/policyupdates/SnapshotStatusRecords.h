#pragma once
// The list of snapshot jobs whose materialisation (or catalog) status, workflow
// job and disabled bits change in one batch.
#include <cstdint>
#include <vector>

struct ArchSnapshotStatus_t {
    int32_t quadrelId = 0;              // deployment of the snapshot job
    int32_t jobId = 0;                  // the snapshot job
    int32_t matStatus = 0;              // new materialisation (or catalog) status
    int32_t materializationJobId = 0;   // the workflow job; 0 keeps the stored one
    int32_t disabled = 0;               // new values of the disabled bits
    int32_t disabledChangeBitmask = 0;  // which disabled bits change
};

struct SetSnapshotMaterializationStatusArgs_t {
    std::vector<ArchSnapshotStatus_t> list;  // in the caller's order
};
