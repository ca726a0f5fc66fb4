#pragma once
// Records of the pipeline requests of versions 70 and 80. Both versions send
// the same request; their replies share the first 30 fields, and the version-80
// reply adds the block size and level of single instancing before its flags.
// Reply texts point into the handler's objects while the reply is sent; a
// text the answer does not fill is the empty text.
#include <cstdint>

struct PipelineInfoOldReqFields {
    uint32_t quadrelId = 0;
    uint64_t archGroupId = 0;
    uint64_t copyId = 0;  // 0: not known to the caller
    uint64_t archiveFileId = 0;
    uint64_t jobId = 0;
    uint64_t jobType = 0;  // 4 backup; 59 (version 80) parameters only; anything else a restore
    uint64_t appId = 0;
    uint64_t appType = 0;   // version 80: 600 takes the media agent of the copy
    uint64_t dataType = 0;  // version 80: a backup of data type 6 asks for the parameters as operation 59
    uint64_t backupLevel = 0;
    uint64_t reserved = 0;
    const char* clientName = nullptr;
    const char* wrappedPassPhrase = nullptr;  // the restore's, under the client's network password; null or "" for none
    uint64_t synthFullMode = 0;
    uint64_t clientToken = 0;  // the client's stream reservation
};

struct ZKA_GetPipelineInfo70Req_t : PipelineInfoOldReqFields {};
struct ZKA_GetPipelineInfo80Req_t : PipelineInfoOldReqFields {};

// Numbers taken from 32-bit catalogue columns are widened with their sign.
struct PipelineInfoOldRespHead {
    uint32_t quadrelId = 0;
    uint64_t archGroupId = 0;
    const char* archGroupName = "";
    uint64_t copyId = 0;
    uint64_t RCID = 0;
    uint64_t mediaGroupId = 0;
    uint64_t libraryId = 0;
    const char* mediaAgentName = "";
    const char* srcInterface = "";  // the client's end
    uint64_t pipelineSrcZkdPort = 0;
    uint64_t pipelineSrcEvmgrCPort = 0;
    const char* pipelineSrcClientName = "";
    const char* destInterface = "";  // the media agent's end
    uint64_t pipelineDestZkdPort = 0;
    uint64_t pipelineDestEvmgrCPort = 0;
    const char* pipelineDestClientName = "";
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
};

struct ZKA_GetPipelineInfo70Resp_t {
    PipelineInfoOldRespHead head;
    uint64_t respFlags = 0;  // 0x1 and 0x2 from the media agent's host attribute
    uint64_t status = 0;
};

struct ZKA_GetPipelineInfo80Resp_t {
    PipelineInfoOldRespHead head;
    uint64_t SIBlockSizeKB = 0;
    uint64_t singleInstanceLevel = 0;
    uint64_t respFlags = 0;
    uint64_t status = 0;
};
