// The pipeline of a backup or restore stream for the data movers that still
// ask with request versions 70 and 80: the parameters, an allocated stream or
// the restore chooser's media agent, the client's private key for a restore,
// and the interface pair with both ends' names and ports. The two versions
// share every step; where they differ, the step asks the version.
#include <optional>
#include <string>

#include "Db/Proc/archBackupRestoreParam.h"
#include "Db/Proc/archGetAllocatedStream.h"
#include "frame/ArchiveManagerHX.h"
#include "frame/records/Status.h"
#include "platform/clients/ZKClient.h"
#include "platform/log/EvEvent.h"
#include "service/datapath/BackupRestoreParams.h"
#include "service/datapath/PipelineEnds.h"
#include "service/datapath/PipelineInfoOldMsgs.h"
#include "service/datapath/StreamAllocation.h"
#include "service/mediaagents/MediaAgentMsgs.h"

using amhx::kStatusFailed;

namespace {

using namespace amhx::datapath;

constexpr int kJobTypeParamsOnly = 59;
// Honoured in version 80 only; version 70 treats such a request by its job type like any other.
constexpr int kAppTypeCopyMediaAgent = 600;
// Reported when the client id of either end cannot be found; the log tells which end it was.
constexpr int kStatusNoClientId = 20;
constexpr int kEventInvalidParameter = 0x50000032;
constexpr uint64_t kSimpleDataTransfer = 0x20;

// A negative value keeps its bit pattern: -1 becomes 18446744073709551615. The int overload
// extends the sign first and so gives the same result.
uint64_t widened(int64_t value) { return static_cast<uint64_t>(value); }
uint64_t widened(int value) { return static_cast<uint64_t>(static_cast<int64_t>(value)); }
// Variadic log arguments are not converted to match %lu, so they are cast here. Only log calls use
// this, so a narrower unsigned long would shorten the logged number and not the reply.
unsigned long ul(uint64_t value) { return static_cast<unsigned long>(value); }
// Request texts may be null, which neither %s nor a std::string constructor accepts.
const char* text(const char* value) { return value ? value : ""; }

// One request of version 70 or 80, from the request to the reply's values.
class OldPipelineRun {
public:
    // The run keeps a reference to the request, which must outlive it. The fields the parameter
    // query needs are copied into m_params, which later steps pass on again together with the row
    // that was read.
    OldPipelineRun(ArchiveManagerHX& hx, const PipelineInfoOldReqFields& req, int version)
        : m_hx(hx), m_req(req), m_version(version), m_tag(version == 80 ? "AMHX::getPipelineInfo80"
                                                                         : "AMHX::getPipelineInfo70"),
          m_jobId(static_cast<long long>(req.jobId)) {
        m_params.version = version;
        m_params.jobId = req.jobId;
        m_params.jobType = req.jobType;
        m_params.appId = req.appId;
        m_params.archGroupId = req.archGroupId;
        m_params.copyId = req.copyId;
        m_params.backupLevel = req.backupLevel;
        m_params.dataType = req.dataType;
        m_params.archiveFileId = req.archiveFileId;
        m_params.quadrelId = req.quadrelId;
        m_params.clientName = text(req.clientName);
    }

    // Runs the steps until one ends the request; status() is then the outcome.
    void run() {
        if (is80()) logInput();
        // The order matters: a restore with missing ids or a refused peer ends here before its
        // parameters are read. Each step sets m_status before it returns false, so nothing more is
        // needed on the way out.
        if (!parametersValid() || !peerMayRestore() || !readParameters()) return;
        // Tested before the job type, so even a backup with this application type gets only the
        // copy's media agent and no stream is allocated for it.
        if (is80() && m_req.appType == kAppTypeCopyMediaAgent) return takeCopyMediaAgent();
        // The status is still 0 here, so the reply counts as a success that carries parameters but
        // no data path and no interfaces.
        if (is80() && m_req.jobType == kJobTypeParamsOnly) return;
        if (!(isBackup() ? allocateBackupStream() : chooseRestoreMediaAgent())) return;
        // Version 70 logs its values only now because useSimpleDataTransfer is not known before
        // the stream is allocated. Version 80 logs right after reading the parameters and adds the
        // data path later.
        if (!is80()) logValues70();
        if (!connectClients()) return;
        logSuccess();
        m_status = 0;
    }

    // Zero until a step fails, then the code that step reported.
    uint64_t status() const { return m_status; }

