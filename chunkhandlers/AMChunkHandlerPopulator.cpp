// The hand-off of further batches of population to the populator service
// (replication selection, dedup-database recovery volumes): the platform's
// on-demand launcher starts "ZKJobReplicatorPopulator" on the central server
// with the populator arguments, and the handler attaches to it.
#include "chunkhandlers/AMChunkHandler.h"
#include "platform/log/EvDebug.h"
#include "platform/msg/VLSessionMsgs.h"
#include "platform/net/InProcessNetwork.h"
#include "platform/process/ZKOnDemandSvcClient.h"
#include "platform/settings/ZKPlatformInfo.h"

namespace {
constexpr const char* kTag = "Scheduler ";
constexpr const char* kPopulatorService = "ZKJobReplicatorPopulator";
constexpr int kDetailLevel = 2;
}  // namespace

COxError AMChunkHandler::submitODSRequestForPopulator() {
    using Request = VLSession::LaunchOnDemandServiceReq;
    EvDebug* log = getDebugHandler();
    ZKOnDemandSvcClient client;
    Request request;
    VLSession::LaunchOnDemandServiceDetails details;
    ZKPlatformInfo platform;
    request.setText(Request::kServiceName, kPopulatorService);
    char mangledHost[256] = "";
    platform.findHubrixHostNameMangled(mangledHost, sizeof mangledHost);
    std::string host;
    platform.getClientHostNameMangled(mangledHost, host);
    request.setText(Request::kHost, mangledHost);
    std::string arguments;
    m_populatorArgs.serialize(arguments);
    request.setText(Request::kArguments, arguments);
    log->DebugJobLvl(kTag, kDetailLevel, m_jobId, "Submitting ODS Request with Parameter [%s]", arguments.c_str());
    if (const COxError submitted = client.SubmitTask(request, details); submitted.IsError())
        log->DebugJob(kTag, m_jobId, "ZKOnDemandSvcClient::SubmitTask failed with error [%s]\n",
                      submitted.AsString().c_str());
    // The handler keeps the connection until its next hand-off or its end.
    m_populatorConnection = std::make_unique<InProcessNetwork>();
    const COxError attached = client.Attach(details, *m_populatorConnection);
    if (attached.IsError()) {
        log->DebugJob(kTag, m_jobId, "ZKOnDemandSvcClient::Attach failed for agent on host [%s], Err: [%s]",
                      host.c_str(), attached.AsString().c_str());
        return attached;
    }
    log->DebugJobLvl(kTag, kDetailLevel, m_jobId, "Attached to ZKODS");
    return COxError();
}
