/*
 * Checks a request's sender before its handler touches any keys.
 */
#include "service/keyexchange/HostPeer.h"

#include "frame/ArchiveManagerHX.h"

bool amhx::keyexchange::acceptFromHostProcess(ArchiveManagerHX& hx, EvDebug& lines, const char* tag) {
    if (hx.requestFromHostProcess()) return true;
    // Only logs; the caller still has to send the reply.
    lines.Debug(tag, "Request refused: it did not come from the server's other host process.");
    return false;
}
