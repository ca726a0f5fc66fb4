#pragma once
// The records of a key hand-over to the media-management process
// (ArMgrClientAPI::exchangeKeyInfo). Every number the caller does not use is 0.
#include <cstdint>
#include <string>

// What the other process is asked to do with the key.
enum ExchangeKeyOperation : int64_t {
    kExchangeUnlockPrivateKey = 0,
    kExchangeGetRestoreKey = 1,
    kExchangeRememberBackupKey = 2,
    kExchangeForgetBackupKey = 4,
};

struct ExchangeKeyInfoArgs_t {
    int32_t quadrelId = 0;
    int64_t jobId = 0;
    int64_t field3 = 0;  // 5, or 4 when an archive file's new backup key is passed on
    int64_t clientId = 0;
    int64_t synthFullMode = 0;
    std::string passPhrase;  // never logged
    int64_t field7 = 0;
    int64_t operation = kExchangeUnlockPrivateKey;
    int64_t archFileId = 0;
    int64_t archCopyId = 0;
    std::string encKey;  // the key in stored form
    int32_t encType = 0;
    int32_t keyLen = 0;
};

struct ExchangeKeyInfoRet_t {
    int64_t status = 0;
    std::string encKey;  // the restore key in stored form
    int32_t encType = 0;
    int32_t keyLen = 0;
};
