#pragma once
// The chunk handler of auxiliary (secondary) copy jobs: copies the chunks of
// the selected backup jobs from a source copy to the destination copies of a
// storage policy through stream readers. initialize turns the job into work
// rows of the catalogue (ArchChunkToReplicate): destination copies by copy
// level, sealed dedup stores, to-be-copied marks, the archive files selected
// per destination copy (at once or in batches, the rest handed to the
// populator service) and the chunks populated per copy.
//
// The populator-wrapper and media-refresh handlers derive from this one and
// reuse selection, population and sealing under their own class name: log
// tags are made from the class name in the error base (logTag).
#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "catalog/values/CopyFlags.h"
#include "chunkhandlers/base/AMChunkHandler.h"
#include "chunkhandlers/base/PolicyCopyInfo.h"
#include "chunkhandlers/replicate/ReplicationProfile.h"
#include "platform/base/COxError.h"

class AMEncryption;
class EvTask;
struct AMChunkReplicateGetNextChunks_t;
struct ArchCopyStartNewSIDBStore_t;

class AMChunkReplicateHandler : public AMChunkHandler {
public:
    // One destination copy of the job, as archGetCopyProperties gives it. Its
    // copyLevel 0 means one below its source copy (resolved by initialize), -1
    // left out.
    struct CopyInfo : PolicyCopyInfo {
        int srcCopyId = 0;  // the copy this copy copies from
    };
    // Destination copy ids, in copy-level order, then by copy id.
    using CopyList = std::vector<int>;

    // Extended copy flags the handler reads.
    static constexpr int64_t kCopyPicksNewBackupData = 0x8000;
    static constexpr int64_t kCopyNeedsRepopulate = 0x20000;
    // The dedupe flag of a copy that writes to a dedup store.
    static constexpr int kDedupCopy = archmgr::catalog::values::kSingleInstancing;

    AMChunkReplicateHandler();
    ~AMChunkReplicateHandler() override;
    AMChunkReplicateHandler& operator=(const AMChunkReplicateHandler& other);

    // --- The interface, in the base's table order.
    bool initialize(int jobId, int initArg2, int initArg3, ZKOpType opType, bool newAttempt) override;
    void updateOnAttemptEnd(ZKJobStatus attemptStatus, long when) override;
    bool checkForJobCompletion(int& status, bool resetPartialChunks, bool repopulateFirst) override;
    bool isNewStreamReaderPossible(int jobId) override;
    using AMChunkHandler::isNewStreamReaderPossible;
    bool getAllocatedResources(int jobId, std::map<int, AMStreamReaderInfo>& readers) override;
    bool getSourceMediaAgentListByJob(int jobId, int copyId, std::map<int, std::string>& mediaAgents) override;
    bool getDestinationMediaAgentListByJob(int jobId, int copyId, std::map<int, std::string>& mediaAgents) override;
    int getJobStatus() override { return m_jobStatus; }
    bool getJobProgress(int jobId, int, long long& totalData, long long& dataProcessed,
                        long long& dataToProcess) override;
    bool getJobProgress(int jobId, int, long long& totalData, long long& dataProcessed, long long& dataToProcess,
                        std::string& progressText) override;
    bool getAllocatedResourcesForMA(int jobId, std::map<int, AMStreamReaderInfo>& readers) override;
    bool getNextChunks(int jobId, int streamReaderId, int, int, AMStreamReaderInfo& reader) override;
    bool reportStatus(AM_ChunkHandler_ReportStatus110Req* request,
                      AM_ChunkHandler_ReportStatus110Resp* response) override;
    bool reportStatus(AM_ChunkHandler_VolReportStatusReq* request,
                      AM_ChunkHandler_VolReportStatusResp* response) override;
    bool reportStatus(AM_ChunkHandler_ChunkReportPerReaderStatusReq* request,
                      AM_ChunkHandler_ChunkReportPerReaderStatusResp* response) override;
    bool initializeFromPopulator(RuderAdurare::SprellCopyPopulatorArgs args) override;
    bool isNewStreamReaderPossibleForJM(long long jobId, bool resetPartialChunks, int& status) override;
    bool isReaderAvailableForReservation(int jobId) override;
    bool createNewReaders(int jobId, int readersWanted, bool) override;
    bool isNewStreamReaderPossibleForCoordinator(long long jobId, bool doCompletionCheck, int& status,
                                                 unsigned long long) override;
    void setIsInitialized(bool initialized) override { m_isInitialized = initialized; }
    bool getJobParameters(int jobId) override;
    // First of this class's own virtual operations.
    virtual bool getStreamReaderInfo(int jobId, int storagePolicyId, int copyId, int streamReaderId, int readerStatus,
                                     bool markInitialized, std::map<int, AMStreamReaderInfo>& readers);

