#pragma once
// Result of the search for the latest archive file of a subclient by time.
#include <cstdint>

#include "frame/records/SharedMsgs.h"

class EvMessageContainer;

struct GetAfileByTimeRetHX_t {
    ArchiveFileIdMsg_t afile;  // deployment, storage policy, archive file
    uint64_t archCopyId = 0;
    uint64_t cTime = 0;
    uint64_t fileType = 0;
    EvMessageContainer* messages = nullptr;
};
