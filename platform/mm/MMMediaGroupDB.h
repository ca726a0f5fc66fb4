#pragma once
// The media manager's reader of a copy's media groups.
#include <cstdint>

#include "platform/mm/MMS2BaseError.h"

class DBtran;
class MMDebug;

// One media group of a copy.
struct MMMediaGroup_t {
    int32_t mediaGroupId = 0;
    int32_t drivePoolId = 0;
};

class MMMediaGroupDB : public MMS2BaseError {
public:
    explicit MMMediaGroupDB(MMDebug&) {}

    // The media groups that the copy's streams write to, in stream order, as an
    // array of count records that DeleteList frees (null when count is 0): 0,
    // or the database's code (also the error state) with list null and count 0.
    int getListByCopyId(int copyId, MMMediaGroup_t*& list, int& count, DBtran* tran);
    static void DeleteList(MMMediaGroup_t*& list, const char* file, int line);
};
