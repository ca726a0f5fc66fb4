#pragma once
// The requests through which the server's two host processes keep their key
// caches in step: forgetting backup and restore keys, remembering a restore
// pass-phrase, and the key exchange with its reply. The message service
// encodes them by message code, so the widths and offsets are the wire form;
// texts are NUL-terminated strings owned by the message.
#include <cstddef>
#include <cstdint>

#include "platform/net/ForgetEncKeysReq.h"  // ZKA_ForgetEncKeysReq_t, the forget list

// 0x0D0000B1: drop the backup key of an archive file (every copy's).
struct ZKA_ForgetBackupEncKeyReq_t {
    uint64_t archFileId = 0;
    uint64_t quadrelId = 0;
};
static_assert(sizeof(ZKA_ForgetBackupEncKeyReq_t) == 16);

// 0x0D0000B3: drop a job's restore keys and a restore task's pass-phrase.
struct ZKA_ForgetRestoreEncKeysReq_t {
    uint64_t taskId = 0;  // 0: the job's restore task
    uint64_t jobId = 0;
};
static_assert(sizeof(ZKA_ForgetRestoreEncKeysReq_t) == 16 && offsetof(ZKA_ForgetRestoreEncKeysReq_t, jobId) == 8);

// 0x0D0000B7: remember the pass-phrase of a restore task.
struct ZKA_RememberRestorePassPhraseReq_t {
    uint64_t taskId = 0;
    char* passPhrase = nullptr;  // stored form (key-wrapped hex); null or empty for none
};
static_assert(offsetof(ZKA_RememberRestorePassPhraseReq_t, passPhrase) == 8);

// 0x0D0001A4: the receiving side of ArMgrClientAPI::exchangeKeyInfo
// (ExchangeKeyOperation names the operations).
struct ZKA_ExchangeKeyInfoReq_t {
    uint32_t quadrelId = 0;
    uint64_t jobId = 0;
    uint64_t requestKind = 0;  // set by the sender, not read
    uint64_t clientId = 0;     // unlock: whose private key
    uint64_t synthFullMode = 0;
    char* passPhrase = nullptr;  // unlock: the client's restore pass-phrase, plain text
    uint64_t unused = 0;
    uint64_t operation = 0;
    uint64_t archFileId = 0;
    uint64_t archCopyId = 0;
    char* encKey = nullptr;  // remember: the backup key in stored form
    uint32_t encType = 0;
    uint32_t keyLen = 0;
};
static_assert(offsetof(ZKA_ExchangeKeyInfoReq_t, jobId) == 8 && offsetof(ZKA_ExchangeKeyInfoReq_t, passPhrase) == 40 &&
              offsetof(ZKA_ExchangeKeyInfoReq_t, operation) == 56 && offsetof(ZKA_ExchangeKeyInfoReq_t, encKey) == 80 &&
              offsetof(ZKA_ExchangeKeyInfoReq_t, keyLen) == 92 && sizeof(ZKA_ExchangeKeyInfoReq_t) == 96);

// 0x0D0001A5.
struct ZKA_ExchangeKeyInfoResp_t {
    uint32_t status = 0;     // 0, or 2 when the operation failed or was refused
    char* encKey = nullptr;  // get restore key: the key in stored form; null otherwise
    uint32_t encType = 0;
    uint32_t keyLen = 0;
    uint32_t reserved1 = 0;
    uint64_t reserved2 = 0;
    uint64_t reserved3 = 0;
    uint64_t reserved4 = 0;
};
static_assert(offsetof(ZKA_ExchangeKeyInfoResp_t, encKey) == 8 && offsetof(ZKA_ExchangeKeyInfoResp_t, encType) == 16 &&
              offsetof(ZKA_ExchangeKeyInfoResp_t, reserved1) == 24 &&
              offsetof(ZKA_ExchangeKeyInfoResp_t, reserved2) == 32 && sizeof(ZKA_ExchangeKeyInfoResp_t) == 56);
