// Copy levels of a replication job's destination copies and the list that
// selection and population visit.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "chunkhandlers/replicate/ReplicateCopyLevels.h"

namespace {

using amhx::chunkhandlers::CopyMap;
using CopyList = AMChunkReplicateHandler::CopyList;

// Level 0 asks the passes to work the level out from the source copy; -1 marks a copy left out,
// and stays -1.
struct Copy {
    int id, level, source;
    bool active = true;
    long long flagsExt = 0;
};

CopyMap copiesOf(const std::vector<Copy>& copies) {
    CopyMap map;
    for (const Copy& c : copies) {
        auto& info = map[c.id];
        info.copyLevel = c.level;
        info.srcCopyId = c.source;
        info.isActive = c.active;
        info.copyFlagsExt = c.flagsExt;
    }
    return map;
}

TEST(CopyLevels, PassesResolveLevelsAndInitializeListsTheLevelsReached) {
    struct Case {
        const char* name;
        std::vector<Copy> copies;
        std::vector<int> levels;  // by copy id, after the passes
        int passes;
        CopyList list;     // as initialize lists them
        CopyList allList;  // as repopulate lists them
    };
    // Source 10 is in none of these maps, so copy 4 at level 0 resolves to 1, as does a copy whose
    // source is left out. An inactive copy still hands its level on: copy 2 gets 2 and copy 3 gets
    // 3, yet only 1 and 3 are listed.
    const Case cases[] = {
        {"a chain", {{1, 1, 10}, {2, 0, 1}, {3, 0, 2}}, {1, 2, 3}, 3, {1, 2, 3}, {1, 2, 3}},
        {"a chain with an inactive link", {{1, 1, 10}, {2, 0, 1, false}, {3, 0, 2}}, {1, 2, 3}, 3, {1, 3}, {1, 3}},
        {"source not a destination", {{4, 0, 10}, {5, 1, 10}}, {1, 1}, 1, {4, 5}, {4, 5}},
        {"left out", {{1, 1, 10}, {2, -1, 1}, {3, 0, 2}}, {1, -1, 1}, 1, {1, 3}, {1, 3}},
        {"a level above the passes", {{1, 1, 10}, {2, 3, 1}}, {1, 3}, 1, {1}, {1, 2}},
        {"by level, then id", {{9, 1, 10}, {2, 0, 9}, {3, 1, 10}, {1, 0, 3}}, {2, 2, 1, 1}, 2, {3, 9, 1, 2},
         {3, 9, 1, 2}},
    };
    for (const Case& c : cases) {
        CopyMap map = copiesOf(c.copies);
        // Changes the levels inside the map, so it must run before the checks below.
        const amhx::chunkhandlers::LevelPasses passes = amhx::chunkhandlers::resolveCopyLevels(map);
        EXPECT_EQ(passes.passes, c.passes) << c.name;
        EXPECT_FALSE(passes.picksNewBackupData) << c.name;
        std::vector<int> levels;
        // Goes by ascending id, not by the order in the case: ids 1, 2, 3, 9 give 2, 2, 1, 1.
        for (const auto& [id, info] : map) levels.push_back(info.copyLevel);
        EXPECT_EQ(levels, c.levels) << c.name;
        // The pass count caps the level listed: after one pass a copy at level 3 is missing here
        // but present in the uncapped list.
        EXPECT_EQ(amhx::chunkhandlers::copiesByLevel(map, passes.passes), c.list) << c.name;
        EXPECT_EQ(amhx::chunkhandlers::copiesByLevel(map), c.allList) << c.name;
    }
}

TEST(CopyLevels, ACopyThatTakesInNewBackupsIsNoticedByThePasses) {
    // Copy 2 is both left out and inactive, and its flag must still be noticed.
    CopyMap map = copiesOf({{1, 1, 10}, {2, -1, 1, false, 0x8000}});
    EXPECT_TRUE(amhx::chunkhandlers::resolveCopyLevels(map).picksNewBackupData);
}

}  // namespace
