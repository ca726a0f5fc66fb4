#pragma once
// Who may read or change what belongs to a copy's data paths (its keys for a
// restore, its aging rule, its dedup flags): callers in this process and the
// server's other host process always; any other peer only as the media agent
// of one of the copy's data paths.
#include "frame/ArchiveManagerHX.h"

namespace amhx::common {

// Allowed, Refused (the peer is unknown or hosts no data path of the copy) or
// Failed (the catalogue could not be read). Refusals and failures are logged
// under tag with the job id.
ArchiveManagerHX::PeerAccess peerServesCopy(ArchiveManagerHX& hx, const char* tag, long long jobId, int copyId);

}  // namespace amhx::common
