#pragma once
// The chunk handler: the in-process engine that the job-side controller of a
// secondary-copy job drives (auxiliary copy, media refresh, verification,
// synthetic full, dedup-database recovery, populator-driven replication). The
// controller makes one handler per job and calls only the virtual operations
// below, on its own thread. The job's state lives in the catalogue; a handler
// keeps its settings, the job's identity and what it learnt of the job.
//
// The virtual operations keep this order in every handler: derived handlers
// append their own after them, getStreamReaderInfo first.
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "chunkhandlers/base/AMChunkHandlerTypes.h"
#include "chunkhandlers/base/AMChunkReportRecords.h"
#include "frame/records/EventIds.h"
#include "platform/base/ArchBaseError.h"
#include "platform/base/COxError.h"
#include "platform/jobs/JobEnums.h"
#include "platform/log/EvEvent.h"
#include "platform/log/EvMessageContainer.h"
#include "platform/msg/RuderAdurareMsgs.h"

class CZkNetwork;
class EvDebug;
class MDLock;
struct ChunkRowShape;

class AMChunkHandler : public ArchBaseError {
public:
    // Operation type that opens the job's task as a backup task.
    static constexpr ZKOpType kBackupOpType = ZKOpType{14};
    // Option of the job's task that holds the GUI sequence number.
    static constexpr int kSequenceNumberOption = 140001;
    // Thread options of an administrative task.
    static constexpr int kAllowMaxThreadsOption = 0x422394A2;
    static constexpr int kMaxThreadsOption = 0x7D787447;
    // The job lock: its name's prefix, and how long the two forms wait.
    static constexpr const char* kLockNamePrefix = "AMCHUNKHANDLER_";
    static constexpr unsigned kLockWaitMs = 300000;
    static constexpr unsigned kLockNoWaitMs = 60000;
    // Critical event raised when a lock object cannot be made.
    static constexpr int kLockObjectEvent = 0x0D000017;
    // Result of getMediaAgentPassword when no password could be read.
    static constexpr int kPasswordFailed = 18;
    // Failing with the database error: this error code and pending reason.
    static constexpr int kDatabaseErrorCode = 0x10000002;
    static constexpr int kDatabaseErrorMessage = amhx::kEventDatabaseError;
    // An operation that could not take the job lock: this error code and pending reason.
    static constexpr int kJobLockRefused = 0x10000000;

    AMChunkHandler();
    virtual ~AMChunkHandler();
    AMChunkHandler& operator=(const AMChunkHandler& other);

    // --- The interface the controller drives, in table order.
    virtual bool initialize(int jobId, int initArg2, int initArg3, ZKOpType opType, bool newAttempt);
    virtual void updateOnAttemptEnd(ZKJobStatus attemptStatus, long when) {}
    virtual bool checkForJobCompletion(int& status, bool resetPartialChunks, bool repopulateFirst) { return true; }
    virtual bool isNewStreamReaderPossible(int jobId) = 0;
    virtual bool isNewStreamReaderPossible(int jobId, bool) { return isNewStreamReaderPossible(jobId); }
    virtual bool getAllocatedResources(int jobId, std::map<int, AMStreamReaderInfo>& readers) = 0;
    virtual bool getSourceMediaAgentListByJob(int jobId, int copyId, std::map<int, std::string>& mediaAgents) = 0;
    virtual bool getDestinationMediaAgentListByJob(int jobId, int copyId,
                                                   std::map<int, std::string>& mediaAgents) = 0;
    virtual int getJobStatus() = 0;
    virtual bool getJobProgress(int jobId, int, long long& totalData, long long& dataProcessed,
                                long long& dataToProcess) = 0;
    virtual bool getJobProgress(int jobId, int, long long& totalData, long long& dataProcessed,
                                long long& dataToProcess, std::string& progressText) {
        return false;
    }
    virtual bool getAllocatedResourcesForMA(int jobId, std::map<int, AMStreamReaderInfo>& readers) = 0;
    virtual bool getNextChunks(int jobId, int streamReaderId, int, int, AMStreamReaderInfo& reader) = 0;
    virtual bool reportStatus(AM_ChunkHandler_ReportStatus110Req* request,
                              AM_ChunkHandler_ReportStatus110Resp* response) = 0;
    virtual bool reportStatus(AM_ChunkHandler_VolReportStatusReq* request,
                              AM_ChunkHandler_VolReportStatusResp* response) = 0;
    virtual bool reportStatus(AM_ChunkHandler_ChunkReportPerReaderStatusReq* request,
                              AM_ChunkHandler_ChunkReportPerReaderStatusResp* response) = 0;
    virtual bool initializeFromPopulator(RuderAdurare::SprellCopyPopulatorArgs args) { return true; }
    virtual bool isNewStreamReaderPossibleForJM(long long jobId, bool resetPartialChunks, int& status) {
        return true;
    }
    virtual bool isReaderAvailableForReservation(int jobId) = 0;
    virtual bool createNewReaders(int jobId, int readersWanted, bool) = 0;
    virtual bool isNewStreamReaderPossibleForCoordinator(long long jobId, bool, int& status, unsigned long long) {
        return true;
    }
    virtual bool getIsUsingZKJobReplPopulator() { return false; }
    virtual void setIsInitialized(bool initialized) { m_baseInitialized = initialized; }
    virtual bool getJobParameters(int jobId);

