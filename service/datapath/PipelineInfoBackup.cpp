// The backup road of the pipeline information core: which copy a backup
// writes to, the stream it takes, and the media of that stream.
#include "Db/Tbl/archGroupCopy.h"
#include "catalog/access/CatalogReads.h"
#include "frame/ArchiveManagerHX.h"
#include "platform/db/DBResult.h"
#include "platform/log/DebugLevels.h"
#include "platform/log/EvEvent.h"
#include "platform/mm/MMDebug.h"
#include "platform/mm/MMResourceDB.h"
#include "service/datapath/PipelineInfoRun.h"
#include "service/datapath/StreamAllocation.h"

namespace amhx::datapath {
namespace {

// The same number serves twice: as the status in the reply and as the id of the event raised with
// it.
constexpr int kStatusNoReservedCopy = 9;
constexpr int kEventNoReservedCopy = 9;
constexpr uint64_t kAppTypeMediaAgentOfCopy = 600;
// Single bits of pipelineFlags. For example, 0x14 holds 0x4 and 0x10, so the synthetic full mode
// and the stream's pipeline flag are both passed on, while 0x8 is clear and a stream is still
// taken.
constexpr uint64_t kFlagSynthFull = 0x4, kFlagParamsOnly = 0x8, kFlagPassedToStream = 0x10;
constexpr int kHostSimpleDataTransfer = 0x20;

// Application types whose backups may hold streams reserved by client token
// on another policy's copy (proxies, regional policies).
bool reservesByClientToken(uint64_t appType) { return appType == 106 || appType == 81 || appType == 64; }

// The copy of the first of the job's reservations that names one, else 0.
int reservedCopy(PipelineRun& run) {
    // Reads the job's allocated streams, narrowed to the client token when the request carries
    // one; token 0 means the job alone selects them.
    MMDebug debug;
    MMResourceDB resources(debug);
    MMAllocatedStream_t* list = nullptr;
    int count = 0;
    // The job and token as the reservations keep them.
    const long long job = amhx::idValue(run.req.jobId);
    if (run.req.clientToken != 0)
        resources.getAllocatedStreamsByClientToken(job, 0, 0, amhx::idValue(run.req.clientToken), list, count);
    else
        resources.getListForAllocatedStreams(job, 0, 0, list, count);
    int copyId = 0;
    // Stops at the first positive copy id: with copies 0, 17 and 23 the result is 17. The loop
    // ends by its condition rather than by a return, so that the list is still released below.
    for (int i = 0; i < count && copyId == 0; ++i)
        if (list[i].copyId > 0) copyId = list[i].copyId;
    MMResourceDB::DeleteList(list);
    return copyId;
}

// Decides for both copyOfBackup and allocateBackupStream, so a copy is looked up only when a
// stream will be wanted. Restores and application type 600 take none. Flag 0x8 also stops it, but
// only in a version that honours the flag: version 110 does, and version 90 ignores it.
bool takesStream(const PipelineRun& run) {
    return run.isBackup() && run.req.appType != kAppTypeMediaAgentOfCopy &&
           !(run.version.honoursParamsOnlyFlag && (run.req.pipelineFlags & kFlagParamsOnly));
}

}  // namespace

// Replaces the request's archive group with the one owning the reserved copy. True also covers the
// cases with nothing to do: a restore, another application type or no reservation. Only a copy row
// that cannot be read ends the run. The request's copyId is left as it was, so copyOfBackup still
// finds the copy when it is 0.
bool copyFromReservation(PipelineRun& run) {
    if (!run.isBackup() || !reservesByClientToken(run.req.appType)) return true;
    run.hx.log().DebugJob(run.version.tag, run.jobId(),
                          "For exchange reservation based on proxy and regional storage policy support, lookup "
                          "reservation detail based on clientToken[%lu]",
                          static_cast<unsigned long>(run.req.clientToken));
    const int copyId = reservedCopy(run);
    if (copyId == 0) return true;
    ArchGroupCopy copy(nullptr);
    copy.setIsolationType(4);
    copy.setWhere("id = %d", copyId);
    // The database code is kept in run.result for the caller, while the peer is given status 9.
    run.result = getOneRow(&copy, false, -1, 0);
    if (run.result != zk::db::DB_OK) {
        run.hx.log().DebugJob(run.version.tag, run.jobId(),
                              "Failed to get copy info based on existing reservation: CopyId [%d]", copyId);
        EvEvent event;
        event.MajorEvent(kEventNoReservedCopy, run.jobId(), 0);
        return run.fail(kStatusNoReservedCopy);
    }
    const ArchGroupCopy_t& row = *copy.getDataPtr();
    run.req.archGroupId = static_cast<uint64_t>(static_cast<int64_t>(row.archGroupId));
    run.hx.log().DebugJob(run.version.tag, run.jobId(),
                          "For backup exchange reservation based on proxy and regional storage policy support, "
                          "currently resource belongs to storage policy [%d], copy {%d]",
                          row.archGroupId, row.id);
    return true;
}

bool copyOfBackup(PipelineRun& run) {
    // Must run after copyFromReservation, because the look-up request carries the archive group
    // that step may have replaced. A copy already named by the request is kept.
    if (!takesStream(run) || run.req.copyId != 0) return true;
    uint64_t copyId = 0;
    if (const int status = lookUpBackupCopy(run.hx, run.version.tag, run.paramRequest(), copyId))
        return run.fail(static_cast<uint64_t>(status));
    run.req.copyId = copyId;
    return true;
}

// Called at one of two points. Version 110 calls it before the parameters, with the request's copy
// and the flag allowed through; version 90 calls it from backupMedia, with the copy the parameters
// gave. The result lands in run.stream, from which paramRequest takes the store id.
bool allocateBackupStream(PipelineRun& run, uint64_t copyId, bool passPipelineFlag) {
    if (!takesStream(run)) return true;
    StreamRequest request;
    request.jobId = run.jobId();
    request.copyId = copyId;
    request.clientToken = static_cast<long long>(run.req.clientToken);
    // The mode counts only when bit 0x4 is set; otherwise 0 is passed, whatever the request holds.
    request.synthFullMode = (run.req.pipelineFlags & kFlagSynthFull) ? static_cast<int>(run.req.synthFullMode) : 0;
    request.clientId = run.clientId;
    request.cloudLaptop = run.clientIsMediaAgent;
    request.forBackup = run.allocMode;
    // The && binds before the ?:, so the result is 1 only if the caller allows the flag and bit
    // 0x10 is set.
    request.pipelineFlag = passPipelineFlag && (run.req.pipelineFlags & kFlagPassedToStream) ? 1 : 0;
    if (const int status = allocateStream(run.hx, request, run.stream)) return run.fail(static_cast<uint64_t>(status));
    return true;
}

bool backupMedia(PipelineRun& run) {
    ZKA_GetPipelineInfo110Resp_t& resp = run.resp;
    // Ends the run early with status 0: the request wanted parameters only, so no media or
    // interface pair is added.
    if (run.version.honoursParamsOnlyFlag && (run.req.pipelineFlags & kFlagParamsOnly)) return run.fail(0);
    resp.SIDBForceSingleTagBuffer = static_cast<uint64_t>(run.values.SIDBForceSingleTagBuffer);
    const ParamRequest params = run.paramRequest();
    // Comes before the allocation below, so in version 90 a backup refused here has taken no
    // stream. In version 110 the stream was already allocated ahead of the parameters.
    if (const int status = checkPassPhraseWithDedup(run.hx, run.version.tag, params, run.row, run.values))
        return run.fail(static_cast<uint64_t>(status));
    if (!run.version.streamBeforeParams && !allocateBackupStream(run, resp.copyId, false)) return false;

    const ArchGetAllocatedStream_t& stream = run.stream;
    // A negative id keeps its sign bits when widened: -1 becomes all ones and turns back into -1
    // when read as signed.
    resp.mediaGroupId = static_cast<uint64_t>(static_cast<int64_t>(stream.o_MediaGroupId));
    resp.RCID = static_cast<uint64_t>(static_cast<int64_t>(stream.o_RCID));
    resp.libraryId = static_cast<uint64_t>(static_cast<int64_t>(stream.o_LibraryId));
    resp.HWcompress = static_cast<uint64_t>(static_cast<int64_t>(stream.o_HWCompressed));
    // Releases any earlier name before the pointer is replaced. The array form matches the new[]
    // in newText, and a null pointer does no harm.
    delete[] resp.mediaAgentName;
    resp.mediaAgentName = newText(stream.o_MediaAgentName);
    // Later steps identify the destination by this id; when it is 0, lookUpMediaAgent falls back
    // to the name.
    run.mediaAgentId = static_cast<unsigned long>(stream.o_MediaAgentId);
    // Tests one bit: attribute 0x30 gives 1 and 0x10 gives 0.
    resp.useSimpleDataTransfer = (stream.o_HostAttribute & kHostSimpleDataTransfer) ? 1 : 0;
    // Takes run.values along with the stream's drive pool type, so the fields below are copied
    // only afterwards. For signatureModuleWhere and compressWhere this overwrites what
    // replyFromParams had put in the reply.
    applyDataPath(run.hx, run.version.tag, params, run.row, stream.o_DrivePoolType, run.values);
    resp.isZKSingleInstanceTarget = static_cast<uint64_t>(run.values.isZKSingleInstanceTarget);
    resp.signatureModuleWhere = static_cast<uint64_t>(run.values.signatureModuleWhere);
    resp.compressWhere = static_cast<uint64_t>(run.values.compressWhere);

    const auto lu = [](uint64_t v) { return static_cast<unsigned long>(v); };
    // Both branches print the version's own line, so each version's text must keep the same eight
    // arguments in this order, with the media agent name as the only %s.
    if (run.version.detailLines)
        run.hx.log().DebugLvl(run.version.tag, kDebugDetail, run.version.backupStreamLine, lu(resp.RCID),
                              lu(resp.libraryId), lu(resp.mediaGroupId), resp.mediaAgentName, lu(resp.HWcompress),
                              lu(resp.SIDBForceSingleTagBuffer), lu(resp.isZKSingleInstanceTarget),
                              lu(resp.useSimpleDataTransfer));
    else
        run.hx.log().DebugJob(run.version.tag, run.jobId(), run.version.backupStreamLine, lu(resp.RCID),
                              lu(resp.libraryId), lu(resp.mediaGroupId), resp.mediaAgentName, lu(resp.HWcompress),
                              lu(resp.SIDBForceSingleTagBuffer), lu(resp.isZKSingleInstanceTarget),
                              lu(resp.useSimpleDataTransfer));
    return true;
}

}  // namespace amhx::datapath
