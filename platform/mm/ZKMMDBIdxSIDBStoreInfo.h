#pragma once
// The media manager's answers about the dedup store of a copy and its
// sub-stores. The rest of each answer is the media manager's own; the library
// reads the store block.
#include "platform/mm/MMS2BaseError.h"
#include "platform/mm/MMSIDBStoreInfo.h"

class ZKMMDBIdxSIDBStoreInfo : public MMS2BaseError {
public:
    // The dedup store of the copy (its lowest store id when it has several)
    // into the answer's store block. The other numbers do not change the
    // answer. 0, or the database result (100 when the copy has no dedup store),
    // which getErrorCode repeats.
    int getSIDBStoreInfo(MMGetSIDBStoreInfoResp& resp, int, int, int copyId, int, int);
    // The sub-store list of the request's store: the answer's store block
    // names the store. 0, or the database result (100 for an unknown store).
    int getSIDBSubStoreList(const MMGetSIDBSubStoreListReq& req, MMGetSIDBSubStoreListResp& resp);
};
