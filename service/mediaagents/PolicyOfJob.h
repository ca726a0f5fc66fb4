#pragma once
// The storage policy that a media-agent choice starts from: the one of the
// given kind (data or index) for the job and subclient the request names.
#include <cstdint>

#include "frame/records/InProcessArgs.h"
#include "service/mediaagents/MediaAgentMsgs.h"

namespace amhx::mediaagents {

inline GetArchGroupArgsHX_t policyOfJob(const GetMediaAgentArgsHX_t& args, uint64_t policyKind) {
    GetArchGroupArgsHX_t policyArgs;
    policyArgs.jobId = args.jobId;
    policyArgs.opType = args.opType;
    policyArgs.backupLevel = args.backupLevel;
    policyArgs.appId = args.appId;
    policyArgs.policyKind = policyKind;
    policyArgs.tran = args.tran;
    return policyArgs;
}

}  // namespace amhx::mediaagents
