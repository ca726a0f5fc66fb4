#pragma once
// The operator event that a restore opens an archive file, raised once per
// restore job.
#include <cstdint>

namespace amhx::datapath {

// 1 when the event was raised now or had been raised before for the restore
// job, 0 when the catalogue could not tell. archGroupId is not read.
int logOpenArchiveFileEvent(int jobId, uint64_t archFileId, uint64_t copyId, uint32_t quadrelId,
                            uint64_t archGroupId);

}  // namespace amhx::datapath
