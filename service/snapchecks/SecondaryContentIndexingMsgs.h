#pragma once
// Records of content indexing from secondary copies: a page of archive files
// to index for a content-indexing cloud, and the per-file results. Every
// reply starts zeroed.
#include <cstdint>

// ---- archive files to index (0x0D00019E) ----
struct ZKA_SecondaryContentIndexingReq_t {
    int32_t lastArchFileId = 0;
    int32_t lastQuadrelId = 0;
    int32_t maxRows = 0;
    int32_t cloudId = 0;
    int32_t reserved = 0;
};

struct SecondaryContentIndexingInfo_t {
    int32_t archFileId = 0;
    int32_t quadrelId = 0;
    int32_t backupSet = 0;
    int32_t appId = 0;
    int32_t clientId = 0;
    int32_t appType = 0;
    int32_t startTime = 0;
    int32_t endTime = 0;
    int64_t backupJobId = 0;
};
static_assert(sizeof(SecondaryContentIndexingInfo_t) == 40);

struct ZKA_SecondaryContentIndexingResp_t {
    int64_t status = 0;
    uint32_t unused = 0;
    uint32_t count = 0;
    SecondaryContentIndexingInfo_t* entries = nullptr;
};

// ---- per-file results (0x0D0001A0) ----
struct SecondaryContentIndexingUpdateInfo_t {
    int32_t quadrelId = 0;
    int32_t archFileId = 0;
    int32_t success = 0;
    int32_t failed = 0;
    int64_t bytes = 0;
    int64_t offset = 0;
    int32_t flags = 0;
    int32_t reserved = 0;
};
static_assert(sizeof(SecondaryContentIndexingUpdateInfo_t) == 40);

struct ZKA_SecondaryContentIndexingUpdateReq_t {
    uint32_t count = 0;
    uint32_t unused = 0;  // the padding before the pointer, named so that every byte is a field
    SecondaryContentIndexingUpdateInfo_t* entries = nullptr;
    // Handed unchanged to every call of the catalogue's update.
    int32_t updateParam = 0;
};

struct ZKA_SecondaryContentIndexingUpdateResp_t {
    int32_t status = 0;
    int32_t unused = 0;
};
