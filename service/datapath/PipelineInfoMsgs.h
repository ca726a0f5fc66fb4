#pragma once
// Records of the pipeline information requests of versions 90 and 110. The
// version-110 records extend those of version 90: a 90 request is the leading
// part of a 110 request, a 90 reply the leading part of a 110 reply.
#include <cstddef>
#include <cstdint>

struct ZKA_GetPipelineInfo90Req_t {
    uint32_t quadrelId = 0;
    uint64_t archGroupId = 0;
    uint64_t copyId = 0;  // 0: the caller does not know it
    uint64_t archiveFileId = 0;
    uint64_t jobId = 0;
    uint64_t jobType = 0;  // 4 backup, 59 parameters only, any other a restore
    uint64_t appId = 0;
    uint64_t appType = 0;
    uint64_t dataType = 0;
    uint64_t backupLevel = 0;
    uint64_t unread11 = 0;
    const char* clientName = nullptr;
    const char* wrappedPassPhrase = nullptr;  // null or "" for none
    uint64_t synthFullMode = 0;
    uint64_t clientToken = 0;
    uint64_t pipelineFlags = 0;
};

struct ZKA_GetPipelineInfo110Req_t : ZKA_GetPipelineInfo90Req_t {
    uint64_t copyPrecedence = 0;
    uint32_t mediaInfoRequested = 0;  // 1: the restore media agent's host name and the archive file's media
    uint32_t curMediaAgentCount = 0;
    const char* const* curMediaAgents = nullptr;  // names of the media agents the job uses already
    uint64_t unread21 = 0;
    uint64_t unread22 = 0;
};

// Texts the core fills are new[] copies owned by the receiver of the reply;
// the two constant texts are never released.
struct ZKA_GetPipelineInfo90Resp_t {
    uint32_t quadrelId = 0;
    uint64_t archGroupId = 0;
    char* archGroupName = nullptr;
    uint64_t copyId = 0;
    uint64_t RCID = 0;
    uint64_t mediaGroupId = 0;
    uint64_t libraryId = 0;
    char* mediaAgentName = nullptr;
    char* srcInterface = nullptr;
    uint64_t pipelineSrcZkdPort = 0;
    uint64_t pipelineSrcEvmgrCPort = 0;
    char* pipelineSrcClientName = nullptr;
    char* destInterface = nullptr;
    uint64_t pipelineDestZkdPort = 0;
    uint64_t pipelineDestEvmgrCPort = 0;
    char* pipelineDestClientName = nullptr;
    uint64_t HWcompress = 0;
    uint64_t numNWAgents = 0;
    uint64_t compressWhere = 0;
    uint64_t writeSpeed = 0;
    uint64_t encryptionType = 0;
    uint64_t rsaKeysPresent = 0;
    uint64_t isZKSingleInstanceTarget = 0;
    uint64_t singleInstMinObjSizeKB = 0;
    uint64_t signatureModuleWhere = 0;
    uint64_t signatureScheme = 0;
    uint64_t chunkSizeMB = 0;
    uint64_t jobUpdateInterval = 0;
    uint64_t useSimpleDataTransfer = 0;
    uint64_t SIDBForceSingleTagBuffer = 0;
    uint64_t SIBlockSizeKB = 0;
    uint64_t singleInstanceLevel = 0;
    uint64_t respFlags = 0;
    uint64_t status = 0;
    uint64_t isClientSideDedupEnabled = 0;
    uint64_t clientSideCacheDBSizeMB = 0;
    uint64_t clientSideCacheBufferSizeKB = 0;
    uint64_t isVSAEnabled = 0;
    uint64_t DedupFactor = 0;
    uint64_t SIDBStoreId = 0;
    const char* constantText41 = nullptr;
    const char* constantText42 = nullptr;
};

struct ZKA_GetPipelineInfo110Resp_t : ZKA_GetPipelineInfo90Resp_t {
    char* restoreMediaAgentHostName = nullptr;
    uint64_t mediaType = 0;
    uint64_t mediaLocation = 0;
    uint64_t restoreMediaAgentId = 0;
    uint64_t unfilled47 = 0;
    uint64_t unfilled48 = 0;
};

static_assert(sizeof(ZKA_GetPipelineInfo90Req_t) == 16 * 8);
static_assert(sizeof(ZKA_GetPipelineInfo110Req_t) == 22 * 8 - 8);  // fields 18 and 19 share a word
static_assert(sizeof(ZKA_GetPipelineInfo90Resp_t) == 42 * 8);
static_assert(sizeof(ZKA_GetPipelineInfo110Resp_t) == 48 * 8);
