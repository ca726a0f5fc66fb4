// What media agents ask about reserved resources, drive pools and the streams
// of a copy, through the dispatcher as they ask it.
#include <sqlite3.h>

#include <string>
#include <vector>

#include "service/mediaagentqueries/ResourceQueryMsgs.h"
#include "tests/service/common/CommonTestKit.h"

namespace {

// Request and reply codes in pairs; a reply's code is its request's code plus one.
constexpr uint64_t kReservationReq = 0x0D0000FC, kReservationResp = 0x0D0000FD;
constexpr uint64_t kDrivePoolReq = 0x0D00004E, kDrivePoolResp = 0x0D00004F;
constexpr uint64_t kMediaGroupsReq = 0x0D0000C8, kMediaGroupsResp = 0x0D0000C9;
// The first value beyond 32 bits. Added to a valid id it leaves the low half unchanged: kTooWide +
// 6 is 4294967302, which would become 6 if the id were cut to 32 bits. The tests use it to show
// that such an id matches nothing.
constexpr uint64_t kTooWide = uint64_t{1} << 32;

// Policy 10 has the copies 101 (its default) and 102, policy 11 the copy 103.
// Copy 101 writes its streams 1 and 2 to media groups 71 and 72, copy 102 its
// stream 1 to 73: all on drive pool 6. Copy 103 writes to 74 on drive pool 7,
// which holds data only in empty archive file copies.
class ResourceQueriesTest : public commontest::CommonTest {
protected:
    // Stream 2 of copy 101 is inserted before stream 1, so a list in insertion order would fail
    // the test of stream order.
    void SetUp() override {
        CommonTest::SetUp();
        sql("INSERT INTO archGroup (id, defaultCopy) VALUES (10, 101), (11, 103);"
            "INSERT INTO archGroupCopy (id, archGroupId) VALUES (101, 10), (102, 10), (103, 11);"
            "INSERT INTO MMDrivePool (DrivePoolId, DrivePoolType) VALUES (6, 10001), (7, 10002);"
            "INSERT INTO MMLibrary (LibraryId, LibraryTypeId) VALUES (4, 9);"
            "INSERT INTO MMMasterPool (MasterPoolId, LibraryId) VALUES (5, 4);"
            "INSERT INTO MMMediaGroup (MediaGroupId, DrivePoolId) VALUES (71, 6), (72, 6), (73, 6), (74, 7);"
            "INSERT INTO archStream (archGroupId, archGroupCopyId, stream, mediaGroupId) VALUES"
            " (10, 101, 2, 72), (10, 101, 1, 71), (10, 102, 1, 73), (11, 103, 1, 74);");
    }
};

// ---- resources reserved for a job ----

// Job 77 holds the reservations 1 to 3 (token 21 twice, token -5 once), job
// 78 the reservation 4.
class ResourceReservationTest : public ResourceQueriesTest {
protected:
    // The negative token -5 and volume -32 are there to show that signed catalogue values survive
    // the unsigned message fields.
    void SetUp() override {
        ResourceQueriesTest::SetUp();
        sql("INSERT INTO MMResourceToJob (ReservationId, JobId_l, InUse, RCID, ClientTokenId) VALUES "
            "(1, 77, 1, 11, 21), (2, 77, 0, 12, -5), (3, 77, 1, 13, 21), (4, 78, 1, 14, 24);"
            "INSERT INTO MMResource (ReservationId, CopyId, StreamId, VolumeId, MediaId, DriveId, ClientId, "
            "DrivePoolId, MasterPoolId, MediaGroupId) VALUES (1, 101, 1, 31, 41, 51, 61, 6, 5, 71),"
            "(2, 102, 1, -32, 42, 52, 62, 6, 5, 73), (3, 101, 2, 33, 43, 53, 63, 6, 5, 72),"
            "(4, 103, 1, 34, 44, 54, 64, 7, 5, 74);");
        // The reply points to its entries, so they are copied while the reply is being sent. Tests
        // read the copy in the entries member after reservations() returns.
        net.setSink([this](uint64_t, uint64_t, const void* data, size_t) {
            const auto* reply = static_cast<const ZKA_GetResourceReservationResp_t*>(data);
            entries.assign(reply->entries, reply->entries + reply->count);
        });
    }

