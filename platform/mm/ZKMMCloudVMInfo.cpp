/*
 * Counts waiting callers per host id in one map of the process, shared by all objects behind a
 * mutex.
 */
#include "platform/mm/ZKMMCloudVMInfo.h"

#include <map>
#include <mutex>

namespace {

struct Waiters {
    std::mutex lock;
    std::map<int, int> byHost;
};

Waiters& waitersState() {
    static Waiters w;
    return w;
}

}  // namespace

int ZKMMCloudVMInfo::performCloudVMOperations(const CloudVMPowerManagementParams& params) {
    Waiters& w = waitersState();
    std::lock_guard<std::mutex> guard(w.lock);
    // An unseen host gets an entry of 0 here, so counting it out returns -1 instead of going below
    // zero.
    int& count = w.byHost[params.hostId];
    if (params.operation == CloudVMPowerManagementParams::kCountWaiterIn) {
        ++count;
        return 0;
    }
    if (params.operation == CloudVMPowerManagementParams::kCountWaiterOut && count > 0) {
        --count;
        return 0;
    }
    return -1;
}

int ZKMMCloudVMInfo::waiters(int hostId) {
    Waiters& w = waitersState();
    std::lock_guard<std::mutex> guard(w.lock);
    // Looking up with find keeps a mere question from adding an entry.
    auto it = w.byHost.find(hostId);
    return it == w.byHost.end() ? 0 : it->second;
}
