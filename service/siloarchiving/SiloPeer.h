#pragma once
// Who may be served the silo requests, which hand out mount-path and
// access-path logins and write archive marks: the server's own processes, and
// otherwise only a media agent, for a copy only one on a data path of that
// copy or of its source copy (the dedup copy that a silo copy archives).
#include "frame/ArchiveManagerHX.h"

namespace amhx::siloarchiving {

// Allowed, Refused or Failed (the catalogue could not be read); refusals and
// failures are logged under tag with the job id.
ArchiveManagerHX::PeerAccess peerServesSiloCopy(ArchiveManagerHX& hx, const char* tag, long long jobId, int copyId);
ArchiveManagerHX::PeerAccess peerIsMediaAgent(ArchiveManagerHX& hx, const char* tag, long long jobId);

}  // namespace amhx::siloarchiving