    // --- Configuration and job parameters.
    // New backup jobs are taken into the running job (the setting, or a copy's flag).
    bool getPickNewBackUpData() const { return m_pickNewBackupData || m_copyPicksNewBackupData; }
    void setChunksInserted(bool inserted) { m_chunksInserted = inserted; }
    const std::map<int, CopyInfo>& copyInfoMap() const { return m_copyInfoMap; }

    // --- Job initialisation and repopulation.
    // Selection and chunk population again while the job runs.
    bool repopulate(bool resetPartialChunks, bool newBackupJobsOnly);
    // Marks the most recent fulls of each copy for the job (SelectLastFullForAuxCopy).
    bool selectLatestJobs(CopyList& copies);
    // Hook for snapshot data sets: nothing to do, true.
    bool addSnapDataSet() { return true; }

    // --- Selection of archive files to copy.
    bool populateToBeReplicatedArchFiles(CopyList& copies, bool repopulate, bool newBackupJobsOnly);
    bool populateToBeReplicatedArchFilesInBatches(CopyList& copies, bool repopulate, bool newBackupJobsOnly);

    // --- Chunk population.
    bool setChunksToReplicate(CopyList& copies, bool resetPartialChunks, bool newBackupJobsOnly);
    bool setChunksToReplicateByStream(int destCopyId, int destStream, int srcStream, bool resetPartialChunks,
                                      bool newBackupJobsOnly);

    // --- Sealing active dedup stores.
    // Seals the active store of every dedup copy of the list that asks for it; true.
    bool sealActiveDedupStore(CopyList& copies);

    // --- Stream readers.
    // Deletes the job's readers that hold no reservation (all, or those of the list).
    bool removeUnreservedReaders(int jobId, std::vector<int>* readerIds);

    // --- Stream progress for the job manager.
    // Hands the job manager the data of each source and destination stream
    // pair of the job (AMChunkReplicateGetJobStreamProgress), drawing a
    // resource id for a stream that has none. The selectors, each 0 for any:
    // destination copy, source copy, source stream, destination stream. False
    // on a database error (the pairs handed over before it stay).
    bool updateTotalDataToProcessByStream(int jobId, int destCopyId, int srcCopyId, int srcStream, int destStream);
    // The same for every stream pair of the job.
    bool updateTotalDataByJob(int jobId);
    // Nothing to hand over by reader: true.
    bool updateTotalDataByReaders(int jobId, std::map<int, std::list<EvMessageContainer>> messagesByReader);

    // --- Attempt end.
    // Ages the job's spool source copies where it is copied (archPruneSpoolCopies);
    // failures are only logged. The populator service and the job controller
    // call it on a populator wrapper too.
    void pruneSpoolSourceCopy();

protected:
    // A handler that builds on this one with its own profile.
    explicit AMChunkReplicateHandler(const ReplicationProfile& profile);

    // --- Job parameters.
    // The order of deployments' data from the platform settings.
    void readDeploymentOrder(const std::string& tag, int jobId);
    // The job options of the task that the profile reads, each logged.
    void readJobOptions(EvTask& task, const std::string& tag, int jobId);

    // --- Chunk population.
    // The work rows of one destination copy through the insert procedure of
    // the profile, then its segments: false after a failure (logged, the
    // database failure set).
    template <class Insert>
    bool setChunksOfCopyByStream(const std::string& tag, int destCopyId, int destStream, int srcStream,
                                 bool resetPartialChunks, bool newBackupJobsOnly);

    // --- Completion check.
    // The work list's status from ArchChunkToReplicateGetJobStatus into
    // status and m_jobStatus, the pending reason cleared, and the event of
    // chunks skipped in a finished job raised: false after a failed call or
    // an errorCode (logged, the database failure set).
    bool readWorkListStatus(const std::string& tag, bool resetPartialChunks, int& status);

    const ReplicationProfile* m_profile;  // what the handler is: not copied by assignment
    int m_preferredSourceMediaAgentId = -1;
    bool m_pickLatestFullJobs = false;
    bool m_startNewMedia = false;
    bool m_waitForAllCopyResources = false;
    int m_quadrelDataOrder = 1;  // 1 local deployment first, 2 foreign first, 3 local only
    bool m_byArchiveFileOrder = false;
    std::map<int, CopyInfo> m_copyInfoMap;  // by destination copy id
    bool m_isInitialized = false;
    int m_jobStatus = 0;
    bool m_pickNewBackupData = false;
    int64_t m_lastPopulateTime = 0;  // seconds; 0: not noted yet
    int m_populateIntervalMins = 45;
    bool m_copyPicksNewBackupData = false;
    bool m_copyNeedsRepopulate = false;

