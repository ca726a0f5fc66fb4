/*
 * Turns the source links between copies into numeric levels, then lists the active copies in level
 * order. resolveCopyLevels repeats levelPass on the caller's map, which is changed in place. It
 * has to run before copiesByLevel, which leaves out copies still at level 0.
 */
#include "chunkhandlers/replicate/ReplicateCopyLevels.h"

#include <algorithm>

namespace amhx::chunkhandlers {

namespace {

// One pass: true when it gave a copy a level.
bool levelPass(CopyMap& copies, int level, bool& picksNewBackupData) {
    bool changed = false;
    for (const auto& [sourceId, source] : copies) {
        // Tested ahead of the level check, so the first pass already covers every copy, including
        // those at level -1.
        if (source.copyFlagsExt & AMChunkReplicateHandler::kCopyPicksNewBackupData) picksNewBackupData = true;
        if (source.copyLevel != level) continue;
        for (auto& [id, copy] : copies) {
            if (copy.copyLevel != 0 || copy.srcCopyId != sourceId) continue;
            copy.copyLevel = level + 1;
            changed = true;
        }
    }
    return changed;
}

}  // namespace

// Example: copy 2 has level 1, copy 5 reads from 2 and copy 7 from 5. Pass 1 gives copy 5 level 2,
// pass 2 gives copy 7 level 3, and pass 3 changes nothing, so passes is 3.
LevelPasses resolveCopyLevels(CopyMap& copies) {
    LevelPasses result;
    do {
        ++result.passes;
    } while (levelPass(copies, result.passes, result.picksNewBackupData));
    // Copies that name each other as source also end here, which is why a cycle cannot keep the
    // loop running.
    for (auto& [id, copy] : copies)
        if (copy.copyLevel == 0) copy.copyLevel = 1;
    return result;
}

AMChunkReplicateHandler::CopyList copiesByLevel(const CopyMap& copies, int lastLevel) {
    std::vector<std::pair<int, int>> listed;  // level, copy id
    for (const auto& [id, copy] : copies)
        if (copy.isActive && copy.copyLevel >= 1 && copy.copyLevel <= lastLevel)
            listed.emplace_back(copy.copyLevel, id);
    std::sort(listed.begin(), listed.end());
    AMChunkReplicateHandler::CopyList list;
    for (const auto& [level, id] : listed) list.push_back(id);
    return list;
}

}  // namespace amhx::chunkhandlers
