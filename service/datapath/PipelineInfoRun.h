#pragma once
// One run of the pipeline information core: the request and reply it works
// on, what the steps have found so far, and how the request version at hand
// differs from the others. Steps return true to go on; a step that ends the
// run has set the reply's status.
#include <cstdint>
#include <memory>
#include <string>

#include "Db/Proc/archBackupRestoreParam.h"
#include "Db/Proc/archGetAllocatedStream.h"
#include "platform/clients/ZKClient.h"
#include "service/datapath/BackupRestoreParams.h"
#include "service/datapath/PipelineInfoMsgs.h"

class ArchiveManagerHX;

namespace amhx::datapath {

struct PipelineRun;

// What sets one version's core apart: the steps it runs, where it takes its
// stream, and its log lines.
struct PipelineVersion {
    int version;  // 90 or 110
    const char* tag;
    bool copyByReservation;     // the copy of a backup from the job's reservations and the catalogue
    bool streamBeforeParams;    // else the backup takes its stream on the parameter row's copy
    bool honoursParamsOnlyFlag;  // pipelineFlags 0x8: a backup without a stream
    bool recordsRestoreCopy;
    bool waitsForPowerOn;       // with the media agents the job uses named to the chooser
    bool honoursNoCoreMAFlag;   // pipelineFlags 0x20
    bool detailLines;           // the first parameter line and the stream line at detail level only
    const char* invalidParameter;
    const char* backupStreamLine;
    const char* coreMAFailed;
    const char* successLine;
    void (*logInput)(PipelineRun& run);
    void (*logParams)(PipelineRun& run);
};

extern const PipelineVersion kPipeline110;
extern const PipelineVersion kPipeline90;

struct PipelineRun {
    PipelineRun(ArchiveManagerHX& hx, const PipelineVersion& version, ZKA_GetPipelineInfo110Req_t& req,
                ZKA_GetPipelineInfo110Resp_t& resp)
        : hx(hx), version(version), req(req), resp(resp) {}

    ArchiveManagerHX& hx;
    const PipelineVersion& version;
    ZKA_GetPipelineInfo110Req_t& req;
    ZKA_GetPipelineInfo110Resp_t& resp;
    bool useCopyPrecedence = false;
    bool clientIsMediaAgent = false;
    int allocMode = 0;
    int result = 0;  // of the last call whose result is kept

    std::unique_ptr<ZKClient> client;
    unsigned long clientId = 0;
    ArchGetAllocatedStream_t stream{};
    ArchBackupRestoreParam_t row{};
    ParamValues values;
    unsigned long mediaAgentId = 0;
    uint64_t drivePoolType = 0;  // of the restore chooser's media agent
    std::unique_ptr<ZKClient> mediaAgent;
    unsigned long destClientId = 0;

    long long jobId() const { return static_cast<long long>(req.jobId); }
    const char* clientName() const { return req.clientName ? req.clientName : ""; }
    bool isBackup() const { return req.jobType == kJobTypeBackup; }
    // The request as the parameter look-ups take it.
    ParamRequest paramRequest() const;
    // Ends the run with status.
    bool fail(uint64_t status);
};

// A new[] copy of text that the receiver of the reply releases.
char* newText(const std::string& text);

// Steps of the backup road: the copy from the job's reservations and the
// catalogue, the stream, and the backup's media.
bool copyFromReservation(PipelineRun& run);
bool copyOfBackup(PipelineRun& run);
bool allocateBackupStream(PipelineRun& run, uint64_t copyId, bool pipelineFlag);
bool backupMedia(PipelineRun& run);

// Steps of the restore road: the media agent that reads the data, then the
// client's private key and the open-file event.
bool restoreMediaAgent(PipelineRun& run);
bool restoreTail(PipelineRun& run);

// The whole core for a zeroed reply; returns the kept result.
int runPipelineCore(PipelineRun& run);

}  // namespace amhx::datapath