    // Old replies are dropped first because onlyReply expects a single one. The entries are
    // cleared too, so that a request without a reply cannot pass with the list of the call before.
    ZKA_GetResourceReservationResp_t reservations(uint64_t jobId, uint64_t clientToken) {
        net.clearReplies();
        entries.clear();
        ZKA_GetResourceReservationReq_t req;
        req.jobId = jobId;
        req.clientToken = clientToken;
        post(kReservationReq, req);
        return onlyReply<ZKA_GetResourceReservationResp_t>(kReservationResp);
    }

    // Keeps the order of the reply, so comparing the ids also checks the order in which
    // reservations are sent.
    std::vector<uint64_t> reservationIds() const {
        std::vector<uint64_t> ids;
        for (const auto& e : entries) ids.push_back(e.ReservationId);
        return ids;
    }

    std::vector<ResourceReservationMsg_t> entries;
};

TEST_F(ResourceReservationTest, EveryReservationOrThoseOfOneToken) {
    struct Case {
        uint64_t token;
        std::vector<uint64_t> ids;
    };
    // Token 0 means no filter. The token -5 travels as 18446744073709551611 and must still match
    // the -5 stored in the catalogue.
    const Case cases[] = {{0, {1, 2, 3}}, {21, {1, 3}}, {static_cast<uint64_t>(int64_t{-5}), {2}}};
    for (const Case& c : cases) {
        const auto reply = reservations(77, c.token);
        EXPECT_EQ(reply.status, 0u) << c.token;
        EXPECT_EQ(reply.count, c.ids.size()) << c.token;
        EXPECT_EQ(reservationIds(), c.ids) << c.token;
    }
    // Asked again because the last case above left just reservation 2 in entries.
    reservations(77, 0);
    ASSERT_EQ(entries.size(), 3u);
    const ResourceReservationMsg_t& first = entries[0];
    // Most values come from the reservation's own rows, the others through joins: type 10001 from
    // drive pool 6, library 4 and its type 9 through master pool 5. The final 1 holds because copy
    // 101 is the defaultCopy of policy 10.
    EXPECT_EQ(std::vector<uint64_t>({first.RCID, first.InUse, first.ReservationId, first.CopyId, first.StreamId,
                                     first.VolumeId, first.MediaId, first.DriveId, first.ClientId, first.DrivePoolId,
                                     first.DrivePoolType, first.MasterPoolId, first.LibraryId, first.LibraryTypeId,
                                     first.MediaGroupId, first.isPrimaryCopy}),
              std::vector<uint64_t>({11, 1, 1, 101, 1, 31, 41, 51, 61, 6, 10001, 5, 4, 9, 71, 1}));
    EXPECT_EQ(entries[1].isPrimaryCopy, 0u);  // copy 102 is not its policy's default
    EXPECT_EQ(entries[1].VolumeId, static_cast<uint64_t>(int64_t{-32}));
    EXPECT_EQ(entries[2].isPrimaryCopy, 1u);
}

// The token narrows the answer but not the log. Nothing matches token 99, so the status is 21, yet
// all three reservations of job 77 are logged, one line each.
TEST_F(ResourceReservationTest, NoneReservedAnswers21AndLogsTheJobsReservations) {
    EXPECT_EQ(reservations(77, 99).status, 21u);
    EXPECT_TRUE(entries.empty());
    EXPECT_TRUE(capture.contains("No more allocated streams were found for job [77] clientToken [99]"));
    std::vector<std::string> rowLines;
    for (const auto& line : capture.lines())
        if (line.text.rfind("ReservationId[", 0) == 0) rowLines.push_back(line.text);
    ASSERT_EQ(rowLines.size(), 3u);
    EXPECT_EQ(rowLines[1],
              "ReservationId[2] InUse[0] RCID[12] ClientTokenId[-5] CopyId[102] StreamId[1] VolumeId[-32] MediaId[42] "
              "DriveId[52] ClientId[62] DrivePoolId[6] DrivePoolType[10001] MasterPoolId[5] MediaGroupId[73] "
              "LibraryId[4] LibraryTypeId[9] ArchGroupId[10] PrimaryCopyId[101]");

    // A job without reservations, and one whose id only in its low half is job 77.
    for (uint64_t jobId : {uint64_t{5}, kTooWide + 77}) {
        capture.clear();
        EXPECT_EQ(reservations(jobId, 0).status, 21u) << jobId;
        EXPECT_TRUE(entries.empty());
        for (const auto& line : capture.lines()) EXPECT_EQ(line.text.rfind("ReservationId[", 0), std::string::npos);
    }
}

TEST_F(ResourceReservationTest, ADatabaseErrorAnswers2) {
    // The same empty list as with no reservations, but the status is 2 instead of 21, so the
    // caller can tell a failed read from an empty result.
    injectFetchFault();
    const auto reply = reservations(77, 0);
    EXPECT_EQ(reply.status, 2u);
    EXPECT_EQ(reply.count, 0u);
    EXPECT_TRUE(capture.contains("Failed to get allocated resources for job [77] clientToken [0]."));
}

// ---- highest stream number used in a drive pool ----

class DrivePoolStreamsTest : public ResourceQueriesTest {
protected:
    // Each row tests one condition. Stream 9 is the highest in pool 6 but has size 0, and stream
    // 30 belongs to copy 104, which has no stream in archStream and so no pool. That leaves
    // streams 3 and 5, and 5 is the answer.
    void SetUp() override {
        ResourceQueriesTest::SetUp();
        sql("INSERT INTO archFileCopy (archFileId, quadrelId, archCopyId, streamNum, physicalSize) VALUES"
            " (1, 1, 101, 3, 100), (2, 1, 102, 5, 1), (3, 1, 102, 9, 0), (4, 1, 103, 4, 0), (5, 1, 104, 30, 9);");
    }

