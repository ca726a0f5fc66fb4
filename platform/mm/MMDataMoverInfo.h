/*
 * Plain records that describe a medium, a drive and a library, and an answer that holds one of
 * each by value together with a store record. The look-ups in MMDataMoverLookups.cpp fill a few
 * named members and the text in field2, and leave the rest as the caller passed them. A record
 * that is used again therefore keeps old contents in those members. The numbered names follow the
 * order of declaration, so a member added in the middle would put the later names out of step.
 */
#pragma once
// The media manager's descriptions of a medium, a drive and a library for a data
// mover, and the reservation answer that carries them.
// Fields the library does not read are named by their place in the record,
// counted from 1 (after the head, where there is one). Constructors zero every field.
#include <cstdint>

#include "platform/mm/MMSHeaders.h"
#include "platform/mm/MMSIDBStoreInfo.h"

// The head does not count in the numbering: drivePoolType is 1 and dataMoverType is 2, so field3
// comes next.
struct MMGetDrvPoolAndDMTypeWithIACInfoResp {
    MMSResponseHdr hdr;
    uint32_t drivePoolType = 0;
    uint32_t dataMoverType = 0;
    int32_t field3 = 0;
    int32_t field4 = 0;
    int64_t field5 = 0;
};

// getDriveInfoForDM writes driveId and puts the drive's name in field2, cut to 1023 characters.
struct MMDriveInfoForDM {
    int32_t driveId = 0;
    char field2[1024] = {};
    char field3[1024] = {};
    int32_t field4 = 0;
    int32_t field5 = 0;
    char field6[64] = {};
    char field7[32] = {};
    int32_t field8 = 0;
    int32_t field9 = 0;
    int32_t field10 = 0;
    int32_t field11 = 0;
    int32_t field12 = 0;
    int32_t field13 = 0;
    int32_t field14 = 0;
    char field15[32] = {};
    char field16[32] = {};
    int32_t field17 = 0;
    int32_t field18 = 0;
    int32_t field19 = 0;
    int32_t field20 = 0;
    int32_t field21 = 0;
    int32_t field22 = 0;
    int32_t field23 = 0;
    int32_t field24 = 0;
    int32_t field25 = 0;
    int32_t field26 = 0;
    char field27[144] = {};
    char field28[32] = {};
    char field29[64] = {};
    int32_t field30 = 0;
    int32_t field31 = 0;
    int32_t field32 = 0;
    int32_t field33 = 0;
    int32_t field34 = 0;
    char field35[1024] = {};
    int32_t field36 = 0;
    char field37[1024] = {};
    char field38[1024] = {};
    char field39[2048] = {};
    int32_t field40 = 0;
    int32_t field41 = 0;
    int32_t field42 = 0;
    int64_t field43 = 0;
    int32_t field44 = 0;
    int32_t field45 = 0;
    int32_t field46 = 0;
    int32_t field47 = 0;
    char field48[64] = {};
};

// Held by value in MMLibInfoForDM as its nineteenth member, which is why the numbering there goes
// from field18 to field20.
struct MMLibraryTypeInfo2 {
    int32_t field1 = 0;
    int32_t field2 = 0;
    int32_t field3 = 0;
    int32_t field4 = 0;
    int32_t field5 = 0;
    int32_t field6 = 0;
    int32_t field7 = 0;
    int32_t field8 = 0;
    int32_t field9 = 0;
    int32_t field10 = 0;
    int32_t field11 = 0;
    int32_t field12 = 0;
    int32_t field13 = 0;
    int32_t field14 = 0;
    char field15[32] = {};
};

// getLibInfoForDM writes libraryId and puts the library's alias in field2, cut to 127 characters.
// getLibInfoForDM leaves typeInfo alone.
struct MMLibInfoForDM {
    int32_t libraryId = 0;
    char field2[128] = {};
    char field3[128] = {};
    int32_t field4 = 0;
    char field5[144] = {};
    int32_t field6 = 0;
    int32_t field7 = 0;
    int32_t field8 = 0;
    int32_t field9 = 0;
    int32_t field10 = 0;
    int32_t field11 = 0;
    int32_t field12 = 0;
    int32_t field13 = 0;
    int32_t field14 = 0;
    int32_t field15 = 0;
    int32_t field16 = 0;
    int32_t field17 = 0;
    int32_t field18 = 0;
    MMLibraryTypeInfo2 typeInfo;
    int32_t field20 = 0;
    int32_t field21 = 0;
    int32_t field22 = 0;
    int32_t field23 = 0;
    char field24[64] = {};
};

struct REL100MMMediaInfoForDM {
    int32_t mediaId = 0;
    // getMediaInfoForDM puts the medium's bar code here, or an empty text when the medium has
    // none.
    char field2[256] = {};
    char field3[300] = {};
    int32_t field4 = 0;
    int32_t field5 = 0;
    int32_t field6 = 0;
    char field7[80] = {};
    int32_t field8 = 0;
    int32_t field9 = 0;
    int64_t field10 = 0;
    int32_t field11 = 0;
    int32_t field12 = 0;
    // The thirteenth member. It is 0 after a successful look-up when neither the medium's location
    // nor its media group's pool leads to a library.
    int32_t libraryId = 0;
    int32_t field14 = 0;
    int32_t field15 = 0;
    int64_t field16 = 0;
    int32_t field17 = 0;
    int32_t field18 = 0;
    char field19[64] = {};
    int32_t field20 = 0;
    int32_t field21 = 0;
    int32_t field22 = 0;
    int32_t field23 = 0;
    int32_t field24 = 0;
    int32_t field25 = 0;
    int32_t field26 = 0;
    // 0 when the medium has no location row, so check it before using it as a key for the mount
    // path look-ups.
    int32_t mountPathId = 0;
    int32_t field28 = 0;
    int32_t mediaKind = 0;  // 7: the medium lies on a mount path
    int32_t field30 = 0;
    int32_t field31 = 0;
    int32_t field32 = 0;
    char field33[256] = {};
    char field34[256] = {};
    char field35[1024] = {};
    char field36[2048] = {};
    int32_t field37 = 0;
    int64_t field38 = 0;
    int32_t deviceValue = 0;
    int32_t field40 = 0;
    char field41[128] = {};
    char field42[1024] = {};
    char field43[2048] = {};
    char field44[300] = {};
    char field45[256] = {};
    char field46[80] = {};
    int32_t field47 = 0;
    int32_t field48 = 0;
    int32_t field49 = 0;
    int32_t field50 = 0;
    int32_t field51 = 0;
    int32_t field52 = 0;
    int32_t field53 = 0;
    int64_t field54 = 0;
    int64_t field55 = 0;
    int64_t field56 = 0;
    char field57[64] = {};
};

// The character arrays of the three descriptions and field7 alone come to more than 18,000 bytes,
// which counts when an answer is copied or placed on the stack.
struct REL100MMReserveMountVolForDriveResp {
    MMSResponseHdr hdr;
    REL100MMMediaInfoForDM mediaInfo;
    MMDriveInfoForDM driveInfo;
    MMLibInfoForDM libInfo;
    MMSIDBStoreInfo storeInfo;
    int32_t field5 = 0;
    int32_t field6 = 0;
    char field7[2048] = {};
    int32_t field8 = 0;
    int64_t field9 = 0;
    int64_t field10 = 0;
};
