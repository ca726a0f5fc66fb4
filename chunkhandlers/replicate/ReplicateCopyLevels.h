#pragma once
// The copy levels of a replication job's destination copies and the list in
// which selection and population visit them. A copy's level as the catalogue
// gives it: 0 one level below the copy it copies from (resolved here), -1
// left out, 1 and above as given.
#include <climits>
#include <map>

#include "chunkhandlers/replicate/AMChunkReplicateHandler.h"

namespace amhx::chunkhandlers {

using CopyMap = std::map<int, AMChunkReplicateHandler::CopyInfo>;

struct LevelPasses {
    int passes = 0;                   // the passes made, the last of which changed nothing
    bool picksNewBackupData = false;  // some copy has the extended flag that takes in new backups
};

// Pass n gives level n + 1 to the level-0 copies whose source copy has level
// n, until a pass changes nothing; copies still at 0 (their source is not a
// destination copy) then get level 1.
LevelPasses resolveCopyLevels(CopyMap& copies);

// The active copies of levels 1 to lastLevel, by level, then by copy id.
AMChunkReplicateHandler::CopyList copiesByLevel(const CopyMap& copies, int lastLevel = INT_MAX);

}  // namespace amhx::chunkhandlers
