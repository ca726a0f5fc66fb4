/*
 * Checks that a job's resource reservations are written to the log as one line each, with the
 * copy, drive pool, library and storage policy data joined in. The fixture seeds the linked
 * tables, the test calls the manager, and the captured log lines are compared. A job without
 * reservations logs nothing, and a failed fetch returns its error code.
 */
#include "tests/service/common/CommonTestKit.h"

namespace {

class ReservationLogTest : public commontest::CommonTest {
protected:
    void SetUp() override {
        CommonTest::SetUp();
        // Nearly every column has its own number range (11, 21, 31 and so on), so swapped columns
        // would show in the text. Reservation 4 belongs to job 78 and must stay out of job 77's
        // lines.
        sql("INSERT INTO archGroup (id, defaultCopy) VALUES (10, 101);"
            "INSERT INTO archGroupCopy (id, archGroupId) VALUES (101, 10), (102, 10);"
            "INSERT INTO MMDrivePool (DrivePoolId, DrivePoolType) VALUES (6, 10001);"
            "INSERT INTO MMLibrary (LibraryId, LibraryTypeId) VALUES (4, 9);"
            "INSERT INTO MMMasterPool (MasterPoolId, LibraryId) VALUES (5, 4), (8, 4);"  // no stream is reserved on 8
            "INSERT INTO MMResourceToJob (ReservationId, JobId_l, InUse, RCID, ClientTokenId) VALUES "
            "(1, 77, 1, 11, 21), (2, 77, 0, 12, 22), (3, 77, 1, 13, 23), (4, 78, 1, 14, 24);"
            "INSERT INTO MMResource (ReservationId, CopyId, StreamId, VolumeId, MediaId, DriveId, ClientId, "
            "DrivePoolId, MasterPoolId, MediaGroupId) VALUES (1, 101, 1, 31, 41, 51, 61, 6, 5, 71),"
            "(2, 102, 2, 32, 42, 52, 62, 6, 5, 72), (3, 101, 3, 33, 43, 53, 63, 6, 5, 73), (4, 101, 4, 0, 0, 0, 0, 6, "
            "5, 74);");
    }
};

TEST_F(ReservationLogTest, OneLinePerReservationInOrder) {
    // With this setting at 0 the lines are still expected.
    zk::settings::set("Hubrix", "ARCHIVE_DIAGNOSTIC_LOGGING", "0");
    EXPECT_EQ(hx.logResourceReservation(77), 0);
    std::vector<zk::log::Line> lines;
    for (const auto& line : capture.lines())
        if (line.tag == "ArMgrHX::logResourceReservation") lines.push_back(line);
    // Must stop the test on a mismatch, as the lines are indexed next.
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].jobId, 77);
    EXPECT_EQ(lines[0].text,
              "ReservationId[1] InUse[1] RCID[11] ClientTokenId[21] CopyId[101] StreamId[1] VolumeId[31] MediaId[41] "
              "DriveId[51] ClientId[61] DrivePoolId[6] DrivePoolType[10001] MasterPoolId[5] MediaGroupId[71] "
              "LibraryId[4] LibraryTypeId[9] ArchGroupId[10] PrimaryCopyId[101]");
    // Reservation 2 has InUse 0 and is logged all the same.
    EXPECT_NE(lines[1].text.find("ReservationId[2]"), std::string::npos);
    EXPECT_NE(lines[2].text.find("ReservationId[3]"), std::string::npos);
}

TEST_F(ReservationLogTest, NoReservationsOrAFailedFetch) {
    EXPECT_EQ(hx.logResourceReservation(5), 0);
    EXPECT_TRUE(capture.lines().empty());
    injectFetchFault(2011);
    EXPECT_EQ(hx.logResourceReservation(77), 2011);
    EXPECT_TRUE(capture.contains("Failed to get allocated resources for job [77]."));
}

}  // namespace
