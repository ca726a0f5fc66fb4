#pragma once
// Records of the requests that ask which media agent serves a piece of work:
// the media agent of a subclient's operation, the replication data path, the
// index media agent of a job and the restore media agent. Reply texts are
// never null: a text that no path fills goes out as "".
#include <cstdint>

// Every field 64 bits.
struct ZKA_GetMediaAgent50Req_t {
    uint64_t appId = 0;
    uint64_t quadrelId = 0;       // the subclient's deployment, to find its running job
    uint64_t copyId = 0;          // 0: the storage policy's default copy
    uint64_t policyKind = 0;      // 4: the subclient's index storage policy, else its data storage policy
    uint64_t runningJobStream = 0;  // non-zero: the media agent of the stream the running job has in use
    uint64_t jobId = 0;
    uint64_t policyArgument = 0;  // handed unchanged to the storage-policy look-up
    uint64_t opType = 0;
};

struct ZKA_GetMediaAgent110Req_t : ZKA_GetMediaAgent50Req_t {
    uint64_t preference = 0;  // handed unchanged to the copy's preferred-media-agent choice
};

struct ZKA_GetMediaAgentResp_t {
    const char* mediaAgent = "";  // mangled network host name
    uint64_t status = 0;          // 0, 2 or 3
};

struct ZKA_GetReplicationDataPathInfoReq_t {
    uint32_t unread = 0;
    int32_t appId = 0;
    int32_t archGroupId = 0;
    int32_t copyId = 0;
};

struct ZKA_GetReplicationDataPathInfoResp_t {
    uint32_t status = 0;  // 0 or 2
    int32_t copyId = 0;
    int32_t copyFlags = 0;
    int32_t hostClientId = 0;  // the client that hosts the data path
    const char* hostName = "";  // its mangled network host name
    const char* mountPathName = "";
    uint32_t unset1 = 0;
    uint32_t unset2 = 0;
    uint32_t unset3 = 0;
    uint32_t unset4 = 0;
    uint64_t unset5 = 0;
    uint64_t unset6 = 0;
};

struct ZKA_GetIndexMediaAgentForJobReq_t {
    int64_t jobId = 0;
    uint64_t quadrelId = 0;
    uint64_t bLastOfCycle = 0;  // only 1 sets it
    uint64_t bForBCDIndex = 0;  // only 1 sets it: the block-level index
};

struct ZKA_GetIndexMediaAgentForJobResp_t {
    uint64_t status = 0;  // 0 or 2
    uint64_t appId = 0;
    uint64_t indexTime = 0;
    uint64_t mediaAgentId = 0;  // client id of the index media agent
    const char* mediaAgentName = "";
    uint64_t unset1 = 0;
    uint64_t unset2 = 0;
};

// Every field 64 bits.
struct ZKA_GetRestoreMediaAgentReq_t {
    uint64_t AFId = 0;
    uint64_t quadrelId = 0;
    uint64_t copyId = 0;  // 0: the chooser picks it
    uint64_t jobId = 0;   // the restore job
    const char* clientName = nullptr;  // the destination client
};

struct ZKA_GetAllRestoreMediaAgentsReq_t : ZKA_GetRestoreMediaAgentReq_t {};

struct ZKA_GetRestoreMediaAgentReq110_t : ZKA_GetRestoreMediaAgentReq_t {
    uint64_t unread = 0;
    uint64_t appId = 0;  // with fileType: the subclient's newest archive file when AFId is 0
    uint64_t copyPrecedence = 0;
    uint64_t fileType = 0;
};

struct ZKA_GetRestoreMediaAgentResp_t {
    const char* mediaAgent = "";  // mangled network host name
    uint64_t status = 0;          // 0, 2 or (version 110) 346: powered off, a power-on submitted
    uint64_t unset1 = 0;
    uint64_t unset2 = 0;
    const char* unsetText1 = "";
    const char* unsetText2 = "";
};

// Allocated by the handler with its texts and released after the send.
struct RestoreMediaAgentEntry_t {
    uint64_t mediaAgentId = 0;
    char* mediaAgentName = nullptr;
    char* mangledHostName = nullptr;
    uint64_t unset = 0;
    uint32_t one = 0;  // 1 in every entry
};

struct ZKA_GetAllRestoreMediaAgentsResp_t {
    uint32_t count = 0;  // 1 on success, else 0
    RestoreMediaAgentEntry_t* entries = nullptr;
    uint64_t status = 0;  // 0, 2 or 0x1000000A
    uint64_t unset1 = 0;
    uint64_t unset2 = 0;
    const char* unsetText1 = "";
    const char* unsetText2 = "";
};