    // --- Accessors.
    // The log sink of every line of the handler; its own event when none was set.
    EvDebug* getDebugHandler();
    int getQueryTimeout() const { return m_queryTimeout; }
    bool isChunksInserted() const { return m_chunksInserted; }
    bool getMoreBatchesToPopulate() const { return m_moreBatchesToPopulate; }
    RuderAdurare::SprellCopyPopulatorArgs getDestCopiesToBatchFurther() const { return m_populatorArgs; }

    // --- Populator hand-off.
    // What a sender does when the launcher refuses to start the task: fail
    // there, or attach all the same and let the attach decide.
    enum class SubmitRefused { Fail, LetAttachDecide };
    // Starts the populator service with m_populatorArgs and attaches to it:
    // success, or the attach's error (a failed submit is logged and the attach
    // decides).
    COxError submitODSRequestForPopulator();
    // Starts the populator service with args and attaches to it: success, the
    // submit's error (when the sender fails there), the attach's error, or an
    // error when no connection could be made for the attach.
    COxError launchPopulator(const RuderAdurare::SprellCopyPopulatorArgs& args, SubmitRefused onRefusal);

    // --- The job lock: a named lock across threads and processes, per job.
    // "AMCHUNKHANDLER_" and the job id.
    static std::string LOCKNAME2(long long jobId);
    // Takes the job's lock (jobId 0 or below: this handler's job), waiting up
    // to 300 s: the held lock, or null when it was not taken (logged) or no
    // lock object could be made. The caller releases it with unlockJob.
    MDLock* lockJob(const char* callerFunction, int jobId, const char* sourceFile, int sourceLine);
    // The same, waiting up to 60 s.
    MDLock* lockJobNoWait(const char* callerFunction, int jobId, const char* sourceFile, int sourceLine);
    // Releases and deletes a lock from lockJob; null is ignored.
    void unlockJob(MDLock* lock, const char* callerFunction, int jobId, const char* sourceFile, int sourceLine);
    // Whether someone holds the job's lock, without waiting or taking it.
    bool isJobLocked(int jobId);

    // --- Base services.
    // The network password of a media agent (a client id), deciphered: 0, or
    // 18 (password left empty) when the client cannot be read or its stored
    // password does not decipher.
    int getMediaAgentPassword(int mediaAgentId, std::string& password);
    // Makes a data key for an archive file on a destination copy and stores it
    // (archSaveEncKey) in a transaction of its own: 0; -1 no key could be made;
    // 2 a transaction or procedure error; or a failed commit's code.
    int saveEncKeyToDB(int archFileId, int quadrelId, int destCopyId, int encType, int keyLen, int keyTypeCode,
                       int jobId, int streamReaderId);
    // Sets the status of a job's stream readers (one reader, the readers of a
    // source stream, or all): true when the update ran, also without a match.
    bool setStreamReaderStatus(int jobId, int streamReaderId, int srcRCId, int status);

protected:
    // "<class name>::<operation>", the class name being the most derived handler's.
    std::string logTag(const char* operation) const;
    // Sets the pending reason and error code of a failed catalogue call.
    void setDatabaseFailure();
    // An operation without the job lock: logs it, sets its error code and pending reason: false.
    bool jobLockRefused(const std::string& tag, int jobId);
    // A failed chunk hand-out: its pending reason and error code: false.
    bool handOutFailed(int errorCode, int messageId);

