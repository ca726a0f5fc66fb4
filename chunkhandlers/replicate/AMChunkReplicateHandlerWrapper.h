#pragma once
// The chunk handler of replication jobs whose chunk population runs in the
// on-demand populator service "ZKJobReplicatorPopulator" instead of the job
// process. Two of them serve one job: in the job process the wrapper turns the
// control operations (a new attempt's population, the reader tests, the
// completion check, the end of an attempt) into requests to the service and
// returns once the service task is started and attached; the stream-reader
// operations run there as the replication handler's. In the service a wrapper
// made again for the job gets the request's arguments through
// initializeFromPopulator and populates the job's work rows. The two share
// only the request's fields and the catalogue rows.
#include <initializer_list>
#include <utility>

#include "chunkhandlers/replicate/AMChunkReplicateHandler.h"

class AMChunkReplicateHandlerWrapper : public AMChunkReplicateHandler {
public:
    AMChunkReplicateHandlerWrapper();

    // --- The interface, in the base's table order.
    bool initialize(int jobId, int initArg2, int initArg3, ZKOpType opType, bool newAttempt) override;
    void updateOnAttemptEnd(ZKJobStatus attemptStatus, long when) override;
    bool checkForJobCompletion(int& status, bool resetPartialChunks, bool repopulateFirst) override;
    bool isNewStreamReaderPossible(int jobId) override;
    bool isNewStreamReaderPossible(int jobId, bool flag) override;
    bool initializeFromPopulator(RuderAdurare::SprellCopyPopulatorArgs args) override;
    bool isNewStreamReaderPossibleForCoordinator(long long jobId, bool flag, int& status,
                                                 unsigned long long value) override;
    bool getIsUsingZKJobReplPopulator() override { return true; }

    // Asks the populator service to populate the job's work rows for the
    // destination copies (kind 0 request): success once attached.
    COxError submitODSRequestForPopulatorFromJM(int jobId, int initArg2, int initArg3, ZKOpType opType,
                                                CopyList copies);
    // Whether the administrative job still has work rows; also true when the
    // catalogue cannot tell.
    bool hasPendingChunks(long long adminJobId);

private:
    // A control request of the job process: its kind, and what its sender
    // does when the launcher refuses the task.
    struct ControlRequest {
        long long kind;
        SubmitRefused onRefusal;
    };
    using Field = std::pair<VLField, long long>;
    // Sends a control request for the job with the values that initialize
    // stored and the sender's own fields: the launch's result.
    COxError sendControlRequest(int jobId, const ControlRequest& request, std::initializer_list<Field> fields);
    // Whether some destination copy of the job has backup jobs left to copy
    // (archHasToBeCopiedJobs); the copies without are logged.
    bool copiesHaveWork(int jobId);
};
