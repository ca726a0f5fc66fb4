#pragma once
// Media-management reader of drive pools over the MMDrivePool table.
#include "platform/mm/MMS2BaseError.h"

class DBtran;
class MMDebug;
struct MMDrivePool_t;

class ZKMMDBDrivePool : public MMS2BaseError {
public:
    explicit ZKMMDBDrivePool(MMDebug& debug) : m_debug(debug) {}

    // Fills rec with the drive pool's row. 0, or the database's result (100
    // when there is no such pool), which getErrorCode repeats.
    int getInfo(int drivePoolId, MMDrivePool_t& rec, DBtran* tran);

private:
    MMDebug& m_debug;
};