    // Also used after a failure: whatever the run did not reach goes out with its initial value.
    // The texts are borrowed from the run's members, so the reply may be used only while the run
    // exists.
    template <class Resp>
    void fill(Resp& reply) const {
        PipelineInfoOldRespHead& h = reply.head;
        // The id is echoed only once the parameters were read. A restore for quadrel 5 that is
        // refused earlier is answered with 0.
        h.quadrelId = m_paramsRead ? m_req.quadrelId : 0;
        h.archGroupId = widened(m_values.archGroupId);
        h.archGroupName = m_row.o_archGrpName;
        h.copyId = widened(m_values.copyId);
        // These three come from the allocated stream or from the restore chooser. They stay 0 for
        // a version-80 answer that ends with the parameters or the copy's media agent.
        h.RCID = m_rcid;
        h.mediaGroupId = m_mediaGroupId;
        h.libraryId = m_libraryId;
        h.mediaAgentName = m_mediaAgentName;
        // Until the ends are connected these strings are at their initial value, and c_str() still
        // yields a valid pointer for the reply.
        h.srcInterface = m_ends.srcInterface.c_str();
        h.pipelineSrcZkdPort = m_ends.srcZkdPort;
        h.pipelineSrcEvmgrCPort = m_ends.srcEvmgrCPort;
        h.pipelineSrcClientName = m_ends.srcClientName.c_str();
        h.destInterface = m_ends.destInterface.c_str();
        h.pipelineDestZkdPort = m_ends.destZkdPort;
        h.pipelineDestEvmgrCPort = m_ends.destEvmgrCPort;
        h.pipelineDestClientName = m_ends.destClientName.c_str();
        h.HWcompress = m_hwCompress;
        h.numNWAgents = widened(m_values.numNWAgents);
        h.compressWhere = widened(m_values.compressWhere);
        h.writeSpeed = widened(m_values.writeSpeed);
        h.encryptionType = widened(m_values.encryptionType);
        h.rsaKeysPresent = widened(m_values.rsaKeysPresent);
        h.isZKSingleInstanceTarget = widened(m_values.isZKSingleInstanceTarget);
        h.singleInstMinObjSizeKB = widened(m_values.singleInstMinObjSizeKB);
        h.signatureModuleWhere = widened(m_values.signatureModuleWhere);
        h.signatureScheme = widened(m_values.signatureScheme);
        h.chunkSizeMB = widened(m_values.chunkSizeMB);
        h.jobUpdateInterval = widened(m_values.jobUpdateInterval);
        h.useSimpleDataTransfer = m_useSimpleDataTransfer;
        h.SIDBForceSingleTagBuffer = widened(m_values.SIDBForceSingleTagBuffer);
        // Decided at compile time by the reply type. A record without singleInstanceLevel drops
        // the whole branch, so a record that has that field must have SIBlockSizeKB as well.
        if constexpr (requires { reply.singleInstanceLevel; }) {
            reply.SIBlockSizeKB = widened(m_values.SIBlockSizeKB);
            reply.singleInstanceLevel = widened(m_values.singleInstanceLevel);
        }
        reply.respFlags = m_values.respFlags;
        reply.status = m_status;
    }

private:
    bool is80() const { return m_version == 80; }
    bool isBackup() const { return m_req.jobType == kJobTypeBackup; }
    // Version 80 answers job type 59 with the parameters alone; in 70 it is a restore.
    bool isRestore() const { return !isBackup() && !(is80() && m_req.jobType == kJobTypeParamsOnly); }

    void logInput() {
        m_hx.log().DebugJob(m_tag, m_jobId,
                            "Input: appId [%lu] archGroupId [%lu] copyId [%lu] jobType [%lu] dataType [%lu] "
                            "backupLevel [%lu] archiveFileId [%lu] quadrelId [%u]",
                            ul(m_req.appId), ul(m_req.archGroupId), ul(m_req.copyId), ul(m_req.jobType),
                            ul(m_req.dataType), ul(m_req.backupLevel), ul(m_req.archiveFileId), m_req.quadrelId);
    }

