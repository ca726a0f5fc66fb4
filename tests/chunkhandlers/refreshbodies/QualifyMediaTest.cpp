// Qualification of the volumes due for refreshing by each copy's settings:
// days after the data were written, days left before they age, and the
// share of valid data.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>

#include "platform/seams/Seams.h"
#include "tests/chunkhandlers/refreshbodies/RefreshCalls.h"

namespace refreshtest {
namespace {

constexpr int kNoRule = -2;

TEST_F(RefreshTest, AVolumeIsDueWhenEverySettingThatIsOnHolds) {
    const int64_t now = zk::seams::nowSeconds();
    zk::seams::setWallClock([now] { return now; });  // the cases on a bound hold to the second
    struct Case {
        const char* name;
        RefreshSettings settings;
        int daysAgo;
        int retentionDays;  // kNoRule: the copy has no retention rule
        int validPerMille;  // of the copy's 1000 bytes on the volume
        bool due;
    };
    const Case cases[] = {
        {"written long enough ago", {30, 0, 0}, 40, kNoRule, 1000, true},
        {"written exactly long enough ago", {30, 0, 0}, 30, kNoRule, 1000, true},
        {"written too recently", {30, 0, 0}, 20, kNoRule, 1000, false},
        {"written now, one day asked", {1, 0, 0}, 0, kNoRule, 1000, false},
        {"every setting off", {0, 0, 0}, 1, kNoRule, 1000, true},
        {"every setting off, stamped later than now", {0, 0, 0}, -1, kNoRule, 1000, true},
        {"every setting off, aged already", {0, 0, 0}, 40, 30, 1000, true},
        {"far enough from aging", {0, 10, 0}, 40, 100, 1000, true},
        {"about to age", {0, 10, 0}, 40, 45, 1000, false},
        {"exactly the days asked before aging", {0, 10, 0}, 90, 100, 1000, false},
        {"a day before aging, one day asked", {0, 1, 0}, 40, 40, 1000, false},
        {"a retention of 0 days ages at once", {0, 10, 0}, 1, 0, 1000, false},
        {"a copy without retention rule never ages", {0, 10, 0}, 40, kNoRule, 1000, true},
        {"infinite retention never ages", {0, 10, 0}, 4000, -1, 1000, true},
        {"enough valid data", {0, 0, 50}, 40, kNoRule, 600, true},
        {"too little valid data", {0, 0, 50}, 40, kNoRule, 400, false},
        {"a byte too little valid data", {0, 0, 50}, 40, kNoRule, 499, false},
        {"one percent asked, no valid data", {0, 0, 1}, 40, kNoRule, 0, false},
        {"one setting of several fails", {30, 10, 50}, 40, 100, 400, false},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        const int copyId = 30 + 2 * int(i), volume = 600 + int(i), file = 7000 + 10 * int(i);
        const long long chunk = 70000 + 10 * static_cast<long long>(i);
        refreshCopy(copyId, copyId + 1, c.settings);
        if (c.retentionDays != kNoRule) agingRule(c.retentionDays, copyId);
        medium(volume, "BC" + std::to_string(volume));
        fileOnMedia(file, {{chunk, 1, volume, c.validPerMille}}, c.daysAgo, copyId);
        fileOnMedia(file + 1, {{chunk + 1, 1, volume, 1000 - c.validPerMille}}, c.daysAgo, copyId);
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
    medium(1, "BC1");  // the lowest volume id
    fileOnMedia(7005, {{70005, 1, 1}});
    // 602 was refreshed for copy 13 long ago and reused since by this copy;
    // 604's files were added.
    exec("INSERT INTO archMediaRefreshVolume (VolumeId, CopyId, Status, StatusTime) VALUES (602, 13, 3, 5),"
         " (604, 11, 2, 5)");
    const int64_t before = zk::seams::nowSeconds();
    qualify(kSourceCopy);
    EXPECT_EQ(refreshState(601), refreshstate::kQualified);
    EXPECT_EQ(refreshState(1), refreshstate::kQualified);
    EXPECT_EQ(refreshState(602), refreshstate::kQualified);
    EXPECT_EQ(catalog.scalar("SELECT CopyId FROM archMediaRefreshVolume WHERE VolumeId = 602"), kSourceCopy);
    EXPECT_GE(catalog.scalar("SELECT StatusTime FROM archMediaRefreshVolume WHERE VolumeId = 602"), before);
    EXPECT_EQ(refreshState(604), refreshstate::kAdded);
    EXPECT_EQ(refreshState(603), 0);
    exec("INSERT INTO archGroupCopy (id, archGroupId, copy, name) VALUES (90, 2, 1, 'of policy 2')");
    qualify(13, 2);  // the copy is not of policy 2, though another copy is
    EXPECT_EQ(refreshState(603), 0);
    // 605 holds data of both copies: the lower copy takes it up, and the other
    // leaves it as taken up.
    medium(605, "BC605");
    fileOnMedia(7006, {{70006, 1, 605}}, 100, 13);
    fileOnMedia(7007, {{70007, 1, 605}});
    qualify(0);
    EXPECT_EQ(refreshState(603), refreshstate::kQualified);
    EXPECT_EQ(catalog.scalar("SELECT CopyId FROM archMediaRefreshVolume WHERE VolumeId = 605"), kSourceCopy);
}

TEST_F(RefreshTest, AVolumesFiguresComeFromTheCopysOwnChunksOnIt) {
    refreshSettings({30, 10, 50});
    agingRule(100);
    const std::string fortyDaysAgo = std::to_string(zk::seams::nowSeconds() - 40 * kDay);
    for (int volume : {601, 602, 603, 604, 605, 606, 607}) medium(volume, "BC" + std::to_string(volume));
    // 601: first written 40 days ago, last 20; 602: first 95 days ago, last 40.
    fileOnMedia(7001, {{70001, 1, 601}, {70002, 2, 601}}, 40);
    fileOnMedia(7002, {{70003, 1, 601}}, 20);
    fileOnMedia(7003, {{70004, 1, 602}}, 95);
    fileOnMedia(7004, {{70005, 1, 602}}, 40);
    // 603: half of it valid, the least share that is due.
    fileOnMedia(7005, {{70006, 1, 603}}, 40);
    fileOnMedia(7006, {{70007, 1, 603}}, 40);
    exec("UPDATE archFileCopy SET isValid = 0 WHERE archFileId = 7006");
    // 604 holds file 7007 of the copy; 605 only its piece on the primary copy.
    fileOnMedia(7007, {{70008, 1, 604}}, 40);
    fileOnMedia(7007, {{70009, 1, 605}}, 40, kPrimary);
    // 606 holds a piece of file 7007 of deployment 3; 607 a chunk of deployment 3 of
    // the same id as 7005's; a chunk of the copy on no volume yet.
    exec("INSERT INTO archChunkMapping (archChunkId, archFileId, quadrelId, archCopyId, chunkNumber, physicalSize, "
         "chunkQuadrelId) VALUES (70010, 7007, 3, 11, 1, 1000, 2)");
    exec("INSERT INTO archChunk (id, quadrelId, volumeId, physicalSize, createTime) VALUES (70010, 2, 606, 1000, " +
         fortyDaysAgo + "), (70006, 3, 607, 1000, " + fortyDaysAgo + ")");
    fileOnMedia(7008, {{70011, 1, 0}}, 40);
    qualify(kSourceCopy);
    const std::pair<int, bool> volumes[] = {{601, true},  {602, true},  {603, true}, {604, true},
                                            {605, false}, {606, false}, {607, false}, {0, false}};
    for (const auto& [volume, due] : volumes) {
        SCOPED_TRACE(volume);
        EXPECT_EQ(refreshState(volume), due ? refreshstate::kQualified : 0);
    }
}

}  // namespace
}  // namespace refreshtest
