#pragma once
// The operator event that a restore opens an archive file, raised once per
// restore job.
#include <cstdint>

namespace amhx::datapath {

// 1 when the event was raised now or had been raised before for the restore
// job, 0 when the catalogue could not tell or an id does not fit its column.
// archGroupId is not read.
int logOpenArchiveFileEvent(uint64_t restoreJobId, uint64_t archFileId, uint64_t copyId, uint32_t quadrelId,
                            uint64_t archGroupId);

}  // namespace amhx::datapath
