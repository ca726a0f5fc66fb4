#pragma once
// The catalogue's media agent for restoring a snapshot archive file (or for a
// block-level live restore): the outcome codes of the procedure
// archRestoreMediaAgentForSnap and the chooser's statuses for them.
#include <string>
#include "platform/mm/ZKMMDBVolInfo.h"

class ArchiveManagerHX;

namespace amhx::mediaagents {

constexpr int kSnapMediaAgentFound = 0;
constexpr int kSnapMediaAgentOffline = ZKMMDBVolInfo::kOffline;
constexpr int kSnapMediaAgentNotEnabled = 383;
constexpr int kNoMediaAgentToUse = 436;

struct SnapMediaAgent {
    int status = 0;  // the procedure's o_errorCode
    unsigned long mediaAgentId = 0;
    std::string mediaAgentName;
};

// Runs the procedure (isolation type 4) for the restore job, the archive
// file's subclient, the archive file, deployment, copy and destination client.
// 0 with choice filled, or the database status with its text in errorText.
int readSnapMediaAgent(unsigned long jobId, int appId, unsigned long archFileId, unsigned long quadrelId,
                       unsigned long copyId, unsigned long destClientId, SnapMediaAgent& choice,
                       std::string& errorText);

}  // namespace amhx::mediaagents
