#pragma once
// Results of the archive-file searches by time (shared with the index
// media-agent choice and the media agents' searches), and the records of the
// oldest-file and last-of-each-cycle searches.
#include <cstdint>
#include <vector>

#include "Db/Proc/archFileByTime.h"
#include "frame/records/SharedMsgs.h"

class EvMessageContainer;

struct GetAfileByTimeRetHX_t {
    ArchiveFileIdMsg_t afile;  // deployment, storage policy, archive file
    uint64_t archCopyId = 0;
    uint64_t createTime = 0;
    uint64_t dataType = 0;
    // Receives the reason of a miss; owned by the caller, unless the search of
    // an instance's last archive file made it (the caller then deletes it).
    EvMessageContainer* messageContainer = nullptr;
};

// Either appId, or clientId with appTypeId (every subclient of that type).
struct GetOldestArchFileArgs_t {
    uint64_t clientId = 0;
    uint64_t appTypeId = 0;
    uint64_t appId = 0;
    uint64_t dataType = 0;
    uint64_t copyPrecedence = 0;
    int32_t includeAgedData = -1;  // negative: the deployment's option
    int32_t includeReplacedIndex = 0;
};

struct GetOldestArchFileRet_t {
    uint64_t archFileId = 0;
    uint64_t quadrelId = 0;
    uint64_t archGroupId = 0;
    uint64_t appId = 0;
    uint64_t backupLevel = 0;
    uint64_t dataType = 0;
    uint64_t createTime = 0;
    EvMessageContainer* messageContainer = nullptr;  // owned by the caller
};

// Bits of flags: 0x1 the search's selection flag, 0x10 include aged data,
// 0x20 include replaced index files.
struct LastAfileForEachCycleArgs_t {
    uint64_t appId = 0;
    uint64_t fileType = 0;
    uint64_t timeFrom = 0;
    uint64_t timeTo = 0;
    uint64_t copyPrecedence = 0;
    uint64_t flags = 0;
};

struct LastAfileForEachCycleRet_t {
    std::vector<ArchFileByTime_t> afiles;  // in the order found
};