    // Resolves the copy levels and lists the active copies of the levels reached.
    CopyList levelledCopyList();

private:
    // --- Job parameters.
    // The destination copies from archGetCopyProperties.
    bool readCopyProperties(const std::string& tag, int jobId);
    // Logs why the job cannot run and sets the pending reason: false.
    bool reportCopyError(int errorCode, const char* policyName, const char* copyName, const std::string& tag,
                         int jobId);

    // --- Job initialisation and repopulation.
    // The steps of a new attempt after sealing.
    bool prepareNewAttempt(CopyList& copies);
    // The marks, the most recent fulls and the selection of a new attempt.
    bool selectForNewAttempt(CopyList& copies);
    // Archive-file selection at once or in batches, as the setting says; on
    // failure the database failure is set.
    bool selectArchiveFiles(CopyList& copies, bool repopulating, bool newBackupJobsOnly, const std::string& tag);
    // The copy map brought up to date from the catalogue, and the list of
    // every active copy by level.
    CopyList refreshedCopyList(const std::string& tag);
    // Whether the batched selection of the job still has batches to run.
    bool batchesStillRunning();

    // --- Chunk population and sealing.
    // The insert step of one destination copy: false when it failed (logged).
    template <class Insert>
    bool insertChunksOfCopy(const std::string& tag, int destCopyId, int destStream, int srcStream,
                            bool resetPartialChunks, bool newBackupJobsOnly);
    // Acts on the insert's result code: false for a code that fails the copy.
    bool reportInsertResult(const std::string& tag, int destCopyId, int destStream, int srcStream, int retVal,
                            int skippedFiles, int insertedChunks);
    // The segment step of one destination copy: false when it failed (logged).
    bool segmentChunksOfCopy(const std::string& tag, int destCopyId);
    // Logs why a copy's store was not sealed, or raises the event of a sealed one.
    void reportSealResult(const std::string& tag, int copyId, const ArchCopyStartNewSIDBStore_t& result);

    // --- Stream readers.
    // The pick-new-backup-data and populate-interval settings read again.
    void readReaderSettings(const std::string& tag, int jobId, int64_t now);
    // Whether the periodic check for new backup data is due now.
    bool repopulateCheckDue(int64_t now) const;
    // The periodic check: repopulates when the catalogue asks for it; true when chunks were inserted.
    bool repopulatedWithNewBackups(const std::string& tag, int jobId, int64_t now);

    // --- Status reports, completion check and attempt end.
    // Records a failed chunk of a reader's report for each of its destinations
    // (archChunkToReplicateHandleFailedReportStatus) and answers it in the
    // response entry: false only when the entry lacks a source or destination.
    bool handleFailReportStatus(uint64_t jobId, uint64_t readerId, const AM_ChunkHandler_ChunkReportStatus* entry,
                                AM_ChunkHandler_ChunkReportStatus* responseEntry, uint64_t flags,
                                uint64_t& errorWord);
    // The destination copies whose copied jobs are marked: the job's own copy, else every copy of the map.
    std::vector<std::pair<int, int>> copiesToMark() const;  // (copy id, storage policy id)

    // --- Next chunks of a stream reader.
    // The archive files whose keys a call has dealt with, by destination copy.
    using HandledKeys = std::map<int, std::set<int>>;
    // The procedure's runs into the reader, again after lock time-outs while
    // the retry bound allows: true once a run read all its rows.
    bool handOutWithRetries(int jobId, int streamReaderId, int value6, int value7, AMStreamReaderInfo& reader);
    // One run of the next-chunks procedure into the reader: the fetch's last
    // result (100 all rows read), or kKeyStepFailed when a key failed.
    int runNextChunks(AMEncryption& keys, int jobId, int streamReaderId, int value6, int value7,
                      AMStreamReaderInfo& reader, HandledKeys& handled);
    // Fills the reader's entries from one row with a chunk: false when a key failed.
    bool takeNextChunkRow(AMEncryption& keys, const AMChunkReplicateGetNextChunks_t& row, int jobId,
                          int streamReaderId, AMStreamReaderInfo& reader, HandledKeys& handled);
    // Stores a new data key for the destination copy or re-wraps the source
    // copy's, once per archive file and copy in a call: false when that failed.
    bool dealWithDataKey(AMEncryption& keys, const AMChunkReplicateGetNextChunks_t& row,
                         const AMCopyReservationInfo& dest, const AMArchFileOffset& offset, int jobId,
                         int streamReaderId, int sourceCopyId, HandledKeys& handled);
    // Sets the error code and pending reason of a failed or refused hand-out.
    void setNextChunksOutcome(int errorCode, int messageId);
    static constexpr int kKeyStepFailed = -1;
};
