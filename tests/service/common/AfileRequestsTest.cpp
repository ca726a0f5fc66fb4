/*
 * Checks how the service answers requests about archive file copies, volumes and unique file ids,
 * and how it turns an archive file row into list entries. The same lookups are reached in two
 * ways: post() sends a numbered request to the session object and the answer is read back from
 * net, while a direct call on hx fills a return record. Each request code is answered by the next
 * number, 0x0D000027 by 0x0D000028. onlyReply() expects one stored reply, so a test that posts
 * again before using it must clear the earlier replies first.
 */
#include <cstdlib>
#include <cstring>

#include "Db/Tbl/archFile.h"
#include "frame/records/InProcessArgs.h"
#include "frame/records/SharedMsgs.h"
#include "service/common/CommonMsgs.h"
#include "tests/service/common/CommonTestKit.h"

namespace {

// post() hands over these bytes as they lie in memory, so the order and width of the fields are
// part of the request. {5, 0, 2, 101} asks for file 5, deployment 2, copy 101.
struct CheckAfileCopyExistsReq {
    uint64_t archFileId, unread, quadrelId, archCopyId;
};
struct CheckVolumeReq {
    uint64_t volumeId;
};

// Volume 70 holds chunks 1 to 3 of deployment 2, chunk 3 with a piece of archive
// file 5; volume 71 holds chunk 4 of deployment 2, empty: the piece in a chunk 4
// is of deployment 3's chunk 4.
class AfileRequestsTest : public commontest::CommonTest {
protected:
    // The copy has flags 3, with both low bits set, but isValid 0, so an answer that mixed up flag
    // and validity would show. Matching chunk mappings by chunk id alone would wrongly put volume
    // 71 in use.
    void SetUp() override {
        CommonTest::SetUp();
        sql("INSERT INTO archFileCopy (archFileId, quadrelId, archCopyId, flags, isValid) VALUES (5, 2, 101, 3, 0);"
            "INSERT INTO archChunk (id, quadrelId, volumeId) VALUES (1, 2, 70), (2, 2, 70), (3, 2, 70), (4, 2, 71);"
            "INSERT INTO archChunkMapping (archChunkId, archFileId, quadrelId, chunkQuadrelId) VALUES (3, 5, 2, 2),"
            " (4, 5, 2, 3);");
    }

};

TEST_F(AfileRequestsTest, CopyExistsAnswersFlagBitAndValidity) {
    CheckAfileCopyExistsReq request{5, 0, 2, 101};
    post(0x0D000027, request);
    auto reply = onlyReply<ZKA_CheckAfileCopyExistsResp_t>(0x0D000028);
    EXPECT_EQ(reply.exists, 1u);
    EXPECT_EQ(reply.flagBit1, 1u);
    EXPECT_EQ(reply.dbResult, 0);

    CheckAfileCopyExistsArgs_t args;
    args.archFileId = 5;
    args.quadrelId = 2;
    args.archCopyId = 101;
    // Both fields start at 9, a value neither answer takes, so the 1 and 0 below must have been
    // written by the call.
    CheckAfileCopyExistsRet_t ret{9, 9};
    EXPECT_EQ(hx.checkAfileCopyExists(&args, &ret), 0);
    EXPECT_EQ(ret.exists, 1);
    EXPECT_EQ(ret.isValid, 0);
}

TEST_F(AfileRequestsTest, CopyAbsentOrUnreadable) {
    // Ids too wide for their columns name no copy, never the copy of their low half.
    const CheckAfileCopyExistsReq absent[] = {
        {5, 0, 2, 102}, {(1ull << 32) + 5, 0, 2, 101}, {5, 0, (1ull << 32) + 2, 101}, {5, 0, 2, (1ull << 32) + 101}};
    for (CheckAfileCopyExistsReq request : absent) {
        net.clearReplies();
        post(0x0D000027, request);
        auto reply = onlyReply<ZKA_CheckAfileCopyExistsResp_t>(0x0D000028);
        EXPECT_EQ(reply.exists, 0u) << request.archFileId << "/" << request.quadrelId << "/" << request.archCopyId;
        // A copy that is not there is an ordinary answer with dbResult 0; only a failed read puts
        // a database code there.
        EXPECT_EQ(reply.dbResult, 0);
    }
    CheckAfileCopyExistsReq request{5, 0, 2, 102};

    net.clearReplies();
    injectFetchFault(2011);
    // Copy 101 exists, so exists 0 below comes from the failed fetch and not from a missing row.
    request.archCopyId = 101;
    post(0x0D000027, request);
    auto reply = onlyReply<ZKA_CheckAfileCopyExistsResp_t>(0x0D000028);
    EXPECT_EQ(reply.exists, 0u);
    EXPECT_EQ(reply.dbResult, 2011);
    EXPECT_TRUE(capture.contains("Error getting row for afile [5] AGC [101] QuadrelId [2]"));

    CheckAfileCopyExistsArgs_t args;
    args.archFileId = 5;
    args.quadrelId = 2;
    args.archCopyId = 102;
    CheckAfileCopyExistsRet_t ret{9, 9};
    EXPECT_EQ(hx.checkAfileCopyExists(&args, &ret), 0);
    EXPECT_EQ(ret.exists, 0);
    injectFetchFault(2011);
    // With no return record to fill, the database code still comes back as the return value.
    EXPECT_EQ(hx.checkAfileCopyExists(&args, nullptr), 2011);
}

TEST_F(AfileRequestsTest, VolumeInUseFreeOrUnknown) {
    // In the network reply, status 2 goes with a volume in use and 0 with a free one. Volume 72
    // has no chunks at all and is answered like the empty volume 71.
    const struct {
        uint64_t volume;
        uint64_t status, inUse;
    } cases[] = {{70, 2, 1}, {71, 0, 0}, {72, 0, 0},
                 // An id too wide for the column names no volume, not volume 70.
                 {(1ull << 32) + 70, 0, 0}};
    for (const auto& c : cases) {
        net.clearReplies();
        CheckVolumeReq request{c.volume};
        post(0x0D00005F, request);
        auto reply = onlyReply<ZKA_CheckVolumeForAfilesResp_t>(0x0D000060);
        EXPECT_EQ(reply.status, c.status) << c.volume;
        EXPECT_EQ(reply.inUse, c.inUse) << c.volume;
    }
}

// When the chunks cannot be counted the volume is answered as in use, so a caller that reads inUse
// alone does not take it for empty.
TEST_F(AfileRequestsTest, VolumeCountFailureSendsOneInUseReply) {
    // Counting the mappings fails: the mapping table is gone.
    sql("DELETE FROM archChunkMapping; DROP TABLE archChunkMapping;");
    CheckVolumeReq request{70};
    post(0x0D00005F, request);
    auto reply = onlyReply<ZKA_CheckVolumeForAfilesResp_t>(0x0D000060);
    EXPECT_EQ(reply.status, 2u);
    EXPECT_EQ(reply.inUse, 1u);
    EXPECT_TRUE(capture.contains("Error retrieving number of chunks"));

    CheckVolumeForAfilesArgsHX_t args;
    args.volumeId = 70;
    CheckVolumeForAfilesRetHX_t ret;
    EXPECT_EQ(hx.checkVolumeForAfiles(&args, &ret), 2);
    EXPECT_EQ(ret.inUse, 1);
}

// Here the table is in place and the fetch fails, where the test above makes the statement itself
// fail. Both must end in the same answer.
TEST_F(AfileRequestsTest, AVolumeWhoseChunksCannotBeReadIsInUse) {
    capture.clear();
    net.clearReplies();
    injectFetchFault(2011);
    CheckVolumeReq request{70};
    post(0x0D00005F, request);
    auto reply = onlyReply<ZKA_CheckVolumeForAfilesResp_t>(0x0D000060);
    EXPECT_EQ(reply.status, 2u);
    EXPECT_EQ(reply.inUse, 1u);
    EXPECT_TRUE(capture.contains("Error retrieving number of chunks: [injected fault at fetch"));
}

TEST_F(AfileRequestsTest, VolumeInProcessSendsNothing) {
    CheckVolumeForAfilesArgsHX_t args;
    args.volumeId = 70;
    CheckVolumeForAfilesRetHX_t ret;
    // In process the return value tells only whether the count worked: 0 here, although the
    // network reply for the same volume has status 2. The answer itself is in inUse.
    EXPECT_EQ(hx.checkVolumeForAfiles(&args, &ret), 0);
    EXPECT_EQ(ret.inUse, 1);
    args.volumeId = 71;
    EXPECT_EQ(hx.checkVolumeForAfiles(&args, &ret), 0);
    EXPECT_EQ(ret.inUse, 0);
    EXPECT_TRUE(net.replies().empty());
}

TEST_F(AfileRequestsTest, UnsentRepliesAreReported) {
    // On the session object the answer leaves through net, so no return record is passed, and a
    // failed send has to show in the return value.
    net.setFailSends(true);
    CheckAfileCopyExistsArgs_t copyArgs;
    EXPECT_EQ(session.checkAfileCopyExists(&copyArgs, nullptr), 0x10000002);
    CheckVolumeForAfilesArgsHX_t volumeArgs;
    EXPECT_EQ(session.checkVolumeForAfiles(&volumeArgs, nullptr), 0x10000002);
}

TEST_F(AfileRequestsTest, UniqueFileIdsIncrease) {
    postEmpty(0x0D00005D);
    postEmpty(0x0D00005D);
    // Two replies are wanted here, so onlyReply() cannot be used; they are read by position, in
    // the order of the posts.
    ASSERT_EQ(net.replies().size(), 2u);
    auto first = net.replies()[0].as<ZKA_GetUniqueFileIDResp_t>();
    auto second = net.replies()[1].as<ZKA_GetUniqueFileIDResp_t>();
    EXPECT_EQ(net.replies()[0].code, 0x0D00005Eu);
    EXPECT_EQ(first.status, 0u);
    EXPECT_GT(first.fileId, 0);
    EXPECT_GT(second.fileId, first.fileId);
}

TEST_F(AfileRequestsTest, UniqueFileIdCounterFailure) {
    // The fault is at Start, before any fetch. A reply still goes out, with the id -1, which
    // cannot be mistaken for a real id, as those are above 0.
    zk::db::faults::injectNext(zk::db::faults::Point::Start, 1025);
    postEmpty(0x0D00005D);
    auto reply = onlyReply<ZKA_GetUniqueFileIDResp_t>(0x0D00005E);
    EXPECT_EQ(reply.status, 2u);
    EXPECT_EQ(reply.fileId, -1);
    EXPECT_TRUE(capture.contains("Error retrieving unique file ID: ["));
}

TEST_F(AfileRequestsTest, ListEntriesFromAnArchiveFileRow) {
    ArchFile_t row;
    row.id = -3;  // widened with its sign
    std::strcpy(row.name, "afile");
    row.quadrelId = 2;
    row.archGroupId = 10;
    std::strcpy(row.objName1, "obj");
    row.flags = 6;
    row.appId = 7;
    row.fileType = 1;
    row.cTime = 1700000000;
    row.jobId = 99;
    row.backupLevel = 2;
    row.isValid = 1;

    AfileListMsg_t entry;
    hx.copyAfileListEl(&entry, &row);
    // Sign extension makes -3 into 2^64 - 3; widening through an unsigned 32-bit type would give
    // 4294967293 instead.
    EXPECT_EQ(entry.archFileId, static_cast<uint64_t>(-3));
    EXPECT_EQ(entry.quadrelId, 2u);
    EXPECT_EQ(entry.cTime, 1700000000u);

    AfileInfoListMsg_t info;
    info.field11 = 123;
    // The checks below read the strings this call sets, so the test stops here if it fails.
    ASSERT_EQ(hx.copyAfileInfoListEl(&info, &row), 0);
    EXPECT_STREQ(info.name, "afile");
    EXPECT_STREQ(info.objName, "obj");
    EXPECT_STREQ(info.thirdText, "N/A");
    EXPECT_EQ(info.field11, 123u);  // left as it was
    EXPECT_EQ(info.field14, 1u);
    EXPECT_EQ(info.jobId, 99u);
    EXPECT_EQ(info.isValid, 1u);
    // The caller owns the three strings and releases them with free(), even the fixed text "N/A".
    std::free(info.name);
    std::free(info.objName);
    std::free(info.thirdText);
}

}  // namespace
