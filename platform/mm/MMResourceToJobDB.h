#pragma once
// The media manager's resource ids of job streams. Ours draws them from a
// counter of this process and records every id drawn, for tests.
#include <vector>

class MMDebug;

class MMResourceToJobDB {
public:
    // The log is the media manager's; ours writes nothing to it.
    explicit MMResourceToJobDB(MMDebug&) {}

    // A resource id not handed out before, into rcId.
    void getNextRCID(int& rcId);
};

namespace zk::mm {

// The ids drawn since the last reset, in order.
std::vector<int> drawnRCIDs();
void resetDrawnRCIDs();

}  // namespace zk::mm
