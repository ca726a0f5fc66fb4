// Hand-offs to the populator service (population, further batches, and the
// populator wrapper's control requests): the platform's on-demand launcher
// starts "ZKJobReplicatorPopulator" on the central server with the populator
// arguments, and the handler attaches to the started task. The handler does
// not wait for the populator's work.
#include <new>

#include "chunkhandlers/base/AMChunkHandler.h"
#include "platform/log/DebugLevels.h"
#include "platform/log/EvDebug.h"
#include "platform/msg/VLSessionMsgs.h"
#include "platform/net/InProcessNetwork.h"
#include "platform/process/ZKOnDemandSvcClient.h"
#include "platform/settings/ZKPlatformInfo.h"

namespace {
constexpr const char* kTag = "Scheduler ";
constexpr const char* kPopulatorService = "ZKJobReplicatorPopulator";
// A launch without a connection to attach over.
const COxError kNoConnection(COxError::kErrorBit | 0x0E, "no network object for the attach");
}  // namespace

COxError AMChunkHandler::submitODSRequestForPopulator() {
    return launchPopulator(m_populatorArgs, SubmitRefused::LetAttachDecide);
}

COxError AMChunkHandler::launchPopulator(const RuderAdurare::SprellCopyPopulatorArgs& args,
                                         SubmitRefused onRefusal) {
    using Request = VLSession::LaunchOnDemandServiceReq;
    EvDebug* log = getDebugHandler();
    ZKOnDemandSvcClient client;
    Request request;
    VLSession::LaunchOnDemandServiceDetails details;
    ZKPlatformInfo platform;
    char mangledHost[256] = "";
    platform.findHubrixHostNameMangled(mangledHost, sizeof mangledHost);
    std::string host;
    platform.getClientHostNameMangled(mangledHost, host);
    request.set(Request::kServiceName, kPopulatorService);
    request.set(Request::kHost, mangledHost);
    std::string arguments;
    args.serialize(arguments);
    request.set(Request::kArguments, arguments);
    log->DebugJobLvl(kTag, kDebugSteps, m_jobId, "Submitting ODS Request with Parameter [%s]", arguments.c_str());
    if (const COxError submitted = client.SubmitTask(request, details); submitted.IsError()) {
        log->DebugJob(kTag, m_jobId, "ZKOnDemandSvcClient::SubmitTask failed with error [%s]\n",
                      submitted.AsString().c_str());
        if (onRefusal == SubmitRefused::Fail) return submitted;
    }
    // The handler keeps the connection until its next hand-off or its end. A
    // launch without one fails, whatever the submit gave.
    m_populatorConnection.reset(new (std::nothrow) InProcessNetwork());
    if (!m_populatorConnection) {
        log->DebugJob(kTag, m_jobId, "Memory allocation failure while starting agent on host ");
        return kNoConnection;
    }
    const COxError attached = client.Attach(details, *m_populatorConnection);
    if (attached.IsError()) {
        log->DebugJob(kTag, m_jobId, "ZKOnDemandSvcClient::Attach failed for agent on host [%s], Err: [%s]",
                      host.c_str(), attached.AsString().c_str());
        return attached;
    }
    log->DebugJobLvl(kTag, kDebugSteps, m_jobId, "Attached to ZKODS");
    return COxError();
}
