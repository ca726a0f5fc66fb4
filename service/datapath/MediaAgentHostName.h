#pragma once
// The name under which a caller reaches a chosen media agent.
#include <cstdint>
#include <string>

class ArchiveManagerHX;

namespace amhx::datapath {

// The mangled network host name of the media agent's client: 0, or 2 (logged
// under tag) when the client or its host name cannot be read; an answer with
// an empty name would send the caller nowhere.
int mangledHostNameOf(ArchiveManagerHX& hx, const char* tag, long long jobId, uint64_t clientId, std::string& name);

}  // namespace amhx::datapath