    // Asks for one pool. The reply holds plain numbers, so it can be returned by value and this
    // fixture needs no sink.
    ZKA_GetMaxDrivesUsedInDrivePoolResp_t highestStream(uint64_t drivePoolId) {
        net.clearReplies();
        ZKA_GetMaxDrivesUsedInDrivePoolReq_t req;
        req.drivePoolId = drivePoolId;
        post(kDrivePoolReq, req);
        return onlyReply<ZKA_GetMaxDrivesUsedInDrivePoolResp_t>(kDrivePoolResp);
    }
};

TEST_F(DrivePoolStreamsTest, TheHighestStreamOfACopyHoldingData) {
    struct Case {
        uint64_t drivePoolId, streamNum, status;
    };
    // Pool 6: stream 9 of copy 102 holds no data, stream 5 one byte. Pool 7: no data at all.
    const Case cases[] = {{6, 5, 0}, {7, 0, 1}, {8, 0, 1}, {kTooWide + 6, 0, 1}};
    for (const Case& c : cases) {
        const auto reply = highestStream(c.drivePoolId);
        EXPECT_EQ(reply.streamNum, c.streamNum) << c.drivePoolId;
        EXPECT_EQ(reply.status, c.status) << c.drivePoolId;
    }
}

TEST_F(DrivePoolStreamsTest, ADatabaseErrorAnswers2) {
    injectFetchFault();
    const auto reply = highestStream(6);
    EXPECT_EQ(reply.status, 2u);
    EXPECT_EQ(reply.streamNum, 0u);
    EXPECT_TRUE(capture.contains("Error retrieving max streamNum for drivePoolId [6]: "));
}

// Checks the query plan rather than a result: archFileCopy must be reached through an index, not
// read from end to end. The plan is made for the statement written out here, so a change to the
// served query has to be repeated in this text.
TEST_F(DrivePoolStreamsTest, ReadsTheArchiveFileCopiesOfThePoolsCopiesOnly) {
    sqlite3* db = catalog.open();
    sqlite3_stmt* stmt = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db,
                                 "EXPLAIN QUERY PLAN SELECT streamNum FROM archFileCopy WHERE archCopyId IN (SELECT "
                                 "DISTINCT S.archGroupCopyId FROM archStream S, MMMediaGroup MG WHERE S.mediaGroupId = "
                                 "MG.MediaGroupId AND MG.DrivePoolId = 6) AND physicalSize > 0 ORDER BY streamNum DESC "
                                 "LIMIT 1",
                                 -1, &stmt, nullptr),
              SQLITE_OK);
    // Each row is one step of the plan, with its description in column 3. SQLite writes SCAN for a
    // walk through a whole table and SEARCH for a look-up by index.
    while (sqlite3_step(stmt) == SQLITE_ROW) {
        const std::string detail = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 3));
        EXPECT_EQ(detail.find("SCAN archFileCopy"), std::string::npos) << detail;
    }
    // The statement must be finalized before the connection is closed, since sqlite3_close refuses
    // while a statement is open.
    sqlite3_finalize(stmt);
    sqlite3_close(db);
}