    // The error codes and pending reasons of a failed chunk hand-out.
    struct HandOutFailures {
        int lockError, lockMessage;
        int procedureError, procedureMessage;
    };
    // A source-reading reader's next chunks through the handler's procedure,
    // under the job lock, on the record the handler's reader look-up gives
    // (ChunkHandOut.h).
    template <class Procedure, class LookUp, class ChunkText>
    bool handOutChunksWith(int jobId, int streamReaderId, AMStreamReaderInfo& reader, const char* procedureName,
                           const ChunkRowShape& shape, const HandOutFailures& failures, LookUp&& lookUp,
                           ChunkText&& chunkText);
    // Removes the job's unreserved readers (all, or those listed) through the
    // handler's removing procedure, under the job lock (ReaderRemoval.h).
    template <class Procedure>
    bool removeReadersWith(int jobId, const std::vector<int>* readerIds, const char* procedureName,
                           bool withQueryTimeout);
    // Makes readers (or, in a trial, learns whether it could) through the
    // handler's creating procedure, bound by bind(procedure), under the job
    // lock (ReaderCreation.h).
    template <class Procedure, class Bind>
    bool createReadersWith(int jobId, int readersWanted, bool trial, const char* procedureName, Bind&& bind);
    // The same steps for a handler that names the operation (the lock's caller
    // and the log tag) and says itself what it tries, announce(log), and what
    // follows when no reader came, noReader(log).
    template <class Procedure, class Bind, class Announce, class NoReader>
    bool createReadersThrough(int jobId, bool trial, const char* operation, const char* procedureName, Bind&& bind,
                              Announce&& announce, NoReader&& noReader);
    // The media agents of the job's active stream records (status 1 or 2) on
    // the source or the destination side, by client id, of one source copy or
    // of every one for copy 0 (with whileHoldingResources, only while the
    // media manager still holds resources for the job): false on a database
    // error (logged under the operation, the catalogue failure set), with the
    // map empty.
    bool listMediaAgents(const char* operation, bool destinationSide, int jobId, int copyId,
                         std::map<int, std::string>& mediaAgents, bool whileHoldingResources = true);
    // A reader's chunk report under the job lock: the response gets the
    // request's ids and one entry per request entry (its ids and zeroed copy
    // reports, one fewer than the request's). Failure entries (types 2 and 6)
    // go to handleFailure, and the first it refuses ends the report with
    // false; other types are logged as unexpected. The report line is written
    // at reportLevel. False without the lock (logged, its pending reason set).
    using FailedEntryHandler =
        std::function<bool(AM_ChunkHandler_ChunkReportStatus& entry, AM_ChunkHandler_ChunkReportStatus& answer)>;
    bool answerChunkReport(AM_ChunkHandler_ReportStatus110Req* request, AM_ChunkHandler_ReportStatus110Resp* response,
                           int reportLevel, const FailedEntryHandler& handleFailure);
    // A report of a chunk-reading handler's readers: the start line written
    // under the job lock, then answer() gives the outcome. False without the
    // lock (logged, its pending reason set) (ReaderReports.h).
    template <class Request, class Answer>
    bool underReportLock(const Request& request, Answer&& answer);
    // A per-reader report under the job lock: the response gets the job id
    // and one entry per request entry (its reader id and spare word), each
    // answered by handle(jobId, requestEntry, responseEntry) in order; the
    // first it refuses ends the report with false (ReaderReports.h).
    template <class Request, class Response, class Handle>
    bool answerPerReaderReport(Request* request, Response* response, Handle&& handle);
    // A reader's entry through its report procedure, bound to the job, the
    // side's copy and stream, the reader, three zeros and the entry's
    // document: each failed chunk raises its event and the last row answers
    // the report (and, when an error, sets the job's pending reason), status
    // 0. Ids too wide for their columns name no chunk of the reader: the entry
    // is answered as one the procedure gave no row for (logged). A failed
    // read is logged under the tag with the procedure's name, sets the
    // catalogue's pending reason and status kDatabaseErrorCode
    // (ReaderReports.h).
    template <class Procedure>
    void answerReaderReportRows(Procedure& procedure, const char* procedureName, const std::string& tag,
                                uint64_t jobId, uint64_t readerId, const AM_ChunkHandler_CopyStreamReport110Msg& side,
                                const std::string& document, uint32_t& status,
                                AM_ChunkHandler_CopyStreamReport110Msg& answer);
    // A destination answered with its own ids and words (copy, stream, size,
    // skipped reason, error code) and status 0.
    static void answerWithOwnValues(const AM_ChunkHandler_CopyStreamReport110Msg& destination,
                                    AM_ChunkHandler_CopyStreamReport110Msg& answer);
    // The ids of a failed destination as the failure procedures take them.
    struct FailedCopyIds {
        int jobId, chunkQuadrelId, sourceCopyId, destinationCopyId, readerId;
    };
    // Records one destination of a failed chunk, filling its answer when
    // recorded: 0, or the failed call's code (the recorder logs it).
    using FailedCopyRecorder = std::function<int(const AM_ChunkHandler_CopyStreamReport110Msg& source,
                                                 const AM_ChunkHandler_CopyStreamReport110Msg& destination,
                                                 const FailedCopyIds& ids, bool failedOnSource,
                                                 AM_ChunkHandler_CopyStreamReport110Msg& answer)>;
    // A failed chunk of a reader's report, destination by destination: one
    // that did not fail (nor did the source) is answered with its own values;
    // every other is recorded, the failed side being the source when it
    // failed. A destination not recorded marks its answer, the entry and the
    // response's error word with the catalogue error and sets the pending
    // reason; so does one whose ids do not fit their columns (logged), which
    // names no chunk to record. False only when the entry lacks a source or a
    // destination (logged; error word 1, entry status the catalogue error).
    bool recordFailedChunk(const std::string& tag, uint64_t jobId, uint64_t readerId,
                           const AM_ChunkHandler_ChunkReportStatus& entry, AM_ChunkHandler_ChunkReportStatus& answer,
                           uint64_t& errorWord, const FailedCopyRecorder& record);

