// Bodies of the cursors ArchGetUTCToClientLocal and ArchGetClientLocalToUTC:
// a time in seconds as a client's local time (the same count shifted by the
// zone's offset at that moment) and back, one row of one 32-bit number.
//
// The catalogue records no time zone per client, so every client's local time
// is the server's: the zone of this process (TZ), daylight saving included.
// The client id is taken as given.
#include <cstdint>
#include <ctime>

#include "platform/db/DBProcRegistry.h"

namespace archmgr::catalog {
namespace {

using namespace zk::db;

// The local wall time of a UTC moment, read as if it were UTC.
long long utcToLocal(time_t utc) {
    std::tm local{};
    localtime_r(&utc, &local);
    return static_cast<long long>(timegm(&local));
}

// The UTC moment of a local wall time; the zone decides daylight saving.
long long localToUtc(time_t local) {
    std::tm wall{};
    gmtime_r(&local, &wall);
    wall.tm_isdst = -1;
    return static_cast<long long>(mktime(&wall));
}

// Inputs: time (32 bits), client id. Output: the converted time as 32 bits.
template <long long (*convert)(time_t)>
int convertedTimeBody(ProcCall& call) {
    const auto from = static_cast<time_t>(static_cast<int32_t>(call.intInput(0)));
    call.yield({DBValue(static_cast<long long>(static_cast<int32_t>(convert(from))))});
    return DB_OK;
}

const ProcRegistrar utcToLocalRegistrar("ArchGetUTCToClientLocal", &convertedTimeBody<&utcToLocal>);
const ProcRegistrar localToUtcRegistrar("ArchGetClientLocalToUTC", &convertedTimeBody<&localToUtc>);

}  // namespace
}  // namespace archmgr::catalog
