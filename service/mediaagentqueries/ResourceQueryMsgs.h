#pragma once
// Records of the resource queries of media agents: the resources reserved for
// a job, the highest stream number used in a drive pool and the streams of a
// copy with their media groups. Entry arrays are allocated by the handler and
// freed after the send.
#include <cstdint>

struct ZKA_GetResourceReservationReq_t {
    uint64_t jobId = 0;
    uint64_t clientToken = 0;  // 0: every reservation of the job
};

// One reserved resource; every number widened with its sign from its column.
struct ResourceReservationMsg_t {
    uint64_t RCID = 0;
    uint64_t InUse = 0;
    uint64_t ReservationId = 0;
    uint64_t CopyId = 0;
    uint64_t StreamId = 0;
    uint64_t VolumeId = 0;
    uint64_t MediaId = 0;
    uint64_t DriveId = 0;
    uint64_t ClientId = 0;
    uint64_t DrivePoolId = 0;
    uint64_t DrivePoolType = 0;
    uint64_t MasterPoolId = 0;
    uint64_t LibraryId = 0;
    uint64_t LibraryTypeId = 0;
    uint64_t MediaGroupId = 0;
    uint64_t isPrimaryCopy = 0;  // 1 when CopyId is its storage policy's default copy
};

struct ZKA_GetResourceReservationResp_t {
    uint32_t count = 0;
    ResourceReservationMsg_t* entries = nullptr;
    uint64_t status = 0;  // 0, 2 (database error), 21 (none reserved) or 0x1000000A
};

struct ZKA_GetMaxDrivesUsedInDrivePoolReq_t {
    uint64_t drivePoolId = 0;
};

struct ZKA_GetMaxDrivesUsedInDrivePoolResp_t {
    uint64_t streamNum = 0;  // 0 when none
    uint64_t status = 0;     // 0 found, 1 none, 2 database error
};

struct ZKA_GetMediaGroupListReq_t {
    uint64_t copyId = 0;
};

struct MediaGroupInfoMsg_t {
    uint64_t archGroupCopyId = 0;
    uint64_t stream = 0;
    uint64_t mediaGroupId = 0;
};

struct ZKA_GetMediaGroupListResp_t {
    uint32_t count = 0;
    MediaGroupInfoMsg_t* entries = nullptr;
    uint64_t status = 0;  // 0, 2 (database error) or 0x1000000A
};
