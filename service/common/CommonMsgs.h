#pragma once
// Records of the archive-file copy, volume and unique-file-id requests and of
// the application information look-up. Replies are zeroed when constructed.
#include <cstddef>
#include <cstdint>
#include <string>

// In-process result of checkAfileCopyExists.
struct CheckAfileCopyExistsRet_t {
    int64_t exists = 0;
    int64_t isValid = 0;
};

// Reply 0x0D000028.
struct ZKA_CheckAfileCopyExistsResp_t {
    uint64_t exists = 0;
    uint64_t flagBit1 = 0;  // bit value 1 of the archive file copy's flags
    int64_t dbResult = 0;
};

// In-process result of checkVolumeForAfiles: 1 when the volume's chunks hold
// archive files, or when that could not be found out.
struct CheckVolumeForAfilesRetHX_t {
    int32_t inUse = 0;
};

// Reply 0x0D000060: {2, 1} in use (or unknown), {0, 0} free.
struct ZKA_CheckVolumeForAfilesResp_t {
    uint64_t status = 0;
    uint64_t inUse = 0;
};

// Reply 0x0D00005E: {0, id} or {2, -1}.
struct ZKA_GetUniqueFileIDResp_t {
    uint64_t status = 0;
    int64_t fileId = 0;
};

static_assert(sizeof(ZKA_CheckAfileCopyExistsResp_t) == 24);
static_assert(sizeof(ZKA_CheckVolumeForAfilesResp_t) == 16);
static_assert(sizeof(ZKA_GetUniqueFileIDResp_t) == 16);
static_assert(offsetof(ZKA_GetUniqueFileIDResp_t, fileId) == 8);

// A subclient's ids and names as getApplicationInfo fills them. The numbers
// and the flag are not set by the constructor: callers that read the flag of
// other application types set it themselves.
struct AMHX_ApplicationInfo {
    int64_t clientId;
    int64_t appType;
    int64_t backupSetId;
    int64_t instanceId;
    int64_t appId;
    bool isDefaultSubclient;
    std::string clientName;
    std::string agentName;
    std::string instanceName;
    std::string backupSetName;
    std::string subclientName;
};
