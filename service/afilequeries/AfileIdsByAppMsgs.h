#pragma once
// The archive file ids of a subclient that a dedup store already holds, as
// the listing by subclient answers them.
#include <cstdint>

struct ZKA_ListAfileIdByAppIdReq_t {
    uint32_t jobId = 0;
    uint32_t appId = 0;  // the subclient
    uint32_t copyId = 0;
    uint32_t SIDBStoreId = 0;
    uint32_t oldestArchFileId = 0;
    uint32_t flags = 0;  // bit 0: the job's own archive files too
    uint32_t unread7 = 0;
};

// The ids are allocated by the listing and released by its caller (free).
struct ZKA_ListAfileIdByAppIdResp_t {
    uint32_t status = 0;
    uint32_t count = 0;
    uint32_t* archFileIds = nullptr;
    uint32_t flags = 0;  // bit 0: the copy has a usable mount path, or lists none
    uint32_t unused5 = 0;
    uint32_t unused6 = 0;
};
