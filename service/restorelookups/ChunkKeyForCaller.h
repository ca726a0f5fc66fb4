#pragma once
// A chunk's hardware key goes to the media agent that asks for it only under
// that media agent's network password, so no other host can open it.
#include <cstddef>

class ArchiveManagerHX;

namespace amhx::restorelookups {

// The chunk's stored key (hex-wrapped, as its row keeps it) in transfer form
// for callerHost into out (outSize bytes). An empty stored key leaves out as
// it is and gives 0. Else 33 when callerHost is null or empty, 2 when the
// caller has no network password (or an empty one) or the key cannot be put
// in transfer form; out is then left empty. Lines go under tag and jobId.
int chunkKeyForCaller(ArchiveManagerHX& hx, const char* tag, long long jobId, long long archChunkId,
                      const char* callerHost, const char* storedKey, char* out, size_t outSize);

}  // namespace amhx::restorelookups
