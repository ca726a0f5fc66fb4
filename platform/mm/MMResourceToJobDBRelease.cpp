// Releases of the resources the media manager keeps cached for a storage
// policy. Ours has no cache: it records each release and fails on demand.
#include <mutex>

#include "platform/mm/MMResourceToJobDB.h"

namespace {

struct Releases {
    std::mutex lock;
    std::vector<int> policies;
    int failure = 0;
};

Releases& releases() {
    static Releases instance;
    return instance;
}

}  // namespace

int MMResourceToJobDB::releaseAllCachedResources(int, int archGroupId, DBtran*) {
    Releases& r = releases();
    std::lock_guard<std::mutex> hold(r.lock);
    r.policies.push_back(archGroupId);
    const int failure = r.failure;
    r.failure = 0;
    return failure;
}

namespace zk::mm {

std::vector<int> releasedPolicies() {
    Releases& r = releases();
    std::lock_guard<std::mutex> hold(r.lock);
    return r.policies;
}

void failNextRelease(int code) {
    Releases& r = releases();
    std::lock_guard<std::mutex> hold(r.lock);
    r.failure = code;
}

void resetReleases() {
    Releases& r = releases();
    std::lock_guard<std::mutex> hold(r.lock);
    r.policies.clear();
    r.failure = 0;
}

}  // namespace zk::mm
