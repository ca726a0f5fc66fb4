#pragma once
// The replication data path of a subclient's copy as the catalogue records it.
// The in-process look-up and the media agents' request both read it here and
// each logs a failure in its own words.
#include <string>

#include "service/mediaagents/MediaAgentMsgs.h"

namespace amhx::mediaagents {

// 0 with `path` filled, else the procedure's result (100 when it has no row),
// whose text `error` receives; `path` is then untouched.
int readReplicationDataPath(const GetReplicationDataPathInfoHXArgs_t& args, GetReplicationDataPathInfoHXRet_t& path,
                            std::string& error);

}  // namespace amhx::mediaagents
