#pragma once
// Records of the archive-file list by time: the archive files of the backup
// cycle current at a point in time.
#include <cstdint>
#include <vector>

#include "Db/Proc/archFileListByTime.h"

struct GetArchFileListByTimeArgsHX_t {
    int32_t appId = 0;
    int32_t backupSetId = 0;
    int32_t instanceId = 0;
    int32_t appTypeId = 0;  // also selects the list rules
    int32_t clientId = 0;
    int32_t dataType = 0;
    int64_t beforeTime = 0;  // 0 or less means now
    int32_t input8 = 0;
    int32_t maxNumOfAfiles = 0;
    int32_t copyPrecedence = 0;
    int32_t includeAgedData = -1;  // negative: the deployment's option
    int32_t includeReplacedIndexFiles = 0;
    int32_t input13 = 0;
};

struct GetArchFileListByTimeRetHX_t {
    std::vector<ArchFileListByTime_t> afiles;
};