    // What a work-row job's status procedure answered: the fetch's result and
    // text, and the row.
    struct WorkJobStatusAnswer {
        int rc;
        const char* errorText;
        int errorCode, jobStatus, agedChunksSkipped;
    };
    // The job's status into status, or false after a failed call or an
    // errorCode (logged with the procedure's name, database failure set). A
    // job in one of finishedStatuses (complete with errors, 6, unless said
    // otherwise) after skipping aged data raises the event of it, which
    // becomes the pending reason.
    bool takeWorkJobStatus(const std::string& tag, const char* procedure, const WorkJobStatusAnswer& answer,
                           int& status, std::initializer_list<int> finishedStatuses = {6});

    EvEvent m_event;
    EvDebug* m_debugHandler;
    EvMessageContainer m_messageContainer;
    int m_quadrelId = 2;
    int m_archGroupId = 0;
    int m_archCopyId = 0;  // 0: every copy of the storage policy
    int m_jobId = 0;
    int m_initArg2 = 0;
    int m_initArg3 = 0;
    ZKOpType m_opType = ZKOpType{13};
    long long m_guiSequenceNumber = 0;
    int m_maxConcurrentThreads = 0;  // 0: no limit
    int m_minSegmentGB = 2;
    bool m_chunksInserted = false;
    int m_queryTimeout = 300;  // seconds, for every procedure call
    bool m_moreBatchesToPopulate = false;
    RuderAdurare::SprellCopyPopulatorArgs m_populatorArgs;
    bool m_baseInitialized = false;
    // The connection of the last hand-off to the populator service.
    std::unique_ptr<CZkNetwork> m_populatorConnection;

private:
    MDLock* takeJobLock(const char* callerFunction, int jobId, const char* sourceFile, int sourceLine,
                        unsigned waitMs);
    void readSettings();
    void readThreadOptions(class EvTask& task, int jobId);
};
