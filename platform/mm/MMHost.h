#pragma once
// The media manager's host record of a media agent (table MMHost) and its reader.
#include <cstdint>

#include "platform/mm/MMS2BaseError.h"

class DBtran;
class MMDebug;
struct MMGetMediaAgentInfo_t;

// Layout of the media manager's host record; the fields this library reads are
// named, the rest keep their place.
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
    int64_t attribute = 0;  // the host's attribute word
    int32_t scanIntervalInSec = 0;
    char hostName[1025] = "";
    char networkHostName[2049] = "";
    char hxHostName[1025] = "";
    int32_t maxReservations = 0;
    int32_t field13 = 0;
    int32_t field14 = 0;
    char* clientName = nullptr;  // owned, new[]
    int32_t field16 = 0;
    int32_t field17 = 0;
    int32_t field18 = 0;
    int32_t field19 = 0;
};

class MMHostDB : public MMS2BaseError {
public:
    explicit MMHostDB(MMDebug& debug) : m_debug(debug) {}

    // Fills rec with the media agent's host record: 0, or the database result
    // (100 when the client is no media agent), which getErrorCode repeats.
    int getInfo(unsigned long clientId, MMHost_t& rec, DBtran* tran);
    // Whether the media agent is online now: enabled, not offline and not
    // powered off. 0, or the database result (100 when it is no media agent).
    int isHostOnline(int clientId, bool& isOnline);
    // Fills rec with the media agent's record: its client id, host type and
    // client name, its number of index access paths and, when it has one, the
    // index cache of its first (id and name). The name argument is not read.
    // 0, or -1 when the client is no media agent or the read fails
    // (getErrorCode gives the database result, 100 for no media agent).
    int getMediaAgentInfo(const char* name, int clientId, MMGetMediaAgentInfo_t& rec, DBtran* tran);

private:
    MMDebug& m_debug;
};
