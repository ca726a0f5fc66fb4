// Adding the archive-file copies of the qualified volumes to the transitive
// copy: volumes skipped for their own media or the media they depend on, and
// the status row.
#include <gtest/gtest.h>

#include <string>

#include "tests/chunkhandlers/refreshbodies/RefreshCalls.h"

namespace refreshtest {
namespace {

class AddArchFileCopyTest : public RefreshTest {
protected:
    void qualified(int volumeId, int copyId = kSourceCopy) {
        exec("INSERT INTO archMediaRefreshVolume (VolumeId, CopyId, Status) VALUES (" + std::to_string(volumeId) +
             ", " + std::to_string(copyId) + ", " + std::to_string(refreshstate::kQualified) + ")");
    }
    long long transitiveFileCopies(const std::string& where = "1 = 1") {
        return catalog.scalar("SELECT COUNT(*) FROM archFileCopy WHERE archCopyId = 12 AND " + where);
    }
};

TEST_F(AddArchFileCopyTest, AVolumeIsSkippedForItsMediaOrTheMediaItDependsOn) {
    constexpr MediumCondition sound{}, bad{true}, notFull{false, false}, exported{false, true, true};
    struct Case {
        const char* name;
        MediumCondition volume;
        MediumCondition dependent;
        bool dependentQualified;
        const char* barcode;
        int reason;  // 0: added
        bool conditionKnown = true;  // the media manager has a condition row of the volume's medium
    };
    const Case cases[] = {
        {"sound, full and in the library", sound, sound, true, "A", 0},
        {"bad", bad, sound, true, "B", -3},
        {"exported", exported, sound, true, "C", -6},
        {"not full", notFull, sound, true, "D", -4},
        {"depends on a bad medium", sound, bad, true, "E", -3},
        {"depends on an exported medium", sound, exported, true, "F", -6},
        {"depends on a medium not full", sound, notFull, true, "G", -4},
        {"depends on a medium not qualified", sound, sound, false, "H", -2},
        {"bad before not full", {true, false}, sound, true, "I", -3},
        {"exported before additional media", sound, exported, false, "J", -6},
        {"skipped without a barcode", notFull, sound, true, "", -4},
        {"a medium of no known condition is not full", sound, sound, true, "K", -4, false},
    };
    const int64_t now = zk::seams::nowSeconds();
    zk::seams::setWallClock([now] { return now; });
    std::string expected;
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        const int volume = 610 + 2 * int(i), file = 7000 + 2 * int(i);
        const long long chunk = 70000 + 2 * static_cast<long long>(i);
        medium(volume, c.barcode, c.volume);
        medium(volume + 1, "dep", c.dependent);
        if (!c.conditionKnown) exec("DELETE FROM MMMediaCondition WHERE MediaId = " + std::to_string(volume));
        fileOnMedia(file, {{chunk, 1, volume}});
        fileOnMedia(file + 1, {{chunk + 1, 1, volume}, {chunk + 2000, 2, volume + 1}});
        qualified(volume);
        if (c.dependentQualified) qualified(volume + 1);
        if (c.reason == 0) continue;
        // A qualified medium that the volume depends on depends on the volume in turn.
        expected += std::to_string(volume) + ":" + std::to_string(c.reason) + ":" + c.barcode + ",";
        if (c.dependentQualified) expected += std::to_string(volume + 1) + ":" + std::to_string(c.reason) + ":dep,";
    }
    EXPECT_EQ(addFiles(), expected + "0:3:");
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].name);
        const int volume = 610 + 2 * int(i), file = 7000 + 2 * int(i);
        EXPECT_EQ(refreshState(volume), cases[i].reason == 0 ? refreshstate::kAdded : refreshstate::kQualified);
        EXPECT_EQ(catalog.scalar("SELECT COALESCE(StatusTime, 0) FROM archMediaRefreshVolume WHERE VolumeId = " +
                                 std::to_string(volume)),
                  cases[i].reason == 0 ? now : 0)
            << "an added volume is stamped with the time it was added";
        EXPECT_EQ(transitiveFileCopies("archFileId = " + std::to_string(file)), cases[i].reason == 0 ? 1 : 0);
    }
}

