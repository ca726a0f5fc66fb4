#pragma once
// The requests that keep the host processes' key caches in step come only from
// the other host process: a client or media agent must not drop keys of
// running jobs, plant pass-phrases or keys, or be handed restore keys here.
class ArchiveManagerHX;
class EvDebug;

namespace amhx::keyexchange {

// True when the request being served may be handled here; otherwise logs the
// refusal to lines under tag and returns false.
bool acceptFromHostProcess(ArchiveManagerHX& hx, EvDebug& lines, const char* tag);

}  // namespace amhx::keyexchange
