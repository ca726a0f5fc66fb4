// A restore held while a powered-off media agent, for which a power-on was
// submitted, comes back online. At most 50 requests of the process wait at a
// time; each is counted in with the power manager while it waits.
#include "frame/ArchiveManagerHX.h"
#include "platform/log/DebugLevels.h"
#include "platform/mm/MMDebug.h"
#include "platform/mm/MMHost.h"
#include "platform/mm/ZKMMCloudVMInfo.h"
#include "platform/seams/Seams.h"
#include "platform/sync/ZkCriticalSection.h"

namespace {

constexpr const char* kTag = "ArchiveManagerHX::waitingForMAToComeOnline";
constexpr int kMostWaiters = 50;
constexpr uint64_t kLongestPollSeconds = 599;
constexpr int kFirstIntervalSeconds = 120;
constexpr int kShortIntervalSeconds = 15;
constexpr int kMountPathSeconds = 60;

// The count of callers waiting now, with the lock that guards it together
// with the power manager's count.
struct Waiting {
    ZkCriticalSection lock;
    int count = 0;
};

Waiting& waiting() {
    static Waiting w;
    return w;
}

uint64_t nowSeconds() { return zk::seams::monotonicMillis() / 1000; }

void sleepSeconds(int seconds) { zk::seams::sleepMillis(static_cast<uint64_t>(seconds) * 1000); }

// Counts this caller in as waiting for the host, here and with the power
// manager; false (after the log line) when it may not wait.
bool countIn(ArchiveManagerHX& hx, ZKMMCloudVMInfo& power, CloudVMPowerManagementParams& params) {
    ZkCriticalSectionLock lock(&waiting().lock);
    if (waiting().count >= kMostWaiters) {
        hx.log().DebugJob(kTag, params.jobId,
                          "Archive Manager thread count reached maximum limit for power management. Skipping to wait "
                          "the MediaAgent[%d] to come online.",
                          params.hostId);
        return false;
    }
    params.operation = CloudVMPowerManagementParams::kCountWaiterIn;
    if (power.performCloudVMOperations(params) == -1) {
        hx.log().DebugJob(kTag, params.jobId,
                          "Failed to increase archive manager thread count for power management. For Debug hostId [%d].",
                          params.hostId);
        return false;
    }
    hx.log().DebugLvl(kTag, kDebugDump, "Archive Manager thread count increased for power management.");
    ++waiting().count;
    return true;
}

// Polls the host until it is online or the longest wait has passed, first at
// halving intervals, then every 15 seconds.
void pollUntilOnline(ArchiveManagerHX& hx, int mediaAgentClientId, bool& isOnline) {
    MMDebug debug;
    MMHostDB hosts(debug);
    hosts.isHostOnline(mediaAgentClientId, isOnline);
    const uint64_t start = nowSeconds();
    int interval = kFirstIntervalSeconds;
    while (!isOnline && nowSeconds() - start <= kLongestPollSeconds) {
        if (interval > 31) {
            hx.log().DebugLvl(kTag, kDebugDump, "MediaAgent[%d] is not online, It will retry after %d secs.",
                              mediaAgentClientId, interval);
            sleepSeconds(interval);
            interval /= 2;
        } else {
            hx.log().DebugLvl(kTag, kDebugDump, "MediaAgent[%d] is not online, It will retry after 15 sec.",
                              mediaAgentClientId);
            sleepSeconds(kShortIntervalSeconds);
        }
        hosts.isHostOnline(mediaAgentClientId, isOnline);
    }
}

// Counts this caller out again, here and with the power manager.
void countOut(ArchiveManagerHX& hx, ZKMMCloudVMInfo& power, CloudVMPowerManagementParams& params) {
    ZkCriticalSectionLock lock(&waiting().lock);
    params.operation = CloudVMPowerManagementParams::kCountWaiterOut;
    if (power.performCloudVMOperations(params) == -1)
        hx.log().DebugJob(kTag, params.jobId,
                          "Failed to decrease archive manager thread count for power management. For Debug hostId [%d].",
                          params.hostId);
    else
        hx.log().DebugLvl(kTag, kDebugDump,
                          "Archive Manager thread count decreased which is increased for power management.");
    // This caller waits no longer, whatever the power manager answered: a count
    // left raised would keep later restores from waiting, for good.
    --waiting().count;
}

}  // namespace

int ArchiveManagerHX::waitingForMAToComeOnline(int mediaAgentClientId, int jobId, bool& isOnline, bool& timedOut) {
    ZKMMCloudVMInfo power(1);
    CloudVMPowerManagementParams params;
    params.hostId = mediaAgentClientId;
    params.field4 = 0;
    params.jobId = jobId;
    if (!countIn(*this, power, params)) return 0;
    log().DebugJob(kTag, jobId,
                   "Power Management enabled on the Restore MediaAgent[%d] and it is currently down. Power on submitted "
                   "to that MediaAgent. Thread will be wait to MediaAgent comes online.",
                   mediaAgentClientId);
    pollUntilOnline(*this, mediaAgentClientId, isOnline);
    log().DebugJob(kTag, jobId, "Waiting a min for mountpaths to come online.. ");
    sleepSeconds(kMountPathSeconds);
    if (!isOnline) timedOut = true;
    countOut(*this, power, params);
    return 0;
}