TEST_F(AddArchFileCopyTest, TheStatusRowSaysWhetherAnyVolumeWasAdded) {
    medium(601, "BC601");
    medium(602, "BC602", {false, false});
    fileOnMedia(7001, {{70001, 1, 601}, {70002, 2, 601}});
    fileOnMedia(7002, {{70003, 1, 602}});
    fileOnMedia(7003, {{70004, 1, 601}});
    exec("UPDATE archFileCopy SET isValid = 0 WHERE archFileId = 7003");  // aged: not refreshed
    // Settings of the source copy that differ from each other: each goes to its own column of the new copy.
    exec("UPDATE archFileCopy SET flags = 8, streamNum = 3, drivePoolId = 4, encRSA = 1, encKeyType = 5, "
         "encKey = 'key7001', mediaType = 6, encKeyId = 9 WHERE archFileId = 7001");
    EXPECT_EQ(addFiles(), "0:0:");                    // nothing qualified
    EXPECT_EQ(addFiles(kPrimary), "0:0:");            // a copy without media refresh
    qualified(602);
    EXPECT_EQ(addFiles(), "602:-4:BC602,0:2:");
    qualified(601);
    EXPECT_EQ(addFiles(), "602:-4:BC602,0:3:");
    EXPECT_EQ(transitiveFileCopies(), 1);
    EXPECT_EQ(transitiveFileCopies("archFileId = 7001 AND isValid = 0 AND lastChunkNumber = 0"), 1);
    EXPECT_EQ(catalog.text("SELECT printf('%d|%d|%d|%d|%d|%d|%d|%d|%s|%d|%d', archFileId, quadrelId, flags, isValid, "
                           "streamNum, drivePoolId, encRSA, encKeyType, encKey, mediaType, encKeyId) "
                           "FROM archFileCopy WHERE archCopyId = 12"),
              "7001|2|8|0|3|4|1|5|key7001|6|9");
    EXPECT_EQ(addFiles(), "602:-4:BC602,0:2:");  // the added volume is not qualified any more
    EXPECT_EQ(transitiveFileCopies(), 1);
}

TEST_F(AddArchFileCopyTest, OnlyTheCopysOwnPiecesAndFilesOfTheVolumeCount) {
    for (int volume : {601, 606, 611, 612}) medium(volume, "BC" + std::to_string(volume));
    for (int volume : {605, 607, 608, 609}) medium(volume, "BC" + std::to_string(volume), {true});
    // 601: file 7001 of the copy, added. Its pieces on the primary copy (608), of
    // deployment 3 (607), and a chunk of deployment 3 with its id (609) lie on bad media.
    fileOnMedia(7001, {{70001, 1, 601}});
    fileOnMedia(7001, {{70010, 1, 608}}, 100, kPrimary);
    exec("INSERT INTO archChunkMapping (archChunkId, archFileId, quadrelId, archCopyId, chunkNumber, chunkQuadrelId) "
         "VALUES (70009, 7001, 3, 11, 2, 2)");
    exec("INSERT INTO archChunk (id, quadrelId, volumeId) VALUES (70009, 2, 607), (70001, 3, 609)");
    // File 7004 of the copy lies only on that chunk of deployment 3: it is not on 601.
    fileOnMedia(7004, {});
    exec("INSERT INTO archChunkMapping (archChunkId, archFileId, quadrelId, archCopyId, chunkNumber, chunkQuadrelId) "
         "VALUES (70001, 7004, 2, 11, 1, 3)");
    // File 7002 is on 601 only by its primary copy's piece, which goes on to bad 605.
    fileOnMedia(7002, {{70002, 1, 601}, {70003, 2, 605}}, 100, kPrimary);
    fileOnMedia(7002, {{70004, 1, 606}});
    // File 7003 is aged on the copy; valid only on the primary copy and in deployment 3.
    fileOnMedia(7003, {{70005, 1, 601}});
    exec("UPDATE archFileCopy SET isValid = 0 WHERE archFileId = 7003");
    exec("INSERT INTO archFileCopy (archFileId, quadrelId, archCopyId, isValid) VALUES (7003, 2, 10, 1), "
         "(7003, 3, 11, 1)");
    // 611 goes on to 612, which is qualified for another copy.
    fileOnMedia(7011, {{70011, 1, 611}, {70012, 2, 612}});
    qualified(601);
    qualified(611);
    qualified(612, 13);
    EXPECT_EQ(addFiles(), "611:-2:BC611,0:3:");
    EXPECT_EQ(refreshState(601), refreshstate::kAdded);
    EXPECT_EQ(transitiveFileCopies(), 1);
    EXPECT_EQ(transitiveFileCopies("archFileId = 7001 AND quadrelId = 2"), 1);
}

// The table carries a volume's state from one job to the next by its number:
// qualified is 1 and added 2. Volume 601, qualified by this job, and 602,
// which an earlier job qualified and skipped, are both taken up.
TEST_F(AddArchFileCopyTest, VolumesQualifiedNowOrByAnEarlierJobAreAdded) {
    medium(601, "BC601");
    medium(602, "BC602");
    fileOnMedia(7001, {{70001, 1, 601}});
    fileOnMedia(7002, {{70002, 1, 602}});
    exec("INSERT INTO archMediaRefreshVolume (VolumeId, CopyId, Status) VALUES (602, 11, 1)");
    qualify(kSourceCopy);
    EXPECT_EQ(catalog.text("SELECT group_concat(VolumeId || ':' || Status) FROM archMediaRefreshVolume"),
              "601:1,602:1");
    EXPECT_EQ(addFiles(), "0:3:");
    EXPECT_EQ(catalog.text("SELECT group_concat(VolumeId || ':' || Status) FROM archMediaRefreshVolume"),
              "601:2,602:2");
    EXPECT_EQ(transitiveFileCopies(), 2);
}

}  // namespace
}  // namespace refreshtest