    // Only a restore needs both ids. Archive file 7 with quadrel 0 is rejected, while a backup
    // with both at 0 passes, as does job type 59 in version 80.
    bool parametersValid() {
        if (!isRestore() || (m_req.archiveFileId != 0 && m_req.quadrelId != 0)) return true;
        m_hx.log().DebugJob(m_tag, m_jobId, "Invalid parameter: archiveFileId [%lu] quadrelId [%u]",
                            ul(m_req.archiveFileId), m_req.quadrelId);
        EvEvent event;
        // The rejection is raised as an event under the job as well as logged, and the requester
        // gets the bad-parameter status.
        event.MajorEvent(kEventInvalidParameter, m_jobId, 0);
        m_status = amhx::kStatusBadParameter;
        return false;
    }

    // Backups and version-80 requests for parameters alone pass without asking, since they restore
    // nothing to the client.
    bool peerMayRestore() {
        if (!isRestore() || peerMayRestoreTo(m_hx, m_tag, m_jobId, m_req.clientName)) return true;
        m_status = kStatusFailed;
        return false;
    }

    bool readParameters() {
        // Zero means success for the helpers called this way; any other value becomes the reply's
        // status unchanged.
        if (const int status = getBackupRestoreParams(m_hx, m_tag, m_params, m_row)) {
            m_status = static_cast<uint64_t>(status);
            return false;
        }
        // Built from the request and the row together. Later steps take the archive group and copy
        // ids from here, so this must run before any of them.
        m_values = paramValues(m_params, m_row);
        m_paramsRead = true;
        if (is80()) logValues80();
        return true;
    }

    void logValues80() {
        // The ids as they stand in the row are logged apart from those in m_values below, which
        // are worked out from the request as well.
        m_hx.log().DebugJob(m_tag, m_jobId, "BackupRestoreParams: archGroupId [%d] copyId [%d]", m_row.o_archGrpId,
                            m_row.o_archGrpCopyId);
        const ParamValues& v = m_values;
        m_hx.log().DebugJob(m_tag, m_jobId,
                            "archGroupId[%lu] copyId[%lu] signatureScheme[%lu] signatureModuleWhere[%lu] "
                            "singleInstMinObjSizeKB[%lu] singleInstanceLevel [%lu] SIBlockSizeKB [%lu] "
                            "numNWAgents[%lu] compressWhere[%lu] writeSpeed[%lu] chunkSizeMB[%lu] "
                            "jobUpdateInterval[%lu] encryptionType[%lu] rsaKeysPresent[%lu]",
                            ul(v.archGroupId), ul(v.copyId), ul(v.signatureScheme), ul(v.signatureModuleWhere),
                            ul(v.singleInstMinObjSizeKB), ul(v.singleInstanceLevel), ul(v.SIBlockSizeKB),
                            ul(v.numNWAgents), ul(v.compressWhere), ul(v.writeSpeed), ul(v.chunkSizeMB),
                            ul(v.jobUpdateInterval), ul(v.encryptionType), ul(v.rsaKeysPresent));
    }

    void logValues70() {
        const ParamValues& v = m_values;
        m_hx.log().DebugJob(m_tag, m_jobId,
                            "archGroupId[%lu] copyId[%lu] signatureScheme[%lu] signatureModuleWhere[%lu] "
                            "singleInstMinObjSizeKB[%lu] SIDBForceSingleTagBuffer[%lu] isZKSingleInstanceTarget[%lu] "
                            "useSimpleDataTransfer[%lu] numNWAgents[%lu] compressWhere[%lu] writeSpeed[%lu] "
                            "chunkSizeMB[%lu] jobUpdateInterval[%lu] encryptionType[%lu] rsaKeysPresent[%lu]",
                            ul(v.archGroupId), ul(v.copyId), ul(v.signatureScheme), ul(v.signatureModuleWhere),
                            ul(v.singleInstMinObjSizeKB), ul(v.SIDBForceSingleTagBuffer),
                            ul(v.isZKSingleInstanceTarget), ul(m_useSimpleDataTransfer), ul(v.numNWAgents),
                            ul(v.compressWhere), ul(v.writeSpeed), ul(v.chunkSizeMB), ul(v.jobUpdateInterval),
                            ul(v.encryptionType), ul(v.rsaKeysPresent));
    }

