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

}  // namespace

int ArchiveManagerHX::waitingForMAToComeOnline(int mediaAgentClientId, int jobId, bool& isOnline, bool& timedOut) {
    ZKMMCloudVMInfo power(1);
    CloudVMPowerManagementParams params;
    params.hostId = mediaAgentClientId;
    params.field4 = 0;
    params.jobId = jobId;
    {
        ZkCriticalSectionLock lock(&waiting().lock);
        if (waiting().count >= kMostWaiters) {
            log().DebugJob(kTag, jobId,
                           "Archive Manager thread count reached maximum limit for power management. Skipping to wait "
                           "the MediaAgent[%d] to come online.",
                           mediaAgentClientId);
            return 0;
        }
        params.operation = CloudVMPowerManagementParams::kCountWaiterIn;
        if (power.performCloudVMOperations(params) == -1) {
            log().DebugJob(kTag, jobId,
                           "Failed to increase archive manager thread count for power management. For Debug hostId [%d].",
                           mediaAgentClientId);
            return 0;
        }
        log().DebugLvl(kTag, kDebugDump, "Archive Manager thread count increased for power management.");
        ++waiting().count;
    }
    log().DebugJob(kTag, jobId,
                   "Power Management enabled on the Restore MediaAgent[%d] and it is currently down. Power on submitted "
                   "to that MediaAgent. Thread will be wait to MediaAgent comes online.",
                   mediaAgentClientId);
    MMDebug debug;
    MMHostDB hosts(debug);
    hosts.isHostOnline(mediaAgentClientId, isOnline);
    const uint64_t start = nowSeconds();
    int interval = kFirstIntervalSeconds;
    while (!isOnline && nowSeconds() - start <= kLongestPollSeconds) {
        if (interval > 31) {
            log().DebugLvl(kTag, kDebugDump, "MediaAgent[%d] is not online, It will retry after %d secs.",
                           mediaAgentClientId, interval);
            sleepSeconds(interval);
            interval /= 2;
        } else {
            log().DebugLvl(kTag, kDebugDump, "MediaAgent[%d] is not online, It will retry after 15 sec.",
                           mediaAgentClientId);
            sleepSeconds(kShortIntervalSeconds);
        }
        hosts.isHostOnline(mediaAgentClientId, isOnline);
    }
    log().DebugJob(kTag, jobId, "Waiting a min for mountpaths to come online.. ");
    sleepSeconds(kMountPathSeconds);
    if (!isOnline) timedOut = true;

    ZkCriticalSectionLock lock(&waiting().lock);
    params.operation = CloudVMPowerManagementParams::kCountWaiterOut;
    if (power.performCloudVMOperations(params) == -1)
        log().DebugJob(kTag, jobId,
                       "Failed to decrease archive manager thread count for power management. For Debug hostId [%d].",
                       mediaAgentClientId);
    else
        log().DebugLvl(kTag, kDebugDump,
                       "Archive Manager thread count decreased which is increased for power management.");
    // This caller waits no longer, whatever the power manager answered: a count
    // left raised would keep later restores from waiting, for good.
    --waiting().count;
    return 0;
}
