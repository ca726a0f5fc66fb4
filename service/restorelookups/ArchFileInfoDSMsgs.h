#pragma once
// Records of the archive file information a media agent asks for before a
// data-server restore: the archive file's catalogue facts, the data mover
// type of the copy's data path and the data key scrambled under the media
// agent's network password. The reply's texts are owned by the reply's
// filler and released by its caller (freeArchFileInfoDSTexts).
#include <cstddef>
#include <cstdint>

struct ZKA_GetAfileInfoDS70Req_t {
    uint64_t archFileId = 0;
    uint64_t archGroupId = 0;  // not read
    uint64_t quadrelId = 0;
    char* hostName = nullptr;  // the media agent's network host name, whose password scrambles the keys
    uint64_t archCopyId = 0;
    uint64_t jobId = 0;         // of the log lines, the data mover and the copy key
    uint64_t callerType = 0;    // see the constants below
};
static_assert(sizeof(ZKA_GetAfileInfoDS70Req_t) == 56 && offsetof(ZKA_GetAfileInfoDS70Req_t, hostName) == 24);

// callerType: the cloud laptop stream builder, which needs no data mover type.
constexpr uint64_t kAfileInfoDSCloudLaptop = 4;
// callerType: the media-management host process, which may have a dedup copy's
// key unlocked from the client's key pair once and stored for the copy.
constexpr uint64_t kAfileInfoDSUnlockForCopy = 6;

struct ZKA_GetAfileInfoDS70Resp_t {
    uint64_t archFileId = 0;
    uint64_t archGroupId = 0;
    uint64_t quadrelId = 0;
    char* name = nullptr;
    char* objName1 = nullptr;
    uint64_t flags = 0;
    uint64_t appId = 0;
    uint64_t fileType = 0;
    uint64_t cTime = 0;
    uint64_t jobId = 0;
    uint64_t backupLevel = 0;
    uint64_t isValid = 0;
    uint64_t encType = 0;
    uint64_t keyLen = 0;       // bits
    char* encKey = nullptr;    // the stored data key text, scrambled; "" for none
    char* rsaPriKey = nullptr; // the stored private key text, scrambled; "" for none
    uint64_t keyFlags = 0;     // 1 client key pair (with DR-tool access 1), 2 copy's, 4 company's
    uint64_t AFC_flags = 0;
    uint64_t dataMoverType = 0;
    uint64_t drToolAccess = 0;
    char* reserved = nullptr;  // always ""
    int64_t status = 0;        // 0, 1 not found, 2 failure, 33 no media agent host name
};
static_assert(sizeof(ZKA_GetAfileInfoDS70Resp_t) == 22 * 8);

// Releases the reply's texts and leaves its pointers null.
void freeArchFileInfoDSTexts(ZKA_GetAfileInfoDS70Resp_t& resp);
