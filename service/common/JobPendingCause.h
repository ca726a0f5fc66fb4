#pragma once
// A job's pending cause, set on the central server's job with the arguments
// given; a failure (no central server name, for one) is only logged.
#include "frame/ArchiveManagerHX.h"
#include "frame/records/EventIds.h"
#include "keys/wraps/AMEncryption.h"
#include "platform/base/ZkException.h"
#include "platform/jobs/ZKJobClient.h"

namespace amhx::common {

template <class... Args>
void setJobPendingCause(ArchiveManagerHX& hx, const char* tag, long long jobId, int messageId, Args... args) {
    constexpr int kCentralServerPlatform = 1;
    try {
        AMEncryption encryption(hx.inProcess() ? 1 : 0, &hx.log());
        ZKJobClient job;
        job.init(encryption.getHXName(), kCentralServerPlatform, jobId);
        ((job << args), ...);
        job.setPendingCause(messageId, amhx::kPendingCauseMessageType);
    } catch (const ZkException& e) {
        hx.log().DebugJob(tag, jobId, "%s", e.getMessage().c_str());
    }
}

}  // namespace amhx::common
