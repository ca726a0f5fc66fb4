#pragma once
// The media manager's reader of media rows.
#include "platform/mm/MMS2BaseError.h"

class DBtran;
class MMDebug;
struct MMMedia_t;

class MMMediaDB : public MMS2BaseError {
public:
    explicit MMMediaDB(MMDebug& debug) : m_debug(debug) {}

    // The medium that holds the volume: 0 with media filled (the media id
    // and the hardware key), or -1 with the error code set (100 when the
    // volume or its medium is unknown, else the database's code).
    int getInfoByVolId(int volumeId, MMMedia_t& media, DBtran* tran);

private:
    MMDebug& m_debug;
};
