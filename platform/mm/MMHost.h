#pragma once
// The media manager's host record of a media agent (table MMHost) and its reader.
#include <cstdint>

#include "platform/mm/MMS2BaseError.h"

class DBtran;
class MMDebug;

struct MMHost_t {
    MMHost_t() = default;
    ~MMHost_t();
    MMHost_t(const MMHost_t&) = delete;
    MMHost_t& operator=(const MMHost_t&) = delete;

    int32_t clientId = 0;
    int32_t hostType = 0;
    int32_t softState = 0;
    int32_t enabled = 0;
    int32_t offlineReason = 0;
    int32_t attribute = 0;
    int32_t scanIntervalInSec = 0;
    int32_t maxReservations = 0;
    char* clientName = nullptr;  // owned
};

class MMHostDB : public MMS2BaseError {
public:
    explicit MMHostDB(MMDebug& debug) : m_debug(debug) {}

    // Fills rec with the media agent's host record: 0, or the database result
    // (100 when the client is no media agent), which getErrorCode repeats.
    int getInfo(unsigned long clientId, MMHost_t& rec, DBtran* tran);

private:
    MMDebug& m_debug;
};
