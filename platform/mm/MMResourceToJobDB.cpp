/*
 * Draws process-wide RCIDs from a locked counter and keeps a list of those drawn, which can be
 * read or cleared.
 */
#include "platform/mm/MMResourceToJobDB.h"

#include <mutex>


namespace {

struct ResourceIds {
    std::mutex lock;
    int last = 0;
    std::vector<int> drawn;
};

ResourceIds& resourceIds() {
    static ResourceIds ids;
    return ids;
}

}  // namespace

void MMResourceToJobDB::getNextRCID(int& rcId) {
    ResourceIds& ids = resourceIds();
    std::lock_guard<std::mutex> hold(ids.lock);
    // Incremented before use, so the first id is 1.
    rcId = ++ids.last;
    ids.drawn.push_back(rcId);
}

namespace zk::mm {

std::vector<int> drawnRCIDs() {
    ResourceIds& ids = resourceIds();
    std::lock_guard<std::mutex> hold(ids.lock);
    return ids.drawn;
}

void resetDrawnRCIDs() {
    ResourceIds& ids = resourceIds();
    std::lock_guard<std::mutex> hold(ids.lock);
    // Only the list is cleared; the counter runs on, so later ids do not repeat earlier ones.
    ids.drawn.clear();
}

}  // namespace zk::mm
