#pragma once
// Which of the server's two archive-manager host processes runs this code: the
// client daemon "zkd" or the media-management process "RuderAdurare", known by
// the process name without regard to case. Each keeps its own key caches.
#include <strings.h>

#include "platform/log/EvDebug.h"

namespace amhx::keys {

inline bool inClientDaemon() { return strcasecmp(EvDebug::getProcessName(), "zkd") == 0; }
inline bool inMediaManager() { return strcasecmp(EvDebug::getProcessName(), "RuderAdurare") == 0; }

}  // namespace amhx::keys
