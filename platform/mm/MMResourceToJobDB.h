#pragma once
// The media manager's resource ids of job streams and the resources it keeps
// cached for storage policies. Ours draws ids from a counter of this process
// and records every id drawn and every release asked for, for tests.
#include <vector>

class DBtran;
class MMDebug;

class MMResourceToJobDB {
public:
    // The log is the media manager's; ours writes nothing to it.
    explicit MMResourceToJobDB(MMDebug&) {}

    // A resource id not handed out before, into rcId.
    void getNextRCID(int& rcId);
    // Releases the resources cached for the storage policy: 0, or the failure
    // a test set. The first number and the transaction are not read.
    int releaseAllCachedResources(int, int archGroupId, DBtran* tran);
};

namespace zk::mm {

// The ids drawn since the last reset, in order.
std::vector<int> drawnRCIDs();
void resetDrawnRCIDs();
// The storage policies whose cached resources were released (or tried), in
// order; the next release answers code (not 0) instead; reset forgets both.
std::vector<int> releasedPolicies();
void failNextRelease(int code);
void resetReleases();

}  // namespace zk::mm