    // Looks up the media agent by the archive group and copy in the parameters, not by the ids in
    // the request. Any error of the lookup is reported as kStatusFailed, and its own code is not
    // passed on.
    void takeCopyMediaAgent() {
        GetMediaAgentByAGCArgs_t args;
        args.archGroupId = widened(m_values.archGroupId);
        args.copyId = widened(m_values.copyId);
        if (m_hx.getMediaAgentByAGC(&args, &m_copyMediaAgent) != 0) {
            m_hx.log().DebugJob(m_tag, m_jobId, "Error retrieving media agent information");
            m_status = kStatusFailed;
            return;
        }
        // The name points into a member, not a local, because the reply is filled after this
        // method has returned.
        m_mediaAgentName = m_copyMediaAgent.mediaAgentName.c_str();
    }

    bool allocateBackupStream() {
        // Checked before the allocation, so a request refused here has not taken a stream.
        if (const int status = checkPassPhraseWithDedup(m_hx, m_tag, m_params, m_row, m_values)) {
            m_status = static_cast<uint64_t>(status);
            return false;
        }
        StreamRequest request;
        request.jobId = m_jobId;
        // The copy comes from the parameters, whereas the restore path hands the chooser the copy
        // id exactly as requested.
        request.copyId = widened(m_values.copyId);
        request.clientToken = static_cast<long long>(m_req.clientToken);
        if (const int status = allocateStream(m_hx, request, m_stream)) {
            m_status = static_cast<uint64_t>(status);
            return false;
        }
        // From here the stream's values describe the data path. If a later step fails, the reply
        // still carries them, with a status other than 0.
        m_mediaGroupId = widened(m_stream.o_MediaGroupId);
        m_rcid = widened(m_stream.o_RCID);
        m_libraryId = widened(m_stream.o_LibraryId);
        m_hwCompress = widened(m_stream.o_HWCompressed);
        m_mediaAgentName = m_stream.o_MediaAgentName;
        m_mediaAgentId = static_cast<unsigned long>(widened(m_stream.o_MediaAgentId));
        // Reduces one attribute bit to 1 or 0: an attribute of 0x21 gives 1, and 0x11 gives 0. The
        // restore path never sets this, so a restore reports 0.
        m_useSimpleDataTransfer = (widened(m_stream.o_HostAttribute) & kSimpleDataTransfer) ? 1 : 0;
        // Needs the drive pool type of the stream, so it can only follow the allocation. It comes
        // before the log below and the reply, which both read m_values.
        applyDataPath(m_hx, m_tag, m_params, m_row, m_stream.o_DrivePoolType, m_values);
        if (is80())
            m_hx.log().DebugJob(m_tag, m_jobId,
                                "Get allocated stream (inUse = 0) for BACKUP with RCID [%lu] Library [%lu] "
                                "MediaGroup [%lu] MediaAgent [%s] HWcompress [%lu] SIDBForceSingleTagBuffer[%lu] "
                                "isZKSingleInstanceTarget[%lu] useSimpleDataTransfer[%lu] ",
                                ul(m_rcid), ul(m_libraryId), ul(m_mediaGroupId), m_mediaAgentName, ul(m_hwCompress),
                                ul(m_values.SIDBForceSingleTagBuffer), ul(m_values.isZKSingleInstanceTarget),
                                ul(m_useSimpleDataTransfer));
        return true;
    }

    // The chooser's answer is final: a powered-off media agent (346) is
    // reported at once, these versions never wait for it.
    bool chooseRestoreMediaAgent() {
        GetRestoreMediaAgentArgs_t args;
        args.archFileId = m_req.archiveFileId;
        args.quadrelId = m_req.quadrelId;
        // Passed on as requested, even where the parameters hold another copy id.
        args.archCopyId = m_req.copyId;
        args.jobId = m_req.jobId;
        args.destClientName = text(m_req.clientName);
        if (const int rc = m_hx.getRestoreMediaAgent(&args, &m_chosen)) {
            m_hx.log().DebugJob(m_tag, m_jobId, "Error retrieving media group information");
            // The chooser's own code reaches the requester, so its different reasons for failing
            // can be told apart there.
            m_status = static_cast<uint64_t>(rc);
            return false;
        }
        m_mediaGroupId = m_chosen.mediaGroupId;
        // The chooser's stream number fills the same reply field as the RCID of an allocated
        // stream. The success logs for a restore leave it out.
        m_rcid = m_chosen.streamNumber;
        m_libraryId = m_chosen.libraryId;
        m_hwCompress = m_chosen.hardwareCompressed ? 1 : 0;
        // Points into m_chosen, which has to stay unchanged until the reply is sent.
        m_mediaAgentName = m_chosen.mediaAgentName.c_str();
        m_mediaAgentId = static_cast<unsigned long>(m_chosen.mediaAgentId);
        applyDataPath(m_hx, m_tag, m_params, m_row, static_cast<int64_t>(m_chosen.drivePoolType), m_values);
        if (is80())
            m_hx.log().DebugJob(m_tag, m_jobId,
                                "Get parameters for RESTORE to destination client [%s]: Library [%lu] MediaGroup [%lu] "
                                "MediaAgent [%s] HWcompress [%lu] SIDBForceSingleTagBuffer[%lu] "
                                "isZKSingleInstanceTarget[%lu] useSimpleDataTransfer[%lu]",
                                text(m_req.clientName), ul(m_libraryId), ul(m_mediaGroupId), m_mediaAgentName,
                                ul(m_hwCompress), ul(m_values.SIDBForceSingleTagBuffer),
                                ul(m_values.isZKSingleInstanceTarget), ul(m_useSimpleDataTransfer));
        // The key comes last because it depends on the parameters alone; if unlocking fails, the
        // request ends although a media agent was chosen.
        return unlockKey();
    }

