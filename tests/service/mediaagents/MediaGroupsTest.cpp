/*
 * Checks the media-group, media-agent and job-stream look-ups of ArchiveManagerHX against the
 * small catalogue that the fixture's SetUp inserts. Each test calls the service object hx directly
 * and compares the return code and the filled output with those rows; some add or change rows
 * through sql first. The expected numbers therefore depend on the kit's inserts, and a changed row
 * there can break tests here. Failure codes differ by method: 2 for the media-group look-ups, 100
 * for an unknown agent or job, and -1 from isMediaAgentFree.
 */
#include "service/mediaagents/MediaAgentMsgs.h"
#include "tests/service/mediaagents/MediaAgentTestKit.h"

namespace {

using matest::MediaAgentTest;

TEST_F(MediaAgentTest, MediaGroupInfoFillsTheOptionalPartsOnlyWhenAsked) {
    for (bool spare : {false, true}) {
        for (bool pool : {false, true}) {
            GetMediaGroupInfoArgs_t args;
            args.copyId = 101;
            args.streamNumber = 1;
            args.withSpareGroup = spare;
            args.withDrivePoolAndLibrary = pool;
            GetMediaGroupInfoRet_t ret;
            // 77 matches no expected value, so a field that still holds it was left alone, not
            // written with zero or a real id.
            ret.spareGroupId = 77;
            ret.spareGroupName = "unset";
            ret.drivePoolType = 77;
            ret.drivePoolId = 77;
            ret.libraryId = 77;
            ret.streamNumber = 77;
            ASSERT_EQ(hx.getMediaGroupInfo(&args, &ret), 0);
            EXPECT_EQ(ret.mediaAgentId, 910u);
            EXPECT_EQ(ret.mediaAgentName, "ma1");
            EXPECT_EQ(ret.hostAttribute, 5u);
            EXPECT_EQ(ret.mediaGroupId, 80u);
            EXPECT_EQ(ret.spareGroupId, spare ? 7u : 77u);
            EXPECT_EQ(ret.spareGroupName, spare ? "spares-a" : "unset");
            EXPECT_EQ(ret.drivePoolId, pool ? 50u : 77u);
            EXPECT_EQ(ret.drivePoolType, pool ? 10001u : 77u);
            EXPECT_EQ(ret.libraryId, pool ? 70u : 77u);
            // The stream number is not written back in any of the four combinations, though the
            // look-up was made by stream.
            EXPECT_EQ(ret.streamNumber, 77u);
        }
    }
    // A media group named alone: its own, through the drive pool of media agent 911.
    GetMediaGroupInfoArgs_t byGroup;
    byGroup.mediaGroupId = 81;
    GetMediaGroupInfoRet_t group81;
    ASSERT_EQ(hx.getMediaGroupInfo(&byGroup, &group81), 0);
    EXPECT_EQ(group81.mediaGroupId, 81u);
    EXPECT_EQ(group81.mediaAgentId, 911u);

    zk::db::faults::injectNext(zk::db::faults::Point::Call, 2005, "MMS2GetMediaGroupInfo");
    GetMediaGroupInfoArgs_t args;
    GetMediaGroupInfoRet_t ret;
    EXPECT_EQ(hx.getMediaGroupInfo(&args, &ret), 2);
    // A copy id too wide for its column names no copy, never copy 101.
    GetMediaGroupInfoArgs_t wide;
    // Cut to 32 bits this value is 101, which with stream 1 would wrongly find media agent 910.
    wide.copyId = (1ull << 32) + 101;
    wide.streamNumber = 1;
    GetMediaGroupInfoRet_t none;
    EXPECT_EQ(hx.getMediaGroupInfo(&wide, &none), 2);
    EXPECT_EQ(none.mediaAgentId, 0u);
}

TEST_F(MediaAgentTest, FirstMediaGroupOfACopyOrOfThePolicysDefaultCopy) {
    int mediaGroup = 0;
    // Copy 0 means the policy's default copy, here 101. The kit inserts its stream 2 (group 81)
    // before stream 1 (group 80), so 80 shows that the lowest stream wins, not the first row
    // inserted.
    ASSERT_EQ(hx.getOneMediaGroupByAGC(10, 0, mediaGroup, nullptr), 0);
    EXPECT_EQ(mediaGroup, 80);
    ASSERT_EQ(hx.getOneMediaGroupByAGC(0, 102, mediaGroup, nullptr), 0);
    EXPECT_EQ(mediaGroup, 81);
    EXPECT_EQ(hx.getOneMediaGroupByAGC(20, 0, mediaGroup, nullptr), 2) << "policy 20's default copy has no stream";

    // Copy 103 exists and has a data path but no archStream row.
    EXPECT_EQ(hx.getOneMediaGroupByAGC(10, 103, mediaGroup, nullptr), 2);
    EXPECT_TRUE(capture.contains("Error retrieving a stream record [archGroupCopyId=103]"));
    EXPECT_TRUE(capture.contains("The storage policy copy [103] has an inconsistent database record."));
}

// The result is 1 when streams do lie on the agent's pools: group 80 is on pool 50 of agent 910,
// while pool 52 of 912 holds no group. A database error gives -1, which is also true as a
// condition, so callers must compare values.
TEST_F(MediaAgentTest, WhetherStreamsLieOnTheDrivePoolsOfAMediaAgent) {
    EXPECT_EQ(hx.isMediaAgentFree(910), 1);
    EXPECT_EQ(hx.isMediaAgentFree(912), 0);
    zk::db::faults::injectNext(zk::db::faults::Point::Fetch, 2005);
    EXPECT_EQ(hx.isMediaAgentFree(910), -1);
}

TEST_F(MediaAgentTest, MediaAgentInformationFromTheMediaManager) {
    GetMediaAgentInfoArgsHX_t args;
    args.mediaAgentId = 910;
    GetMediaAgentInfoRetHX_t ret;
    ASSERT_EQ(hx.getMediaAgentInfo(&args, &ret), 0);
    EXPECT_EQ(ret.hostName, "ma1");
    EXPECT_EQ(ret.networkHostName, "ma1.net");
    EXPECT_EQ(ret.mangledHostName, "ma1.net*ma1*8400*8401");
    EXPECT_EQ(ret.zkdPort, 8400);
    EXPECT_EQ(ret.enabled, 1);
    EXPECT_EQ(ret.attributes, 5);
    EXPECT_EQ(ret.description, "");
    sql("UPDATE APP_Client SET clientDescription = 'rack 4' WHERE id = 910");
    GetMediaAgentInfoRetHX_t described;
    ASSERT_EQ(hx.getMediaAgentInfo(&args, &described), 0);
    EXPECT_EQ(described.description, "rack 4");
    sql("UPDATE APP_Client SET clientDescription = NULL WHERE id = 910");  // never described
    GetMediaAgentInfoRetHX_t undescribed;
    ASSERT_EQ(hx.getMediaAgentInfo(&args, &undescribed), 0);
    EXPECT_EQ(undescribed.description, "");

    args.mediaAgentId = 999;
    GetMediaAgentInfoRetHX_t unknown;
    unknown.hostName = "kept";
    // An unknown agent leaves the caller's output as it was.
    EXPECT_EQ(hx.getMediaAgentInfo(&args, &unknown), 100);
    EXPECT_EQ(unknown.hostName, "kept");
}

TEST_F(MediaAgentTest, NumberOfStreamsOfABackupJob) {
    sql("INSERT INTO JMBkpJobInfo (jobId, quadrelId, numStreams) VALUES (31, 2, 4)");
    int streams = -1;
    ASSERT_EQ(hx.getNumStreamsForBkpJob(streams, 31, 2, nullptr), 0);
    EXPECT_EQ(streams, 4);
    EXPECT_EQ(hx.getNumStreamsForBkpJob(streams, 32, 2, nullptr), 100);
    // Unlike the agent look-up, a job without a row overwrites the output: the 4 from before
    // becomes 0.
    EXPECT_EQ(streams, 0);
}

}  // namespace
