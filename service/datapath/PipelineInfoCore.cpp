// The pipeline information core of request versions 90 and 110: the copy,
// stream or restore media agent, parameters and interface pair of one backup
// or restore stream. Each step is a short function over the run; the versions
// differ only by the data of their PipelineVersion.
#include <cstring>

#include "catalog/access/CatalogReads.h"
#include "frame/ArchiveManagerHX.h"
#include "frame/records/EventIds.h"
#include "frame/records/Status.h"
#include "platform/clients/ArMgrDBInterface.h"
#include "platform/db/DBResult.h"
#include "platform/log/DebugLevels.h"
#include "platform/log/EvEvent.h"
#include "service/afilequeries/ArchFileMediaMsgs.h"
#include "service/archfiles/CopyPrecedenceMsgs.h"
#include "service/datapath/PipelineEnds.h"
#include "service/datapath/PipelineInfoRun.h"
#include "service/mediaagents/MediaAgentMsgs.h"

namespace amhx::datapath {
namespace {

// 20 answers a failed id look-up for either end, the client or the media agent. 34 answers a
// restore that lacks its archive file id or its quadrel id.
constexpr uint64_t kStatusNoClientOfJob = 20, kStatusBadArchiveFile = 34;
constexpr int kEventBadArchiveFile = 0x50000032;
constexpr uint64_t kJobTypeRestoreCopy = 5, kJobTypeParamsOnly = 59;
constexpr uint64_t kAppTypeMediaAgentOfCopy = 600;
constexpr uint64_t kFlagNoCoreMAOverride = 0x20;
constexpr uint64_t kRespClientIsMediaAgent = 0x2000;

// Matches the %lu of the log formats. Where unsigned long has 32 bits, a wider value is cut to its
// low half.
unsigned long lu(uint64_t value) { return static_cast<unsigned long>(value); }
// Carries signed values into the reply's unsigned fields without losing them: -1 becomes all ones
// and reads back as -1.
uint64_t widened(int64_t value) { return static_cast<uint64_t>(value); }

void raiseMajor(int messageId, long long jobId) {
    EvEvent event;
    event.MajorEvent(messageId, jobId, 0);
}

// Runs before any step touches the request, so it shows the ids as the peer sent them and not the
// copy or archive group that later steps put in their place.
void logInput110(PipelineRun& run) {
    const auto& r = run.req;
    run.hx.log().DebugJob(run.version.tag, run.jobId(),
                          "I/P: app[%lu] AG/Cp[%lu-%lu] jobType[%lu] appType[%lu] dataType[%lu] bkpLvl[%lu] AF[%lu] "
                          "QD[%u] clntTkn[%lu]",
                          lu(r.appId), lu(r.archGroupId), lu(r.copyId), lu(r.jobType), lu(r.appType), lu(r.dataType),
                          lu(r.backupLevel), lu(r.archiveFileId), r.quadrelId, lu(r.clientToken));
}

// Prints less than the line of version 110: the application type and the client token are left
// out.
void logInput90(PipelineRun& run) {
    const auto& r = run.req;
    run.hx.log().DebugJob(run.version.tag, run.jobId(),
                          "Input: appId [%lu] archGroupId [%lu] copyId [%lu] jobType [%lu] dataType [%lu] backupLevel "
                          "[%lu] archiveFileId [%lu] quadrelId [%u]",
                          lu(r.appId), lu(r.archGroupId), lu(r.copyId), lu(r.jobType), lu(r.dataType),
                          lu(r.backupLevel), lu(r.archiveFileId), r.quadrelId);
}

// Can print the RCID because version 110 allocates a backup's stream before the parameters. HLO is
// bit 0x8 of respFlags shown as 1 or 0, so flags of 0x9 print HLO[1].
void logParams110(PipelineRun& run) {
    const auto& p = run.resp;
    run.hx.log().DebugJob(
        run.version.tag, run.jobId(),
        "AG/Cop[%lu-%lu] DDB[%lu] sigSchm[%lu] sigModWhr[%lu] SIMinObjSizeKB[%lu] SILvl[%lu] SIBlkKB [%lu] "
        "isClntDedup[%lu] clientCacheDBSizeMB[%lu] clientCacheBuffKB[%lu] isVSA[%lu]numNWAgnt[%lu] compWhr[%lu] "
        "wrtSpeed[%lu] chnkMB[%lu] jobUpdInt[%lu] encType[%lu] HLO[%d] respFlags[%lu] DedpFctr[%lu] RCID[%d]",
        lu(p.archGroupId), lu(p.copyId), lu(p.SIDBStoreId), lu(p.signatureScheme), lu(p.signatureModuleWhere),
        lu(p.singleInstMinObjSizeKB), lu(p.singleInstanceLevel), lu(p.SIBlockSizeKB), lu(p.isClientSideDedupEnabled),
        lu(p.clientSideCacheDBSizeMB), lu(p.clientSideCacheBufferSizeKB), lu(p.isVSAEnabled), lu(p.numNWAgents),
        lu(p.compressWhere), lu(p.writeSpeed), lu(p.chunkSizeMB), lu(p.jobUpdateInterval), lu(p.encryptionType),
        (p.respFlags & 0x8) ? 1 : 0, lu(p.respFlags), lu(p.DedupFactor), run.stream.o_RCID);
}

// Has no RCID, since version 90 takes its stream only after this line is written. It shows
// rsaKeysPresent, which the line of version 110 omits.
void logParams90(PipelineRun& run) {
    const auto& p = run.resp;
    run.hx.log().DebugJob(
        run.version.tag, run.jobId(),
        "archGroupId[%lu] copyId[%lu] SIDBStoreId[%lu] signatureScheme[%lu] signatureModuleWhere[%lu] "
        "singleInstMinObjSizeKB[%lu] singleInstanceLevel [%lu] SIBlockSizeKB [%lu] isClientSideDedupEnabled[%lu] "
        "clientSideCacheDBSizeMB[%lu] clientSideCacheBufferSizeKB[%lu] isVSAEnabled[%lu]numNWAgents[%lu] "
        "compressWhere[%lu] writeSpeed[%lu] chunkSizeMB[%lu] jobUpdateInterval[%lu] encryptionType[%lu] "
        "rsaKeysPresent[%lu] HLO[%d] respFlags[%lu] DedupFactor[%lu]",
        lu(p.archGroupId), lu(p.copyId), lu(p.SIDBStoreId), lu(p.signatureScheme), lu(p.signatureModuleWhere),
        lu(p.singleInstMinObjSizeKB), lu(p.singleInstanceLevel), lu(p.SIBlockSizeKB), lu(p.isClientSideDedupEnabled),
        lu(p.clientSideCacheDBSizeMB), lu(p.clientSideCacheBufferSizeKB), lu(p.isVSAEnabled), lu(p.numNWAgents),
        lu(p.compressWhere), lu(p.writeSpeed), lu(p.chunkSizeMB), lu(p.jobUpdateInterval), lu(p.encryptionType),
        lu(p.rsaKeysPresent), (p.respFlags & 0x8) ? 1 : 0, lu(p.respFlags), lu(p.DedupFactor));
}

// ---- Steps before the parameters ----

bool copyFromPrecedence(PipelineRun& run) {
    // Finds the copy of an archive file by copy precedence, when the run asks for that.
    if (!run.useCopyPrecedence) return true;
    // A copy named by the request wins, and without an archive file there is nothing to search by.
    // Either way the request's copy is used as it stands, even if it is 0.
    if (run.req.copyId != 0 || run.req.archiveFileId == 0) {
        run.resp.copyId = run.req.copyId;
        return true;
    }
    GetCopyIdByAfileCopyPrecArgs_t args;
    args.archFileId = run.req.archiveFileId;
    args.quadrelId = run.req.quadrelId;
    args.copyPrecedence = run.req.copyPrecedence;
    GetCopyIdByAfileCopyPrecRet_t found;
    if ((run.result = run.hx.getCopyIdByAfileCopyPrec(&args, &found)) != 0)
        return run.fail(static_cast<uint64_t>(run.result));
    // The request's field feeds the parameter query and the media look-up. The reply's field
    // matters if the run ends early, since replyFromParams sets it again.
    run.req.copyId = run.resp.copyId = widened(found.copyId);
    return true;
}

// Job type 59 wants parameters only, so it counts as neither backup nor restore and needs no
// permission check.
bool isRestore(const PipelineRun& run) { return !run.isBackup() && run.req.jobType != kJobTypeParamsOnly; }

// A request without a client name ends at the client look-up.
bool restoreAllowed(PipelineRun& run) {
    // The order of the tests matters: the peer is checked, and a refusal logged, only for a
    // restore that names a client. The step stands ahead of the client look-up and the parameters,
    // so a refused peer receives neither.
    if (!isRestore(run) || !*run.clientName() ||
        amhx::datapath::peerMayRestoreTo(run.hx, run.version.tag, run.jobId(), run.clientName()))
        return true;
    return run.fail(kStatusFailed);
}

// Keeps the client object as well as its id, because connectEnds later reads the short name and
// ports from it.
bool lookUpClient(PipelineRun& run) {
    run.client = std::make_unique<ZKClient>(std::string(run.clientName()), false);
    // The look-up's code goes to the caller through run.result; the peer is given 20.
    if ((run.result = run.client->getClientId(run.clientId)) != 0) {
        run.hx.log().DebugJob(run.version.tag, run.jobId(), "getClientId returns error [%d] for clientName [%s]",
                              run.result, run.clientName());
        return run.fail(kStatusNoClientOfJob);
    }
    return true;
}

// A restore needs both ids: archive file 512 with quadrel 0 is refused with 34. Backups and job
// type 59 pass unchecked.
bool checkArchiveFile(PipelineRun& run) {
    if (run.isBackup() || run.req.jobType == kJobTypeParamsOnly ||
        (run.req.archiveFileId != 0 && run.req.quadrelId != 0))
        return true;
    run.hx.log().DebugJob(run.version.tag, run.jobId(), run.version.invalidParameter, lu(run.req.archiveFileId),
                          run.req.quadrelId);
    raiseMajor(kEventBadArchiveFile, run.jobId());
    return run.fail(kStatusBadArchiveFile);
}

// ---- The parameters ----

bool fetchParams(PipelineRun& run) {
    // Built only now, so that it holds the ids changed by the earlier steps and, for a backup in
    // version 110, the store id of the allocated stream.
    const ParamRequest params = run.paramRequest();
    run.result = fetchBackupRestoreParam(params, 0, run.row);
    // Turns the query's result into a reply status, where 0 lets the run go on.
    if (const int status = paramOutcome(run.hx, run.version.tag, params, run.result, run.row))
        return run.fail(static_cast<uint64_t>(status));
    return true;
}

void replyFromParams(PipelineRun& run) {
    const ArchBackupRestoreParam_t& row = run.row;
    if (run.version.detailLines)
        run.hx.log().DebugLvl(run.version.tag, kDebugDetail, "BackupRestoreParams: AG/Cop [%d-%d] clnt [%s(%lu)]",
                              row.o_archGrpId, row.o_archGrpCopyId, run.clientName(), run.clientId);
    else
        run.hx.log().DebugJob(run.version.tag, run.jobId(),
                              "BackupRestoreParams: archGroupId [%d] copyId [%d] client name [%s(%lu)]",
                              row.o_archGrpId, row.o_archGrpCopyId, run.clientName(), run.clientId);
    // Kept in the run and not just copied to the reply, because backupMedia passes these values to
    // applyDataPath and then copies some of them to the reply again.
    run.values = paramValues(run.paramRequest(), row);
    const ParamValues& v = run.values;
    ZKA_GetPipelineInfo110Resp_t& p = run.resp;
    p.quadrelId = run.req.quadrelId;
    p.archGroupId = widened(v.archGroupId);
    // A fresh copy, since the reply holds plain pointers and must not depend on the life of
    // run.values.
    p.archGroupName = newText(v.archGroupName);
    p.copyId = widened(v.copyId);
    // Only version 110 records the copy, and only for job type 5. The outcome is not checked, so
    // the reply is the same if recording fails.
    if (run.version.recordsRestoreCopy && run.req.jobType == kJobTypeRestoreCopy)
        run.hx.setCopyIdUsedForRestore(run.jobId(), run.row.o_archGrpCopyId, nullptr);
    p.signatureScheme = widened(v.signatureScheme);
    p.signatureModuleWhere = widened(v.signatureModuleWhere);
    p.singleInstMinObjSizeKB = widened(v.singleInstMinObjSizeKB);
    p.SIBlockSizeKB = widened(v.SIBlockSizeKB);
    p.isClientSideDedupEnabled = widened(v.isClientSideDedupEnabled);
    p.clientSideCacheDBSizeMB = widened(v.clientSideCacheDBSizeMB);
    p.clientSideCacheBufferSizeKB = widened(v.clientSideCacheBufferSizeKB);
    p.isVSAEnabled = widened(v.isVSAEnabled);
    p.DedupFactor = widened(v.DedupFactor);
    p.SIDBStoreId = widened(v.SIDBStoreId);
    p.numNWAgents = widened(v.numNWAgents);
    p.compressWhere = widened(v.compressWhere);
    p.writeSpeed = widened(v.writeSpeed);
    p.encryptionType = widened(v.encryptionType);
    p.rsaKeysPresent = widened(v.rsaKeysPresent);
    // These two point at literals, unlike the texts made by newText, so they must never be passed
    // to delete[].
    p.constantText41 = "";
    p.constantText42 = "";
    p.singleInstanceLevel = widened(v.singleInstanceLevel);
    // Adds to the flags already set and does not replace them; overrideCoreMediaAgent later adds
    // its own bit the same way.
    p.respFlags |= v.respFlags;
    p.chunkSizeMB = widened(v.chunkSizeMB);
    p.jobUpdateInterval = widened(v.jobUpdateInterval);
    // Comes last, so that the line shows the finished parameters.
    run.version.logParams(run);
}

// Answers application type 600 with the media agent of the copy that the parameters settled on.
// The group and copy are read from the reply, so replyFromParams must have run.
bool mediaAgentOfCopy(PipelineRun& run) {
    GetMediaAgentByAGCArgs_t args;
    args.archGroupId = run.resp.archGroupId;
    args.copyId = run.resp.copyId;
    GetMediaAgentRetHX_t found;
    if ((run.result = run.hx.getMediaAgentByAGC(&args, &found)) != 0) {
        run.hx.log().DebugJob(run.version.tag, run.jobId(), "Error retrieving media agent information");
        return run.fail(kStatusFailed);
    }
    run.resp.mediaAgentName = newText(found.mediaAgentName);
    // This is the successful end: status 0 goes out, and false keeps the destination and pipe
    // steps from running.
    return run.fail(0);
}

// ---- The destination and the pipe ----

bool overrideCoreMediaAgent(PipelineRun& run) {
    // Honoured by version 110 only. It skips the whole step, so the media agent stays as chosen
    // even when the client is already known to be one.
    if (run.version.honoursNoCoreMAFlag && (run.req.pipelineFlags & kFlagNoCoreMAOverride)) {
        run.hx.log().DebugLvl(run.version.tag, kDebugDetail, "SA Mode disabled due to pipeline flag [%lu]",
                              lu(run.req.pipelineFlags));
        return true;
    }
    // Asks only when the answer is open. If client and media agent are both 12, there is nothing
    // to override. With client 12 and media agent 40 the call may set clientIsMediaAgent, and the
    // destination then becomes 12.
    if (!run.clientIsMediaAgent && run.mediaAgentId != run.clientId) {
        // Required by the call, but not read afterwards; clientIsMediaAgent alone decides below.
        bool cloudLibraryOnly = false;
        run.result = ArMgrDBInterface::isCoreMAOverrideApplicable(run.clientId, run.jobId(), lu(run.resp.libraryId),
                                                                  run.clientIsMediaAgent, cloudLibraryOnly);
        if (run.result != 0) {
            run.hx.log().DebugJob(run.version.tag, run.jobId(), run.version.coreMAFailed, run.clientId,
                                  lu(run.resp.libraryId));
            raiseMajor(amhx::kEventRequestFailed, run.jobId());
            return run.fail(kStatusFailed);
        }
    }
    // A test of its own and not an else, because the flag may have been set before this step or by
    // the call just above.
    if (run.clientIsMediaAgent) {
        run.mediaAgentId = run.clientId;
        run.resp.respFlags |= kRespClientIsMediaAgent;
        run.hx.log().DebugJob(run.version.tag, run.jobId(),
                              "Overriding dest MA as this is detected as CORE MA[%lu] ONLY WITH CLOUD Library[%lu].",
                              run.clientId, lu(run.resp.libraryId));
    }
    return true;
}

bool lookUpMediaAgent(PipelineRun& run) {
    // Guards against a null name, which neither std::string nor %s can take.
    const char* name = run.resp.mediaAgentName ? run.resp.mediaAgentName : "";
    // The id is preferred. With 0 the agent is found by name, and the true flag lets its network
    // host name match.
    if (run.mediaAgentId != 0) {
        run.mediaAgent = std::make_unique<ZKClient>(run.mediaAgentId);
    } else {
        run.hx.log().DebugJob(run.version.tag, run.jobId(),
                              "Warning: Client Id not found and hence using media-agent host name");
        run.mediaAgent = std::make_unique<ZKClient>(std::string(name), true);
    }
    // Needed on both roads: it fills destClientId, which the version check and the interface pair
    // use.
    if ((run.result = run.mediaAgent->getClientId(run.destClientId)) != 0) {
        run.hx.log().DebugJob(run.version.tag, run.jobId(), "getClientId returns error [%d] for mediaAgent [%s]",
                              run.result, name);
        return run.fail(kStatusNoClientOfJob);
    }
    return true;
}

// Ids too wide for the check's inputs name no client: the check fails.
bool checkVersions(PipelineRun& run) {
    const auto ids = columns32(run.req.jobId, run.clientId, run.destClientId);
    // One id that does not fit is enough to leave ids empty, so the check is not called and the
    // general failure status is used. Here run.result serves as both the caller's result and the
    // peer's status.
    run.result = ids ? run.hx.checkSrcDestVersionCompatibility((*ids)[0], (*ids)[1], (*ids)[2]) : kStatusFailed;
    if (run.result == 0) return true;
    run.hx.log().DebugJob(run.version.tag, run.jobId(),
                          "Error: Verion compatibility check returned error %d for src %lu and dest %lu", run.result,
                          run.clientId, run.destClientId);
    return run.fail(static_cast<uint64_t>(run.result));
}

bool connectEnds(PipelineRun& run) {
    PipelineEnds ends;
    // The reply is filled only after everything has succeeded, so a failed look-up leaves no
    // half-described pipe in it. The failure shows in the status alone, since run.result still
    // holds the 0 of the version check.
    if (const int status = connectPipelineEnds(run.hx, run.version.tag, run.jobId(), *run.client, run.clientId,
                                               *run.mediaAgent, run.destClientId, ends))
        return run.fail(static_cast<uint64_t>(status));
    ZKA_GetPipelineInfo110Resp_t& p = run.resp;
    p.srcInterface = newText(ends.srcInterface);
    p.destInterface = newText(ends.destInterface);
    p.pipelineSrcClientName = newText(ends.srcClientName);
    p.pipelineDestClientName = newText(ends.destClientName);
    p.pipelineSrcZkdPort = ends.srcZkdPort;
    p.pipelineSrcEvmgrCPort = ends.srcEvmgrCPort;
    p.pipelineDestZkdPort = ends.destZkdPort;
    p.pipelineDestEvmgrCPort = ends.destEvmgrCPort;
    return true;
}

bool archFileMedia(PipelineRun& run) {
    // Optional step: any value but 1 leaves the media fields untouched.
    if (run.req.mediaInfoRequested != 1) return true;
    ZKClient restoreMediaAgent(static_cast<unsigned long>(run.resp.restoreMediaAgentId));
    std::string hostName;
    // The outcome is not checked; if no name is found, the reply carries whatever hostName holds,
    // which starts out empty.
    restoreMediaAgent.getNetworkHostname(hostName);
    run.resp.restoreMediaAgentHostName = newText(hostName);
    ZKA_GetArchFileMedia61Req_t req;
    req.quadrelId = run.req.quadrelId;
    req.copyId = run.req.copyId;
    req.archFileId = run.req.archiveFileId;
    ZKA_GetArchFileMedia61Resp_t media;
    run.result = run.hx.getArchFileMedia(&req, media);
    // The status inside the answer decides whether the run fails, not the return value, which is
    // only kept for the caller.
    if (media.status != 0) {
        run.hx.log().DebugJob(run.version.tag, run.jobId(), "error getting media info %ld",
                              static_cast<long>(media.status));
        return run.fail(static_cast<uint64_t>(media.status));
    }
    run.resp.mediaType = widened(media.mediaType);
    run.resp.mediaLocation = widened(media.mediaLocation);
    return true;
}

void logSuccess(PipelineRun& run) {
    const ZKA_GetPipelineInfo110Resp_t& p = run.resp;
    run.hx.log().DebugJob(run.version.tag, run.jobId(), run.version.successLine, p.srcInterface, p.destInterface,
                          p.pipelineSrcClientName, p.pipelineDestClientName, lu(p.pipelineSrcZkdPort),
                          lu(p.pipelineSrcEvmgrCPort), lu(p.pipelineDestZkdPort), lu(p.pipelineDestEvmgrCPort));
    // Marks a run that has passed every step. Runs that succeed earlier get their 0 through
    // fail(0).
    run.resp.status = 0;
}

// The steps up to the reply's parameters; false when the run ended.
bool parametersSteps(PipelineRun& run) {
    run.version.logInput(run);
    // The chain stops at the first step that returns false, so the order is binding: the copy,
    // then the permission, then the client's id, then the restore's ids.
    if (!copyFromPrecedence(run) || !restoreAllowed(run) || !lookUpClient(run) || !checkArchiveFile(run))
        return false;
    // The reservation may change the archive group, so the copy is looked up after it.
    if (run.version.copyByReservation && (!copyFromReservation(run) || !copyOfBackup(run))) return false;
    // Needs the copy settled above, and has to precede the parameters because their query includes
    // the stream's store id.
    if (run.version.streamBeforeParams && !allocateBackupStream(run, run.req.copyId, true)) return false;
    if (!fetchParams(run)) return false;
    replyFromParams(run);
    return true;
}

// The media agent of the request's kind; false when the run ended.
bool mediaAgentSteps(PipelineRun& run) {
    // Tested first, so application type 600 takes this road whatever the job type, even for a
    // backup.
    if (run.req.appType == kAppTypeMediaAgentOfCopy) return mediaAgentOfCopy(run);
    // The parameters are already in the reply, so the run ends here with status 0.
    if (run.req.jobType == kJobTypeParamsOnly) return run.fail(0);
    if (run.isBackup()) return backupMedia(run);
    return restoreMediaAgent(run) && restoreTail(run);
}

}  // namespace

// The steps read these values instead of comparing version numbers. With copyByReservation and
// streamBeforeParams set, a backup settles its copy, allocates its stream and only then queries
// the parameters. The format texts are used with fixed argument lists, so a change to one must
// keep the order and types of its specifiers.
const PipelineVersion kPipeline110 = {
    .version = 110,
    .tag = "AMHX::getPlInfo110",
    .copyByReservation = true,
    .streamBeforeParams = true,
    .honoursParamsOnlyFlag = true,
    .recordsRestoreCopy = true,
    .waitsForPowerOn = true,
    .honoursNoCoreMAFlag = true,
    .detailLines = true,
    .invalidParameter = "Invalid parameter: archiveFileId [%lu] quadrelId [%u]",
    .backupStreamLine = "Get alloc stream (inUse = 0) for BKP with RCID [%lu] Lib[%lu] MG[%lu] MA[%s] HWcmprs[%lu] "
                        "SIDBForceSingleTagBuf[%lu] isZKSITarg[%lu] useSDT[%lu] ",
    .coreMAFailed = "Error in determining if isCoreMAOverrideApplicable for clientId [%lu] libraryId[%lu]",
    .successLine = "Src I/F[%s] Dest I/F[%s] PLSrcClnt[%s] PLDestClnt[%s] PLSrcZkdPort [%lu] PLSrcEvmgrCPort [%lu] "
                   "PLDestZkdPort [%lu] PLDestEvmgrCPort [%lu]",
    .logInput = &logInput110,
    .logParams = &logParams110,
};

// With streamBeforeParams off, the parameters come first and backupMedia allocates the stream from
// the copy they return. With honoursParamsOnlyFlag and honoursNoCoreMAFlag off, bits 0x8 and 0x20
// of pipelineFlags have no effect here.
const PipelineVersion kPipeline90 = {
    .version = 90,
    .tag = "AMHX::getPipelineInfo",
    .copyByReservation = false,
    .streamBeforeParams = false,
    .honoursParamsOnlyFlag = false,
    .recordsRestoreCopy = false,
    .waitsForPowerOn = false,
    .honoursNoCoreMAFlag = false,
    .detailLines = false,
    .invalidParameter = "Invalid parameter: archiveFileId [%lu] quadrelId [%d]",
    .backupStreamLine = "Get allocated stream (inUse = 0) for BACKUP with RCID [%lu] Library [%lu] MediaGroup [%lu] "
                        "MediaAgent [%s] HWcompress [%lu] SIDBForceSingleTagBuffer[%lu] isZKSingleInstanceTarget[%lu] "
                        "useSimpleDataTransfer[%lu] ",
    .coreMAFailed = "Error in determining if isCoreMAOverrideApplicable for clientId [%ld] libraryId[%ld]",
    .successLine = "Source Interface [%s] Destination Interface [%s] pipelineSrcClientName [%s] pipelineDestClientName "
                   "[%s] pipelineSrcZkdPort [%lu] pipelineSrcEvmgrCPort [%lu] pipelineDestZkdPort [%lu] "
                   "pipelineDestEvmgrCPort [%lu]",
    .logInput = &logInput90,
    .logParams = &logParams90,
};

// Copies the terminating null as well, so "abc" takes 4 bytes. The caller owns the result and must
// release it with delete[].
char* newText(const std::string& text) {
    char* copy = new char[text.size() + 1];
    std::memcpy(copy, text.c_str(), text.size() + 1);
    return copy;
}

// Made afresh on each call from the run as it stands, so a request built before a step changed the
// copy or stream is out of date and should not be reused.
ParamRequest PipelineRun::paramRequest() const {
    ParamRequest r;
    r.version = version.version;
    r.jobId = req.jobId;
    r.jobType = req.jobType;
    r.appId = req.appId;
    r.archGroupId = req.archGroupId;
    r.copyId = req.copyId;
    r.backupLevel = req.backupLevel;
    r.dataType = req.dataType;
    r.archiveFileId = req.archiveFileId;
    r.quadrelId = req.quadrelId;
    r.clientName = clientName();
    r.clientId = static_cast<long long>(clientId);
    // Comes from the allocated stream, so it holds the stream record's initial value until
    // allocateBackupStream has filled it in.
    r.sidbStoreId = stream.o_SIDBStoreId;
    r.clientIsMediaAgent = clientIsMediaAgent;
    return r;
}

// Returns false so that a step can stop the chain in one statement. Despite the name, status 0 is
// a valid early end. run.result is not touched, so a run may end with status 34 and still return
// 0; the outcome for the peer is in resp.status.
bool PipelineRun::fail(uint64_t status) {
    resp.status = status;
    return false;
}

// Fills run.resp but sends nothing itself. The two halves split where the media agent is known:
// requests that need only parameters or a media agent's name end in the first, and the second
// fixes the destination and the pipe.
int runPipelineCore(PipelineRun& run) {
    if (!parametersSteps(run) || !mediaAgentSteps(run)) return run.result;
    // Also order-bound: the override may change the media agent's id, the look-up turns that into
    // destClientId, and both the version check and the pair depend on it.
    if (!overrideCoreMediaAgent(run) || !lookUpMediaAgent(run) || !checkVersions(run) || !connectEnds(run) ||
        !archFileMedia(run))
        return run.result;
    logSuccess(run);
    return 0;
}

}  // namespace amhx::datapath
