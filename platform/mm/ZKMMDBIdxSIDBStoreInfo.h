#pragma once
// The media manager's answers about the dedup store of a copy and its
// sub-stores. The rest of each answer is the media manager's own; the library
// reads the store block.
#include <vector>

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
    // The sub-stores that the task manager found corrupted for a dedup-database
    // recovery job, in the order it lists them. 0 with list filled (possibly
    // empty), or the database's result, which getErrorCode repeats.
    int getCorruptedSubStoreListFromTM(int jobId, std::vector<int>& list);

    // Test hooks standing for the task manager: record a job's corrupted
    // sub-stores (true when written), and fail the next list read with code.
    static bool seedCorruptedSubStores(long long jobId, const std::vector<int>& subStoreIds);
    static void failNextCorruptedList(int code);
};
