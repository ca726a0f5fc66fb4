// The media manager's look-ups of where a data mover finds a volume.
#include <gtest/gtest.h>

#include <string>

#include "platform/mm/MMDataMoverLookups.h"
#include "platform/log/LogCapture.h"
#include "platform/mm/MMDebug.h"
#include "tests/support/DataMoverMediaFixture.h"

namespace {

// Each test starts from the media rows written by seedDataMoverMedia, and media keeps their ids
// and names, so expectations compare with it instead of repeating them. Rows a test adds must fit
// around those ids.
class DataMoverLookups : public zk::test::CatalogTest {
protected:
    // A failed seed is fatal here, so the test body does not run against a half-filled catalogue.
    void SetUp() override { ASSERT_EQ(zk::test::seedDataMoverMedia(catalog, media), 0); }
    zk::test::DataMoverMedia media;
    MMDebug debug;
};

// Each look-up takes its key from the one before: the volume gives the medium, library and mount
// path, the mount path gives the device, and the medium gives the drive. A wrong id early on
// therefore shows up in the later steps too.
TEST_F(DataMoverLookups, FollowVolumeToMediumLibraryMountPathDeviceAndDrive) {
    ZKMMDBMediaInfo mediaInfo(debug);
    REL100MMMediaInfoForDM rec;
    MMOtherRetArgsForMediaInfo other;
    ASSERT_EQ(mediaInfo.getMediaInfoForDM(media.volumeId, "ma.example", rec, other, 0), 0);
    EXPECT_EQ(rec.mediaId, media.mediaId);
    EXPECT_STREQ(rec.field2, "M161");
    EXPECT_EQ(rec.libraryId, media.libraryId);
    EXPECT_EQ(rec.mountPathId, media.mountPathId);
    EXPECT_EQ(rec.mediaKind, 7);

    MMMountPathToStorageDevice_t link;
    ASSERT_EQ(MMMountPathToStorageDeviceDB(debug).getInfoByMountPath(rec.mountPathId, link, nullptr), 0);
    MMDevice_t device;
    ASSERT_EQ(MMDeviceDB(debug).getInfo(link.storageDeviceId, device, nullptr), 0);
    EXPECT_EQ(device.deviceValue, media.deviceValue);

    MMLibInfoForDM library;
    ASSERT_EQ(ZKMMDBLibInfo(debug).getLibInfoForDM(rec.libraryId, library), 0);
    EXPECT_STREQ(library.field2, "lib170");

    // Of two drives that hold the medium, the first by id.
    ASSERT_EQ(catalog.exec("INSERT INTO MMDrive (DriveId, DriveName, MediaId) VALUES (" +
                           std::to_string(media.driveId + 1) + ", 'second', " + std::to_string(media.mediaId) + ")"),
              0);
    MMDrive_t drive;
    // The medium is now in two drives, driveId and driveId + 1, and the lower id has to come back
    // whatever else matches.
    ASSERT_EQ(MMDriveDB(debug).getInfoByMid(rec.mediaId, drive, nullptr), 0);
    MMDriveInfoForDM driveInfo;
    ASSERT_EQ(ZKMMDBDriveInfo(debug).getDriveInfoForDM(drive.driveId, driveInfo), 0);
    EXPECT_EQ(driveInfo.driveId, media.driveId);
    EXPECT_STREQ(driveInfo.field2, "drive167");
}

// A missing row is result 100. Most readers return it directly, but getInfoByMid returns -1 and
// keeps the 100 for getErrorCode, so its callers must ask the reader for the reason.
TEST_F(DataMoverLookups, MissingRecordsFailWithTheDatabaseResult) {
    REL100MMMediaInfoForDM rec;
    MMOtherRetArgsForMediaInfo other;
    ZKMMDBMediaInfo mediaInfo(debug);
    EXPECT_EQ(mediaInfo.getMediaInfoForDM(999, "", rec, other, 0), 100);
    EXPECT_EQ(mediaInfo.getErrorCode(), 100);
    EXPECT_EQ(mediaInfo.getDBError(), 100);

    MMDrive_t drive;
    // The reader is a named object, not a temporary as in the calls below, because its error code
    // is read after the call.
    MMDriveDB drives(debug);
    EXPECT_EQ(drives.getInfoByMid(999, drive, nullptr), -1);
    EXPECT_EQ(drives.getErrorCode(), 100);
    MMLibInfoForDM library;
    EXPECT_EQ(ZKMMDBLibInfo(debug).getLibInfoForDM(999, library), 100);
    MMDevice_t device;
    EXPECT_EQ(MMDeviceDB(debug).getInfo(999, device, nullptr), 100);
}

TEST_F(DataMoverLookups, MediumWithoutLocationTakesTheLibraryOfItsDrivePool) {
    // Medium 5 has no MMMediaLocation row, so the library is reached the long way: volume 7, media
    // group 81, drive pool 51, master pool 160, and from there the seeded library.
    ASSERT_EQ(catalog.exec("INSERT INTO MMMedia (MediaId) VALUES (5);"
                           "INSERT INTO MMDrivePool (DrivePoolId, DrivePoolName, MasterPoolId) VALUES (51, 'dp', 160);"
                           "INSERT INTO MMMediaGroup (MediaGroupId, DrivePoolId) VALUES (81, 51);"
                           "INSERT INTO MMVolume (VolumeId, MediaId, MediaGroupId) VALUES (7, 5, 81);"),
              0);
    REL100MMMediaInfoForDM rec;
    MMOtherRetArgsForMediaInfo other;
    ASSERT_EQ(ZKMMDBMediaInfo(debug).getMediaInfoForDM(7, "", rec, other, 0), 0);
    EXPECT_EQ(rec.libraryId, media.libraryId);
    // The drive pool supplies a library only; with no location row the mount path stays 0.
    EXPECT_EQ(rec.mountPathId, 0);
    EXPECT_EQ(rec.mediaKind, 0);
}

// A location without a library (0) leaves the medium to its drive pool's
// library; a volume outside any media group has then no library at all.
TEST_F(DataMoverLookups, ALocationWithoutLibraryTakesTheDrivePoolsOrNone) {
    ASSERT_EQ(catalog.exec("INSERT INTO MMMedia (MediaId) VALUES (5);"
                           "INSERT INTO MMMediaLocation (MediaId, LibraryId, MountPathId) VALUES (5, 0, 162);"
                           "INSERT INTO MMDrivePool (DrivePoolId, DrivePoolName, MasterPoolId) VALUES (51, 'dp', 160);"
                           "INSERT INTO MMMediaGroup (MediaGroupId, DrivePoolId) VALUES (81, 51);"
                           "INSERT INTO MMVolume (VolumeId, MediaId, MediaGroupId) VALUES (7, 5, 81), (8, 5, 0);"),
              0);
    // Both volumes lie on medium 5 and differ only in their media group: volume 7 reaches the
    // library through group 81, while volume 8 has group 0 and ends with library 0.
    const struct {
        int volumeId, libraryId;
    } cases[] = {{7, media.libraryId}, {8, 0}};
    for (const auto& c : cases) {
        // Fresh records for each case keep the first volume's library from passing for the second
        // one's.
        REL100MMMediaInfoForDM rec;
        MMOtherRetArgsForMediaInfo other;
        ASSERT_EQ(ZKMMDBMediaInfo(debug).getMediaInfoForDM(c.volumeId, "", rec, other, 0), 0) << c.volumeId;
        EXPECT_EQ(rec.libraryId, c.libraryId) << c.volumeId;
        // The mount path still comes from the location row, even though that row names no library.
        EXPECT_EQ(rec.mountPathId, 162) << c.volumeId;
    }
}

TEST_F(DataMoverLookups, MountPathsOfALibraryInIdOrder) {
    // Path 162 joins the seeded one in master pool 160. It is inserted later but must be listed
    // first, so the order comes from the id and not from insertion.
    ASSERT_EQ(catalog.exec("INSERT INTO MMMountPath (MountPathId, MasterPoolId, MountPathTypeId) VALUES (162, 160, 7);"),
              0);
    MMMountPathDB mountPaths(debug);
    MMMountPath_t* list = nullptr;
    // Starting at -1 makes sure that the count seen afterwards was written by the call.
    int count = -1;
    ASSERT_EQ(mountPaths.getListForLibrary(media.libraryId, list, count, nullptr), 0);
    ASSERT_EQ(count, 2);
    EXPECT_EQ(list[0].mountPathId, 162);
    EXPECT_EQ(list[0].mountPathTypeId, 7);
    EXPECT_EQ(list[1].mountPathId, media.mountPathId);
    // The reader allocates the array and the caller owns it, so it is released here before list is
    // passed in again.
    delete[] list;

    // A library without mount paths is a success with count 0 and a null list, unlike the
    // single-record look-ups, which answer 100. The null also shows that the old pointer was
    // overwritten.
    ASSERT_EQ(mountPaths.getListForLibrary(999, list, count, nullptr), 0);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(list, nullptr);
}

// Mount paths that cannot be read are a failure with the catalogue's code, in
// the reader and in the media-management log, and no list.
TEST_F(DataMoverLookups, MountPathsThatCannotBeReadFailWithTheCataloguesCode) {
    // Without the table the read itself fails, which must not look like a library that has no
    // mount paths.
    ASSERT_EQ(catalog.exec("DROP TABLE MMMountPath"), 0);
    // The capture has to exist before the call, or the log line checked below would be missed.
    zk::log::Capture capture;
    MMMountPathDB mountPaths(debug);
    MMMountPath_t* list = nullptr;
    int count = -1;
    EXPECT_EQ(mountPaths.getListForLibrary(media.libraryId, list, count, nullptr), -1);
    EXPECT_EQ(list, nullptr);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(mountPaths.getErrorCode(), 2001);
    EXPECT_EQ(mountPaths.getDBError(), 2001);
    EXPECT_TRUE(capture.contains("Mount paths of library [170] not read: [2001] [no such table: MMMountPath]"));
}

}  // namespace