    // Data of a dedup store is not under the client's key pair.
    bool unlockKey() {
        // Unlocking needs both store id 0 and rsaKeysPresent 1. With store 12 and keys present, or
        // store 0 and no keys, the step succeeds without doing anything.
        if (m_row.o_SIDBStoreId != 0 || m_values.rsaKeysPresent != 1) return true;
        RestoreKeyUnlock unlock;
        unlock.jobId = m_jobId;
        unlock.quadrelId = m_req.quadrelId;
        // The id comes from the parameter row, while the name is the one the request gave, with
        // null turned into an empty string.
        unlock.clientId = m_row.o_clientId;
        unlock.clientName = text(m_req.clientName);
        // Passed as it came, so it can be null here, unlike the client name.
        unlock.wrappedPassPhrase = m_req.wrappedPassPhrase;
        unlock.synthFullMode = m_req.synthFullMode;
        unlock.handOverInClientDaemon = false;
        if (const int status = unlockRestoreKey(m_hx, m_tag, unlock)) {
            m_status = static_cast<uint64_t>(status);
            return false;
        }
        return true;
    }

    // Version 80 knows the media agent by its client id, 70 by its name.
    bool connectClients() {
        // A null name becomes an empty one, and the id lookup below then decides whether the
        // request can go on.
        ZKClient client(std::string(text(m_req.clientName)));
        std::optional<ZKClient> mediaAgent;
        if (!is80())
            mediaAgent.emplace(std::string(m_mediaAgentName), true);
        else if (m_mediaAgentId != 0)
            mediaAgent.emplace(m_mediaAgentId);
        // True only for version 80 with media agent id 0, as version 70 always creates the object
        // from the name. The request then ends with kStatusOutOfMemory.
        if (!mediaAgent) {
            m_hx.log().DebugJob(m_tag, m_jobId, "Out of memory");
            m_status = amhx::kStatusOutOfMemory;
            return false;
        }
        unsigned long clientId = 0, mediaAgentClientId = 0;
        // Both ids must be known before the ends are connected, and the client is looked up first.
        // The code returned by the lookup goes only to the log; the reply carries
        // kStatusNoClientId.
        if (const int rc = client.getClientId(clientId)) {
            m_hx.log().DebugJob(m_tag, m_jobId, "getClientId returns error [%d] for clientName [%s]", rc,
                                text(m_req.clientName));
            m_status = kStatusNoClientId;
            return false;
        }
        if (const int rc = mediaAgent->getClientId(mediaAgentClientId)) {
            m_hx.log().DebugJob(m_tag, m_jobId, "getClientId returns error [%d] for mediaAgent [%s]", rc,
                                m_mediaAgentName);
            m_status = kStatusNoClientId;
            return false;
        }
        // Fills m_ends with the interfaces, names and ports of both ends, which the success log
        // and the reply read afterwards.
        if (const int status =
                connectPipelineEnds(m_hx, m_tag, m_jobId, client, clientId, *mediaAgent, mediaAgentClientId, m_ends)) {
            m_status = static_cast<uint64_t>(status);
            return false;
        }
        return true;
    }

