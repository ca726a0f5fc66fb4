#pragma once
// Records of the system-state archive-file list: the archive files of the
// newest job of a subclient or backup set on one copy.
#include <cstdint>
#include <vector>

#include "Db/Cursor/archFileForSystemState.h"

struct ListSystemStateAfilesHXArgs_t {
    int32_t appId = 0;        // 0 or less: every subclient of the backup set
    int32_t backupsetId = 0;
    int32_t beforeDate = 0;   // 0: no limit (written back as 0x7FFFFFFF)
    int32_t copyPrecedence = 0;  // -1 the default copy, 0 any, else that copy
    int32_t flags = 0;        // 0x8: 0x10 says whether aged data counts
};

struct ListSystemStateAfilesHXRet_t {
    std::vector<ArchFileForSystemState_t> afiles;  // archive-file id descending
};
