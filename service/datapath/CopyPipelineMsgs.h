#pragma once
// Requests and replies of the copy pipeline of an auxiliary copy stream, in
// three versions. Every field is one 64-bit word. Replies are zeroed when
// constructed and their texts are empty; the texts they point to belong to
// the handler and live until the reply is sent.
#include <cstdint>

struct ZKA_GetCopyPipelineInfo70Req_t {
    int64_t jobId = 0;
    uint64_t unused2 = 0;
    uint64_t unused3 = 0;
    uint64_t destCopyId = 0;
    uint64_t destStream = 0;
    uint64_t dedupReference = 0;  // handed to the dedup properties of the copy
    const char* srcMediaAgent = nullptr;  // client name of the media agent that reads the source
};

// Versions 80 and 90 ask alike.
struct ZKA_GetCopyPipelineInfo80Req_t {
    int64_t jobId = 0;
    uint64_t unused2 = 0;
    uint64_t unused3 = 0;
    uint64_t destCopyId = 0;
    uint64_t destStream = 0;
    uint64_t destRCId = 0;  // resource id of the destination stream's reservation
    uint64_t dedupReference = 0;
    uint64_t unused8 = 0;
    uint64_t unused9 = 0;
    const char* srcMediaAgent = nullptr;
};

struct ZKA_GetCopyPipelineInfo90Req_t : ZKA_GetCopyPipelineInfo80Req_t {};

// The leading fields of every version's reply: the destination stream, the
// data pipe between the two media agents and the dedup parameters.
struct CopyPipelineHead_t {
    uint64_t destMediaGroupId = 0;
    uint64_t destLibraryId = 0;
    const char* destMediaAgent = "";
    const char* srcInterface = "";
    uint64_t pipelineSrcZkdPort = 0;
    uint64_t pipelineSrcEvmgrCPort = 0;
    const char* pipelineSrcClientName = "";
    const char* destInterface = "";
    uint64_t pipelineDestZkdPort = 0;
    uint64_t pipelineDestEvmgrCPort = 0;
    const char* pipelineDestClientName = "";
    uint64_t isZKSingleInstanceSource = 0;
    uint64_t isZKSingleInstanceTarget = 0;
    uint64_t singleInstMinObjSizeKB = 0;
    uint64_t signatureModuleWhere = 0;  // 0 none, 1 on the source media agent, 3 read-less
    uint64_t signatureScheme = 0;
    uint64_t unused17 = 0;
    uint64_t unused18 = 0;
    uint64_t useSimpleDataTransfer = 0;
    uint64_t SIDBForceSingleTagBuffer = 0;
};

struct ZKA_GetCopyPipelineInfo70Resp_t {
    CopyPipelineHead_t head;
    uint64_t encryptWhere = 0;
    uint64_t flags = 0;
    int64_t status = 0;
};

struct ZKA_GetCopyPipelineInfo80Resp_t {
    CopyPipelineHead_t head;
    uint64_t SIBlockSizeKB = 0;
    uint64_t singleInstanceLevel = 0;
    uint64_t encryptWhere = 0;
    uint64_t flags = 0;
    int64_t status = 0;
};

struct ZKA_GetCopyPipelineInfo90Resp_t {
    CopyPipelineHead_t head;
    uint64_t SIBlockSizeKB = 0;
    uint64_t singleInstanceLevel = 0;
    uint64_t encryptWhere = 0;
    uint64_t NWWriteSpeed = 0;
    uint64_t flags = 0;
    int64_t status = 0;
    uint64_t isClientSideDedupEnabled = 0;
    uint64_t clientSideCacheDBSizeMB = 0;
    uint64_t clientSideCacheBufferSizeKB = 0;
    uint64_t DedupFactor = 0;
    int64_t destSIDBStoreId = 0;
    const char* unusedText32 = "";
    const char* unusedText33 = "";
};

static_assert(sizeof(ZKA_GetCopyPipelineInfo70Req_t) == 7 * 8);
static_assert(sizeof(ZKA_GetCopyPipelineInfo80Req_t) == 10 * 8);
static_assert(sizeof(ZKA_GetCopyPipelineInfo90Req_t) == 10 * 8);
static_assert(sizeof(ZKA_GetCopyPipelineInfo70Resp_t) == 23 * 8);
static_assert(sizeof(ZKA_GetCopyPipelineInfo80Resp_t) == 25 * 8);
static_assert(sizeof(ZKA_GetCopyPipelineInfo90Resp_t) == 33 * 8);
