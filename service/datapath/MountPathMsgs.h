#pragma once
// Records of the mount paths of a subclient and of the streams of a backup
// job's archive files. Entry arrays and their texts are allocated by the
// handler and released after the send.
#include <cstdint>

struct ZKA_GetSubclientMountpathListReq_t {
    uint64_t appId = 0;
    uint32_t firstSwitch = 0;  // option bit 1
    uint32_t secondSwitch = 0;  // option bit 2
    uint32_t thirdSwitch = 0;   // option bit 4
    uint64_t value = 0;         // the procedure's third input (low 32 bits)
};

struct MountpathInfoMsg_t {
    uint64_t MountPathId = 0;
    char* MountPath = nullptr;
    uint64_t FullTimeStamp = 0;
    uint64_t MediaAgentId = 0;
    char* MangledMediaAgentName = nullptr;
};

struct ZKA_GetSubclientMountpathListResp_t {
    uint64_t status = 0;  // 0, 96 (no mount path), 2 or 0x1000000A
    uint32_t count = 0;
    MountpathInfoMsg_t* mountPaths = nullptr;
};

struct ZKA_getStreamArrayFromArchFileReq_t {
    uint64_t archFileId = 0;
    uint64_t quadrelId = 0;
    uint64_t archGroupId = 0;  // logged only
    uint64_t copyPrecedence = 0;
    uint32_t fileType = 0;
};

struct StreamArrayMsg_t {
    uint64_t streamNum = 0;
    uint32_t fileCount = 0;
    uint64_t* archFileIds = nullptr;  // fileCount slots; slots no row filled stay 0
};

struct ZKA_getStreamArrayFromArchFileResp_t {
    uint64_t status = 0;
    uint64_t copyId = 0;
    uint64_t primaryCopyId = 0;
    uint64_t backupJobId = 0;
    uint64_t quadrelId = 0;
    uint32_t streamCount = 0;
    StreamArrayMsg_t* streams = nullptr;
    uint64_t reserved1 = 0;
    uint64_t reserved2 = 0;
    const char* reservedText = nullptr;  // always ""
};
