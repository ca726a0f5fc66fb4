/*
 * Checks the media-management records for ownership and for their starting state. Records that own
 * texts must release them when they end and cannot be copied, which is settled at compile time.
 * The other checks build records and look for zeros, down into the nested parts.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <type_traits>

#include "platform/mm/MMDataMoverInfo.h"
#include "platform/mm/MMDevice.h"
#include "platform/mm/MMDrive.h"
#include "platform/mm/MMMediaAgentInfo.h"
#include "platform/mm/MMMediaInfo.h"
#include "platform/mm/MMMountPath.h"
#include "platform/mm/MMSIDBStoreInfo.h"

namespace {

// Allocated with new[], so a record that takes the text over has to release it with delete[]. The
// extra byte holds the terminator.
char* heapText(const char* text) {
    char* copy = new char[std::strlen(text) + 1];
    std::strcpy(copy, text);
    return copy;
}

// A copy would release the owned texts twice.
static_assert(!std::is_copy_constructible_v<MMDrive_t> && !std::is_copy_assignable_v<MMDrive_t>);
static_assert(!std::is_copy_constructible_v<MMGetMediaAgentInfo_t>);

// The heads are the same on every media-management call.
static_assert(sizeof(MMSRequestHdr) == 32 && sizeof(MMSResponseHdr) == 32);

// The sanitizer build reports a text left behind, freed twice or freed with the
// wrong release.
TEST(MMRecords, OwnedTextsAreReleasedWithTheRecord) {
    {
        // The record ends with this block, so its destructor releases both texts here.
        MMDrive_t filled;
        filled.field44 = heapText("first");
        filled.field59 = heapText("second");
    }
    {
        MMGetMediaAgentInfo_t filled;
        filled.field18 = heapText("agent");
    }
    // Owned texts start as null, which lets a record that never got one be destroyed without
    // releasing a stray pointer.
    MMDrive_t fresh;
    EXPECT_EQ(fresh.field44, nullptr);
    EXPECT_EQ(fresh.field59, nullptr);
    MMGetMediaAgentInfo_t freshAgent;
    EXPECT_EQ(freshAgent.field18, nullptr);
}

TEST(MMRecords, ConstructedRecordsAreZeroThroughTheirParts) {
    MMDrive_t drive;
    EXPECT_STREQ(drive.field2, "");
    EXPECT_STREQ(drive.field52, "");
    // A high index is read because clearing that stops short would show there and not at the
    // start.
    EXPECT_EQ(drive.field57[514], 0);

    // This response holds media, drive, library and store records inside it, so the zeros must
    // reach those as well as its own fields.
    auto reservation = std::make_unique<REL100MMReserveMountVolForDriveResp>();
    EXPECT_EQ(reservation->hdr.field4, 0);
    EXPECT_EQ(reservation->mediaInfo.mediaKind, 0);
    EXPECT_EQ(reservation->mediaInfo.field57[63], 0);
    EXPECT_EQ(reservation->driveInfo.driveId, 0);
    EXPECT_EQ(reservation->libInfo.typeInfo.field15[31], 0);
    EXPECT_EQ(reservation->storeInfo.SIDBStoreId, 0);
    EXPECT_EQ(reservation->field6, 0);
    EXPECT_EQ(reservation->field7[2047], 0);
    EXPECT_EQ(reservation->field10, 0);

    MMGetMediaAgentInfo_t agent;
    EXPECT_STREQ(agent.field10, "");
    EXPECT_STREQ(agent.field20, "");
    EXPECT_EQ(agent.field21[2048], 0);
    EXPECT_EQ(agent.field29, 0);

    MMDevice_t device;
    EXPECT_STREQ(device.field2, "");
    EXPECT_EQ(device.field20, 0);
}

}  // namespace
