#include "platform/mm/ErrorTrans.h"

#include <utility>

namespace {

struct CodeEvent {
    int errorCode;
    int eventId;
};

// The codes whose events the archive manager raises or hands back.
constexpr CodeEvent kEvents[] = {
    {102, 0x3E000003},    // the chunk hand-out could not lock the job
    {106, 0x3E000007},    // the chunk hand-out's catalogue work failed
    {357, 0x3E000079},    // the media agent is offline
    {383, 0x3E0000AC},    // the media agent is not enabled
    {436, 0x3E00045D},    // no media agent to use
    {20054, 0x3E0005DA},  // the job's stream reader limit is reached
    {30078, 0x3E000A28},  // a data key could not be wrapped for the destination copy
};

std::set<int>& unknownCodes() {
    static std::set<int> codes;
    return codes;
}

}  // namespace

void ErrorTrans::setUnknownCodes(std::set<int> codes) { unknownCodes() = std::move(codes); }

int ErrorTrans::getEvEventErrorCodeID(int errorCode) {
    if (unknownCodes().count(errorCode)) return 0;
    for (const CodeEvent& entry : kEvents)
        if (entry.errorCode == errorCode) return entry.eventId;
    return kEventBase | (errorCode & 0xFFFF);
}
