#pragma once
// Who may have the backup key of an archive file being written.
#include <cstdint>

#include "frame/ArchiveManagerHX.h"

namespace amhx::keyrequests {

// Whether the session's peer may have the backup key of an archive file:
// trusted peers always; others when the archive file is of the job and the
// peer is the client that owns it or a media agent reserved for the job.
ArchiveManagerHX::PeerAccess peerMayHaveBackupKey(ArchiveManagerHX& hx, long long jobId, uint64_t archFileId,
                                                  uint64_t quadrelId);

}  // namespace amhx::keyrequests
