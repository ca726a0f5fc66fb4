// The requests that keep the host processes' key caches in step come only from
// the other host process: a client or media agent must not drop keys of
// running jobs, plant pass-phrases or keys, or be handed restore keys here.
#include "frame/ArchiveManagerHX.h"

bool ArchiveManagerHX::acceptFromHostProcess(EvDebug& lines, const char* tag) {
    if (requestFromHostProcess()) return true;
    lines.Debug(tag, "Request refused: it did not come from the server's other host process.");
    return false;
}
