#pragma once
// Taking one of the streams reserved for a backup job, for the pipeline
// requests of every version. Allocations, resets and releases of allocated
// streams in this process go one at a time through streamAllocationLock; the
// catalogue keeps two processes from taking one stream.
#include <cstdint>

#include "Db/Proc/archGetAllocatedStream.h"
#include "platform/sync/ZkCriticalSection.h"

class ArchiveManagerHX;

namespace amhx::datapath {

ZkCriticalSection& streamAllocationLock();

// The eight inputs of the allocation procedure, as the pipeline request gives
// them: the ids whole.
struct StreamRequest {
    long long jobId = 0;
    uint64_t copyId = 0;
    long long clientToken = 0;
    int synthFullMode = 0;
    uint64_t clientId = 0;
    bool cloudLaptop = false;  // the client is its own media agent: a row without a resource id is its stream
    int forBackup = 0;
    int pipelineFlag = 0;
};

// 0 with the stream in `stream`; 2 when the procedure failed or the job,
// copy, client token or client does not fit its column (event 0x50000012);
// 21 when no allocated stream is left (event 0x50000024, and the job's
// reservations written to the log).
int allocateStream(ArchiveManagerHX& hx, const StreamRequest& request, ArchGetAllocatedStream_t& stream);

}  // namespace amhx::datapath
