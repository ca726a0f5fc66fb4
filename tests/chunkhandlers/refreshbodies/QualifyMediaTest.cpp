// Qualification of the volumes due for refreshing by each copy's settings:
// days after the data were written, days left before they age, and the
// share of valid data.
#include <gtest/gtest.h>

#include <string>

#include "tests/chunkhandlers/refreshbodies/RefreshCalls.h"

namespace refreshtest {
namespace {

constexpr int kNoRule = -2;

TEST_F(RefreshTest, AVolumeIsDueWhenEverySettingThatIsOnHolds) {
    struct Case {
        const char* name;
        RefreshSettings settings;
        int daysAgo;
        int retentionDays;  // kNoRule: the copy has no retention rule
        int validPercent;
        bool due;
    };
    const Case cases[] = {
        {"written long enough ago", {30, 0, 0}, 40, kNoRule, 100, true},
        {"written too recently", {30, 0, 0}, 20, kNoRule, 100, false},
        {"every setting off", {0, 0, 0}, 1, kNoRule, 100, true},
        {"far enough from aging", {0, 10, 0}, 40, 100, 100, true},
        {"about to age", {0, 10, 0}, 40, 45, 100, false},
        {"a copy without retention rule never ages", {0, 10, 0}, 40, kNoRule, 100, true},
        {"infinite retention never ages", {0, 10, 0}, 4000, -1, 100, true},
        {"enough valid data", {0, 0, 50}, 40, kNoRule, 60, true},
        {"too little valid data", {0, 0, 50}, 40, kNoRule, 40, false},
        {"one setting of several fails", {30, 10, 50}, 40, 100, 40, false},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        const int copyId = 30 + 2 * int(i), volume = 600 + int(i), file = 7000 + 10 * int(i);
        const long long chunk = 70000 + 10 * static_cast<long long>(i);
        refreshCopy(copyId, copyId + 1, c.settings);
        if (c.retentionDays != kNoRule) agingRule(c.retentionDays, copyId);
        medium(volume, "BC" + std::to_string(volume));
        fileOnMedia(file, {{chunk, 1, volume, 10 * c.validPercent}}, c.daysAgo, copyId);
        fileOnMedia(file + 1, {{chunk + 1, 1, volume, 10 * (100 - c.validPercent)}}, c.daysAgo, copyId);
        exec("UPDATE archFileCopy SET isValid = 0 WHERE archFileId = " + std::to_string(file + 1));
    }
    EXPECT_EQ(qualify(0), 100);  // no row
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].name);
        EXPECT_EQ(refreshState(600 + int(i)), cases[i].due ? refreshstate::kQualified : 0);
    }
}

TEST_F(RefreshTest, QualificationKeepsToTheCopyAndLeavesVolumesTakenUp) {
    refreshCopy(13, 14);
    medium(601, "BC601");
    medium(602, "BC602");
    medium(603, "BC603");
    medium(604, "BC604");
    fileOnMedia(7001, {{70001, 1, 601}});
    fileOnMedia(7002, {{70002, 1, 602}});
    fileOnMedia(7003, {{70003, 1, 603}}, 100, 13);
    fileOnMedia(7004, {{70004, 1, 604}});
    // 602 was refreshed before and reused since; 604's files were added.
    exec("INSERT INTO archMediaRefreshVolume (VolumeId, CopyId, Status) VALUES (602, 11, 3), (604, 11, 2)");
    qualify(kSourceCopy);
    EXPECT_EQ(refreshState(601), refreshstate::kQualified);
    EXPECT_EQ(refreshState(602), refreshstate::kQualified);
    EXPECT_EQ(refreshState(604), refreshstate::kAdded);
    EXPECT_EQ(refreshState(603), 0);
    qualify(13, 2);  // the copy is not of policy 2
    EXPECT_EQ(refreshState(603), 0);
    qualify(0);
    EXPECT_EQ(refreshState(603), refreshstate::kQualified);
}

}  // namespace
}  // namespace refreshtest