    // Called only after every step has succeeded, so the ends are filled. Version 70 words backup
    // and restore differently, while version 80 logged its data path earlier and adds only the
    // ends here.
    void logSuccess() {
        const PipelineEnds& e = m_ends;
        if (is80())
            m_hx.log().DebugJob(m_tag, m_jobId,
                                "Source Interface [%s] Destination Interface [%s] pipelineSrcClientName {%s] "
                                "pipelineDestClientName [%s] pipelineSrcZkdPort [%lu] pipelineSrcEvmgrCPort [%lu] "
                                "pipelineDestZkdPort [%lu] pipelineDestEvmgrCPort [%lu]",
                                e.srcInterface.c_str(), e.destInterface.c_str(), e.srcClientName.c_str(),
                                e.destClientName.c_str(), ul(e.srcZkdPort), ul(e.srcEvmgrCPort), ul(e.destZkdPort),
                                ul(e.destEvmgrCPort));
        else if (isBackup())
            m_hx.log().DebugJob(m_tag, m_jobId,
                                "GetPipelineInfo70Req (Backup) Allocated Stream  ( inUse = 0 ) with RCID [%lu] "
                                "Library [%lu] MediaGroup [%lu] MediaAgent [%s] Source Interface [%s] Destination "
                                "Interface [%s] on copy [%lu]",
                                ul(m_rcid), ul(m_libraryId), ul(m_mediaGroupId), m_mediaAgentName,
                                e.srcInterface.c_str(), e.destInterface.c_str(), ul(m_values.copyId));
        else
            m_hx.log().DebugJob(m_tag, m_jobId,
                                "GetPipelineInfo70Req (Restore) got following information with Library [%lu] "
                                "MediaGroup [%lu] MediaAgent [%s] Source Interface [%s] Destination Interface [%s] on "
                                "copy [%lu]",
                                ul(m_libraryId), ul(m_mediaGroupId), m_mediaAgentName, e.srcInterface.c_str(),
                                e.destInterface.c_str(), ul(m_values.copyId));
    }

    ArchiveManagerHX& m_hx;
    const PipelineInfoOldReqFields& m_req;
    const int m_version;
    const char* const m_tag;
    const long long m_jobId;
    ParamRequest m_params;
    ArchBackupRestoreParam_t m_row;
    // Tells a reply sent after an early refusal from one with real parameters; fill() uses it for
    // the quadrel id.
    bool m_paramsRead = false;
    // Set from the parameters, then handed to applyDataPath once the drive pool type is known.
    ParamValues m_values;
    // This and the next two records are members because m_mediaAgentName points into whichever of
    // them supplied the media agent. As locals they would be gone before the reply is sent.
    ArchGetAllocatedStream_t m_stream;
    GetMediaGroupInfoRet_t m_chosen;
    GetMediaAgentRetHX_t m_copyMediaAgent;
    PipelineEnds m_ends;
    // The data path: the stream's or the chooser's.
    uint64_t m_rcid = 0, m_mediaGroupId = 0, m_libraryId = 0, m_hwCompress = 0, m_useSimpleDataTransfer = 0;
    // Starts as an empty text, not null, so it can be logged and copied before a media agent is
    // known. A copied run would still point into the run it was copied from.
    const char* m_mediaAgentName = "";
    // Zero stands for no media agent; version 80 checks this before connecting the ends.
    unsigned long m_mediaAgentId = 0;
    uint64_t m_status = 0;
};

// Sends the reply once, whatever the outcome; its texts point into the run.
template <class Resp>
int answerPipeline(ArchiveManagerHX& hx, const PipelineInfoOldReqFields& req, int version) {
    // Declared before the reply and alive until the function returns, so the borrowed texts are
    // still valid during the send.
    OldPipelineRun run(hx, req, version);
    run.run();
    Resp reply;
    run.fill(reply);
    hx.sendRequestReply(&reply, sizeof(reply));
    // The same status the reply carries, handed to the caller as well, so a failed request is
    // answered and also reported.
    return static_cast<int>(run.status());
}

}  // namespace

// The reply type and the version number are given separately and must agree: the type fixes the
// record that is sent, the number the steps that are run. The request must not be null.
int ArchiveManagerHX::getPipelineInfo(ZKA_GetPipelineInfo70Req_t* req) {
    return answerPipeline<ZKA_GetPipelineInfo70Resp_t>(*this, *req, 70);
}

int ArchiveManagerHX::getPipelineInfo(ZKA_GetPipelineInfo80Req_t* req) {
    return answerPipeline<ZKA_GetPipelineInfo80Resp_t>(*this, *req, 80);
}
