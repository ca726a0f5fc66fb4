#pragma once
// Argument and result records of the backup-level and validity marks on
// archive files. The result records carry nothing.
#include <cstdint>
#include <string>

class DBtran;

struct SetAfileBackupLevelArgsHX_t {
    std::string afileName;
    int32_t backupLevel = 0;
    int32_t quadrelId = 0;
    DBtran* tran = nullptr;  // the caller's transaction, or null
};

struct SetAfileBackupLevelRetHX_t {};

struct SetAfileBackupLevelByJobArgs_t {
    uint64_t jobId = 0;
    uint64_t quadrelId = 0;
    uint64_t backupLevel = 0;  // 64, 128, 1024 and 32768 are written, and left here, as 1
    DBtran* tran = nullptr;    // the caller's transaction, or null
};

struct SetAfileBackupLevelByJobRet_t {};

struct MarkArchFilesInvalidByNameAndJobIDArgs_t {
    std::string afileName;
    uint64_t jobId = 0;
    uint64_t quadrelId = 0;
    DBtran* tran = nullptr;  // the caller's transaction, or null
};

struct MarkArchFilesInvalidByNameAndJobIDRet_t {};