// ---- streams of a copy with their media groups ----

class MediaGroupListTest : public ResourceQueriesTest {
protected:
    // The sink turns each entry into a triple of copy, stream and media group, so a whole list can
    // be compared at once.
    void SetUp() override {
        ResourceQueriesTest::SetUp();
        net.setSink([this](uint64_t, uint64_t, const void* data, size_t) {
            const auto* reply = static_cast<const ZKA_GetMediaGroupListResp_t*>(data);
            groups.clear();
            for (uint32_t i = 0; i < reply->count; ++i)
                groups.push_back({reply->entries[i].archGroupCopyId, reply->entries[i].stream,
                                  reply->entries[i].mediaGroupId});
        });
    }

    // The list is emptied here as well as in the sink, because a request that brings no reply
    // would leave the sink uncalled and the old list in place.
    ZKA_GetMediaGroupListResp_t mediaGroups(uint64_t copyId) {
        net.clearReplies();
        groups.clear();
        ZKA_GetMediaGroupListReq_t req;
        req.copyId = copyId;
        post(kMediaGroupsReq, req);
        return onlyReply<ZKA_GetMediaGroupListResp_t>(kMediaGroupsResp);
    }

    std::vector<std::vector<uint64_t>> groups;
};

TEST_F(MediaGroupListTest, TheCopysStreamsInStreamOrder) {
    auto reply = mediaGroups(101);
    EXPECT_EQ(reply.status, 0u);
    EXPECT_EQ(reply.count, 2u);
    EXPECT_EQ(groups, (std::vector<std::vector<uint64_t>>{{101, 1, 71}, {101, 2, 72}}));
    // A copy without streams is not an error here: the status is 0, where the reservation request
    // answers 21 for an empty result.
    for (uint64_t copyId : {uint64_t{104}, kTooWide + 101}) {  // no streams: an empty list
        reply = mediaGroups(copyId);
        EXPECT_EQ(reply.status, 0u) << copyId;
        EXPECT_EQ(reply.count, 0u) << copyId;
    }
}

TEST_F(MediaGroupListTest, ADatabaseErrorAnswers2) {
    // As an empty list answers 0, the status 2 is the sign that the read failed.
    injectFetchFault();
    const auto reply = mediaGroups(101);
    EXPECT_EQ(reply.status, 2u);
    EXPECT_EQ(reply.count, 0u);
    EXPECT_TRUE(groups.empty());
}

}  // namespace
