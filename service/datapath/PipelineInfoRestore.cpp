// The restore road of the pipeline information core: the media agent that
// reads the data (a snapshot client's proxy, a live restore's media agent, or
// the restore chooser's, waiting for one that is powered off), then the
// client's private key and the event that the archive file is opened.
#include <algorithm>
#include <iterator>
#include <string>

#include "Db/Tbl/JMMisc.h"
#include "catalog/access/CatalogReads.h"
#include "catalog/access/XmlElementList.h"
#include "frame/ArchiveManagerHX.h"
#include "frame/records/EventIds.h"
#include "frame/records/Status.h"
#include "platform/db/DBResult.h"
#include "platform/jobs/EvTask.h"
#include "platform/log/EvEvent.h"
#include "platform/mm/MMDebug.h"
#include "platform/mm/MMHost.h"
#include "platform/mm/ZKMMDBVolInfo.h"
#include "service/datapath/OpenArchiveFileEvent.h"
#include "service/datapath/PipelineEnds.h"
#include "service/datapath/PipelineInfoRun.h"
#include "service/mediaagents/MediaAgentMsgs.h"

using amhx::kStatusFailed;

namespace amhx::datapath {
namespace {

// The job option that names a proxy. Two steps read it: snapClientProxy takes the media agent from
// it, and liveRestoreMediaAgent stands back when it is above 0.
constexpr int kProxyForSnapClientsOption = 162972553;  // PROXYFORSNAPCLIENTS_CLIENT_ID
constexpr int kSnapClientAppType = 106;
// App types whose restore may follow the media agent recorded for the job. 106 is not among them,
// so a restore qualifies for the snapshot proxy or for this look-up, never both.
constexpr int kLiveRestoreAppTypes[] = {1, 11, 17, 18, 19, 20, 21, 29, 33, 34, 36, 38, 42, 43, 63, 64, 74};
constexpr int kLiveRestoreMediaAgentItem = 45;
// Bits of the request's pipelineFlags. 0x1 does two things: the chooser is called with the flags,
// and a powered-off media agent is not waited for. 0x2 lets the job's options be read at all.
constexpr uint64_t kFlagChooserTakesFlags = 0x1, kFlagReadsJobOptions = 0x2;
constexpr unsigned long kOldestReleaseWithSimpleTransfer = 15;
// Bits of the media agent's host attribute. They are not the bits of the reply: 0x100 goes out as
// respFlags 0x1 and 0x200 as 0x2.
constexpr int64_t kHostSimpleDataTransfer = 0x20, kHostFlag1 = 0x100, kHostFlag2 = 0x200;

// The field must hold null or a new[] text, since the old one is released first. That lets a later
// step replace a name an earlier step already wrote, as the chooser does after a live restore
// look-up that failed.
void setText(char*& field, const std::string& text) {
    delete[] field;
    field = newText(text);
}

// How the media agent's host attribute tells the data to move.
void applyHostAttribute(PipelineRun& run, unsigned long releaseId, int64_t attribute) {
    // Release 16 and up sets the field either way; release 15 and below leaves what the reply
    // already holds. With release 16 and attribute 0x120, useSimpleDataTransfer becomes 1 and
    // respFlags gains 0x1, while 0x2 stays as it was.
    if (releaseId > kOldestReleaseWithSimpleTransfer)
        run.resp.useSimpleDataTransfer = (attribute & kHostSimpleDataTransfer) ? 1 : 0;
    if (attribute & kHostFlag1) run.resp.respFlags |= 0x1;
    if (attribute & kHostFlag2) run.resp.respFlags |= 0x2;
}

// Makes the client the media agent, by its network host name: 0, or the host
// database's result when the client's host record cannot be read.
int takeMediaAgent(PipelineRun& run, unsigned long clientId) {
    // The id and the name are stored before the host record is read, so they remain set when this
    // returns an error. A caller that goes on after a failure has to let another step overwrite
    // both.
    run.mediaAgentId = clientId;
    ZKClient mediaAgent(clientId);
    std::string hostName;
    mediaAgent.getNetworkHostname(hostName);
    setText(run.resp.mediaAgentName, hostName);
    unsigned long releaseId = 0;
    mediaAgent.getReleaseId(releaseId);
    MMDebug debug;
    MMHostDB hosts(debug);
    MMHost_t host;
    const int rc = hosts.getInfo(clientId, host, nullptr);
    if (rc != 0) {
        run.hx.log().DebugJob(run.version.tag, run.jobId(), "Error retrieving MediaAgent info for ID[%lu] Error[%d] dbErr[%d]",
                              clientId, hosts.getErrorCode(), rc);
        return rc;
    }
    applyHostAttribute(run, releaseId, host.attribute);
    return 0;
}

// Without a job id there are no options to look up, and without flag 0x2 the caller has not asked
// for them; either way both option-driven steps are skipped and the chooser decides.
bool readsJobOptions(const PipelineRun& run) {
    return run.req.jobId != 0 && (run.req.pipelineFlags & kFlagReadsJobOptions);
}

// The proxy option of the job as its column holds it: 0, or the read's result.
int proxyOption(const PipelineRun& run, int& value) {
    return EvTask::getOptionInt(amhx::idValue(run.req.jobId), kProxyForSnapClientsOption, value);
}

// A snapshot client's restore goes through the proxy its job names.
bool snapClientProxy(PipelineRun& run, bool& chosen) {
    // Returning true with chosen still false means "not my case": the run goes on to the next way
    // of finding a media agent. False is kept for a run that has ended.
    if (run.row.o_appTypeId != kSnapClientAppType || !readsJobOptions(run)) return true;
    const auto appType = static_cast<unsigned long>(run.req.appType);
    const auto jobId = static_cast<unsigned long long>(run.req.jobId);
    run.hx.log().DebugJob(run.version.tag, run.jobId(),
                          "Getting option PROXYFORSNAPCLIENTS_CLIENT_ID for appTypeId[%lu] jobId[%llu]", appType, jobId);
    int proxy = 0;
    // An option that cannot be read does not end the restore; it is logged and the chooser picks
    // the media agent instead.
    if (proxyOption(run, proxy) != 0) {
        run.hx.log().debug("AMHX::getRestoreMediaAgent():Failed to get mediaagent id. jobId[%llu]", jobId);
        return true;
    }
    if (proxy < 1) return true;
    run.hx.log().debug("Option PROXYFORSNAPCLIENTS_CLIENT_ID [%d] for appTypeId[%lu] jobId[%llu]", proxy, appType, jobId);
    // A proxy that is named but whose host record cannot be read does end the run, with no
    // fallback to the chooser. The kept result is the host database's code, while the reply's
    // status is kStatusFailed.
    if ((run.result = takeMediaAgent(run, static_cast<unsigned long>(proxy))) != 0) {
        EvEvent event;
        event.MajorEvent(amhx::kEventRequestFailed, run.jobId(), 0);
        return run.fail(kStatusFailed);
    }
    chosen = true;
    return true;
}

// The media agent a live restore of a file system already reads through, as
// the job recorded it for the archive file; never fails the run.
void liveRestoreMediaAgent(PipelineRun& run, bool& chosen) {
    const int appType = run.row.o_appTypeId;
    if (chosen || !readsJobOptions(run) ||
        std::find(std::begin(kLiveRestoreAppTypes), std::end(kLiveRestoreAppTypes), appType) ==
            std::end(kLiveRestoreAppTypes))
        return;
    int option = 0;
    if (proxyOption(run, option) != 0) {
        run.hx.log().DebugJob(run.version.tag, run.jobId(), "Failed to get MediaAgent Id for FS live snap restore");
        return;
    }
    // A job that names a proxy is left to the chooser here; only an option of 0 or less leads to
    // the recorded media agent.
    if (option > 0) return;
    run.hx.log().DebugJob(run.version.tag, run.jobId(), "FS uAG live restore, determine the MediaAgent to use");
    JMMisc misc(nullptr);
    misc.setIsolationType(4);
    const std::string archFile = std::to_string(static_cast<uint32_t>(run.req.archiveFileId));
    misc.setWhere("jobId = %lld AND quadrelId = %lld AND itemType = %d AND data='%s'", amhx::idValue(run.req.jobId),
                  amhx::idValue(run.req.quadrelId), kLiveRestoreMediaAgentItem, archFile.c_str());
    // The job may have recorded several media agents for the same archive file; the highest id,
    // thus the row added last, is the one taken.
    misc.setOrderBy("id DESC");
    misc.setTop(1);
    const int rc = getOneRow(&misc, false, -1, 0);
    // No row is an ordinary outcome and is not logged as an error. Both cases leave chosen false,
    // so the chooser is asked next.
    if (rc != zk::db::DB_OK && rc != zk::db::DB_NO_DATA)
        run.hx.log().debug("Failed to get one row from JMMisc table. Error [%s].", misc.getErrorStr(rc));
    if (rc != zk::db::DB_OK || misc.getDataPtr()->intData <= 0) return;
    // A failed host read only leaves chosen false. The result is not kept in run.result, and the
    // chooser then replaces the id and name that takeMediaAgent stored.
    chosen = takeMediaAgent(run, static_cast<unsigned long>(misc.getDataPtr()->intData)) == 0;
}

// "<curMediaAgents><MediaAgent name="..."/>...</curMediaAgents>", each name escaped.
std::string currentMediaAgents(const ZKA_GetPipelineInfo110Req_t& req) {
    // A null array gives the outer element with nothing in it, whatever the count says, and a null
    // entry gives a media agent with an empty name.
    std::string text = "<curMediaAgents>";
    for (uint32_t i = 0; req.curMediaAgents && i < req.curMediaAgentCount; ++i) {
        const char* name = req.curMediaAgents[i];
        text += "<MediaAgent name=\"" + xmlEscaped(name ? name : "") + "\"/>";
    }
    return text + "</curMediaAgents>";
}

int askChooser(PipelineRun& run, GetRestoreMediaAgentArgs_t& args, GetMediaGroupInfoRet_t& chosen) {
    // Cleared on each call, so that the second question after a wait cannot mix its answer with
    // fields left from the first.
    chosen = GetMediaGroupInfoRet_t{};
    if (run.req.pipelineFlags & kFlagChooserTakesFlags)
        return run.hx.getRestoreMediaAgent(&args, &chosen, static_cast<unsigned long>(run.req.pipelineFlags));
    return run.hx.getRestoreMediaAgent(&args, &chosen);
}

// Asks the chooser, waits at most once for a powered-off media agent, and fills the reply's media
// fields only when the final answer is 0.
bool chooseRestoreMediaAgent(PipelineRun& run) {
    GetRestoreMediaAgentArgs_t args;
    args.archFileId = run.req.archiveFileId;
    args.quadrelId = run.req.quadrelId;
    args.unread = run.req.archGroupId;
    args.archCopyId = run.req.copyId;
    args.jobId = run.req.jobId;
    args.destClientName = run.clientName();
    if (run.version.waitsForPowerOn) {
        args.currentMediaAgents = currentMediaAgents(run.req);
        run.hx.log().DebugJob(run.version.tag, run.jobId(), "Input : Current MediaAgents[%s].",
                              args.currentMediaAgents.c_str());
    }
    GetMediaGroupInfoRet_t chosen;
    int rc = askChooser(run, args, chosen);
    if (rc == ZKMMDBVolInfo::kPoweredOff && run.version.waitsForPowerOn && !(run.req.pipelineFlags & kFlagChooserTakesFlags)) {
        // Ids too wide for the wait's inputs name no media agent to wait for.
        bool online = false, timedOut = false;
        // When the ids do not fit, online stays false, rc keeps kPoweredOff and the run fails with
        // that code below.
        if (const auto ids = columns32(chosen.mediaAgentId, run.req.jobId))
            run.hx.waitingForMAToComeOnline((*ids)[0], (*ids)[1], online, timedOut);
        // The answer from before the wait is not reused: the chooser is asked afresh, and whatever
        // it returns now is final, even if it is powered off again.
        if (online && !timedOut) rc = askChooser(run, args, chosen);
    }
    if ((run.result = rc) != 0) {
        run.hx.log().DebugJob(run.version.tag, run.jobId(), "Error retrieving media group information");
        // The chooser's own code becomes the reply's status, so the caller can tell a powered-off
        // media agent from other failures.
        return run.fail(static_cast<uint64_t>(rc));
    }
    run.resp.mediaGroupId = chosen.mediaGroupId;
    run.resp.RCID = chosen.streamNumber;  // where the chooser names the stream that holds the data
    run.resp.libraryId = chosen.libraryId;
    run.resp.HWcompress = chosen.hardwareCompressed ? 1 : 0;
    setText(run.resp.mediaAgentName, chosen.mediaAgentName);
    run.mediaAgentId = static_cast<unsigned long>(chosen.mediaAgentId);
    // Set on this path only. A proxy or a recorded live restore media agent leaves this field and
    // run.drivePoolType as they were.
    run.resp.restoreMediaAgentId = chosen.mediaAgentId;
    run.drivePoolType = chosen.drivePoolType;
    unsigned long releaseId = 0;
    ZKClient(run.mediaAgentId).getReleaseId(releaseId);
    applyHostAttribute(run, releaseId, static_cast<int64_t>(chosen.hostAttribute));
    return true;
}

}  // namespace

// Tries the sources from the most specific to the most general, and the first that sets chosen
// wins. The chooser is the last resort, so its failure is the run's failure.
bool restoreMediaAgent(PipelineRun& run) {
    bool chosen = false;
    if (!snapClientProxy(run, chosen)) return false;
    liveRestoreMediaAgent(run, chosen);
    return chosen || chooseRestoreMediaAgent(run);
}

bool restoreTail(PipelineRun& run) {
    ZKA_GetPipelineInfo110Resp_t& resp = run.resp;
    // Needs restoreMediaAgent to have run, because the drive pool type comes from the chooser's
    // answer; it is 0 when another source named the media agent.
    applyDataPath(run.hx, run.version.tag, run.paramRequest(), run.row, static_cast<int64_t>(run.drivePoolType),
                  run.values);
    resp.isZKSingleInstanceTarget = static_cast<uint64_t>(run.values.isZKSingleInstanceTarget);
    resp.signatureModuleWhere = static_cast<uint64_t>(run.values.signatureModuleWhere);
    // The log's %lu takes an unsigned long, which uint64_t is not on every platform, so each value
    // is cast before it goes through the variable arguments.
    const auto lu = [](uint64_t v) { return static_cast<unsigned long>(v); };
    run.hx.log().DebugJob(run.version.tag, run.jobId(),
                          "Get parameters for RESTORE to destination client [%s]: Library [%lu] MediaGroup [%lu] "
                          "MediaAgent [%s] HWcompress [%lu] SIDBForceSingleTagBuffer[%lu] isZKSingleInstanceTarget[%lu] "
                          "useSimpleDataTransfer[%lu]",
                          run.clientName(), lu(resp.libraryId), lu(resp.mediaGroupId),
                          resp.mediaAgentName ? resp.mediaAgentName : "", lu(resp.HWcompress),
                          lu(resp.SIDBForceSingleTagBuffer), lu(resp.isZKSingleInstanceTarget),
                          lu(resp.useSimpleDataTransfer));
    // The key is unlocked only when the parameter row names no SIDB store and the reply says that
    // RSA keys are present. Otherwise the passphrase in the request is not used here.
    if (run.row.o_SIDBStoreId == 0 && resp.rsaKeysPresent == 1) {
        RestoreKeyUnlock unlock;
        unlock.jobId = run.jobId();
        unlock.quadrelId = run.req.quadrelId;
        unlock.clientId = run.row.o_clientId;
        unlock.clientName = run.clientName();
        unlock.wrappedPassPhrase = run.req.wrappedPassPhrase;
        unlock.synthFullMode = run.req.synthFullMode;
        unlock.handOverInClientDaemon = true;
        if ((run.result = unlockRestoreKey(run.hx, run.version.tag, unlock)) != 0) return run.fail(kStatusFailed);
    }
    // Comes last on purpose of order: a restore whose key could not be unlocked has already
    // returned, so no open-file event is logged for it.
    logOpenArchiveFileEvent(run.req.jobId, run.req.archiveFileId, run.req.copyId, run.req.quadrelId,
                            run.req.archGroupId);
    return true;
}

}  // namespace amhx::datapath
