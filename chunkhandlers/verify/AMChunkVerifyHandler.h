#pragma once
// The chunk handler of data-verification jobs: reads back, through stream
// readers, the chunks that earlier jobs wrote to a copy and records what was
// verified. The same handler runs the dedup-database forms of the job:
// verification of one dedup store's database (quick, full, complete or
// incremental) and space reclamation (defragmentation) of its data.
//
// initialize turns the job into work rows of the catalogue (archChunkToVerify2,
// one per piece of an archive file in a chunk of a verified copy); a reader
// has a source side only, and its reports mark the rows verified or failed.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "catalog/values/PolicyFlags.h"
#include "chunkhandlers/base/AMChunkHandler.h"
#include "chunkhandlers/base/PolicyCopyInfo.h"
#include "frame/records/EventIds.h"

class AMChunkVerifyHandler : public AMChunkHandler {
public:
    // One copy the job verifies, as archChunktoVerify2CopyProperties gives it.
    struct CopyInfo : PolicyCopyInfo {
        int srcCopyId = 0;
        int archCheckValidPeriod = 0;      // how long a verification stays valid
        int archCheckValidPeriodType = 0;  // its unit: 1 days, 2 weeks, 3 months, 4 years
    };

    // mode of initialize.
    static constexpr int kDedupDatabaseRun = 1;
    static constexpr int kDataVerification = 2;
    // m_verifySelection: which jobs a data verification picks.
    static constexpr int kToBeVerifiedJobs = 1;
    static constexpr int kExpiredJobs = 8;
    // m_ddbVerifyFlags.
    static constexpr int kQuickVerification = 0x1;
    static constexpr int kFullVerification = 0x2;
    static constexpr int kCompleteVerification = 0x4;
    static constexpr int kDefragmentation = 0x8;
    static constexpr int kQuickWithJobsOnDisk = 0x20;
    static constexpr int kOrphanChunkPruning = 0x40;
    // Storage policy flag of a copy read by dynamic stream allocation.
    static constexpr int kDynamicStreamAllocation = archmgr::catalog::values::kDynamicStreamAllocation;
    // The reader kind of this handler's readers.
    static constexpr int kVerifyReaderKind = 12;
    // An open upper bound of the job time window.
    static constexpr int64_t kOpenTillTime = 0x7fffffff;
    // A dedup-database target that fails: this error code (the pending reason is the target's own).
    static constexpr int kTargetFailed = 0x1000000C;
    // A finished job that skipped aged data (completed with errors).
    static constexpr int kSkippedAgedDataEvent = amhx::kEventSkippedAgedData;
    // Archive-check status written by every completion check and every attempt end (mode 2).
    static constexpr int kCompletionCheckArchiveStatus = 12;
    static constexpr int kAttemptEndArchiveStatus = 106;

    AMChunkVerifyHandler();
    ~AMChunkVerifyHandler() override;
    AMChunkVerifyHandler& operator=(const AMChunkVerifyHandler& other);

    // --- The interface, in the base's table order.
    bool initialize(int jobId, int mode, int populateOption, ZKOpType opType, bool newAttempt) override;
    void updateOnAttemptEnd(ZKJobStatus attemptStatus, long when) override;
    bool checkForJobCompletion(int& status, bool resetPartial, bool doRepopulate) override;
    bool isNewStreamReaderPossible(int jobId) override;
    using AMChunkHandler::isNewStreamReaderPossible;
    bool getAllocatedResources(int jobId, std::map<int, AMStreamReaderInfo>& readers) override;
    bool getSourceMediaAgentListByJob(int jobId, int copyId, std::map<int, std::string>& mediaAgents) override;
    bool getDestinationMediaAgentListByJob(int jobId, int copyId, std::map<int, std::string>& mediaAgents) override;
    int getJobStatus() override { return m_jobStatus; }
    bool getJobProgress(int jobId, int progressArg, long long& totalData, long long& dataProcessed,
                        long long& dataToProcess) override;
    using AMChunkHandler::getJobProgress;
    bool getAllocatedResourcesForMA(int jobId, std::map<int, AMStreamReaderInfo>& readers) override;
    bool getNextChunks(int jobId, int streamReaderId, int, int, AMStreamReaderInfo& reader) override;
    bool reportStatus(AM_ChunkHandler_ReportStatus110Req* request,
                      AM_ChunkHandler_ReportStatus110Resp* response) override;
    bool reportStatus(AM_ChunkHandler_VolReportStatusReq* request,
                      AM_ChunkHandler_VolReportStatusResp* response) override;
    bool reportStatus(AM_ChunkHandler_ChunkReportPerReaderStatusReq* request,
                      AM_ChunkHandler_ChunkReportPerReaderStatusResp* response) override;
    bool isReaderAvailableForReservation(int jobId) override;
    bool createNewReaders(int jobId, int readersWanted, bool trial) override;
    bool getJobParameters(int jobId) override;
    // First of this class's own virtual operations.
    virtual bool getStreamReaderInfo(int jobId, int storagePolicyId, int copyId, int streamReaderId, int readerStatus,
                                     bool markInitialized, std::map<int, AMStreamReaderInfo>& readers);

    // --- Job set-up and chunk population.
    // Populates each copy of the list in order: false at the first failure.
    bool setChunksToVerify(const std::vector<int>& copyIds, bool isNewAttempt, bool pickNewBackups);
    // The insert and segment steps of one copy (the stream only names it in the log).
    bool setChunksToVerifyByStream(int copyId, int stream, bool isNewAttempt, bool pickNewBackups);

    // --- Dedup-database verification targets (the job names a source dedup store).
    // Before a defragmentation: true when the store's cloud library (if any) allows it.
    bool isCloudLibraryConfiguredOnStore();
    // The catalogue chooses the media agents; learns whether backups may run meanwhile.
    bool populateMediagentsForDDBDataVerification(int& pickV11SP20MAs);
    // Marks the store as under verification.
    bool setStoreFlagForDDBDataVerification();

    // --- Stream readers.
    bool createNewReadersBasedOnJobPhase(int jobId, int readersWanted, int jobPhase, bool trial);
    // Deletes the job's readers that hold no reservation (all, or those of the list).
    bool removeUnreservedReaders(int jobId, const std::vector<int>* readerIds);

    // --- Status reports.
    bool handleSuccessReportStatus(unsigned long jobId, AM_ChunkHandler_ChunkReportStatus* requestEntry,
                                   AM_ChunkHandler_ChunkReportStatus* responseEntry, long long& appSize,
                                   long long& backupSize);
    bool handleFailReportStatus(unsigned long jobId, unsigned long readerId,
                                AM_ChunkHandler_ChunkReportStatus* requestEntry,
                                AM_ChunkHandler_ChunkReportStatus* responseEntry);
    bool handleUpdateReportStatus(unsigned long jobId, AM_ChunkHandler_ChunkReportStatus* requestEntry,
                                  AM_ChunkHandler_ChunkReportStatus* responseEntry);
    bool handleReportStatus(unsigned long jobId, AM_ChunkHandler_ChunkReportPerReaderStatus* requestEntry,
                            AM_ChunkHandler_ChunkReportPerReaderStatus* responseEntry);

    // --- Completion.
    // The chunk population again for the job's copies.
    bool repopulate(bool isNewAttempt, bool pickNewBackups);

    // --- What the job set-up learnt (read by tests and the controller's logs).
    const std::map<int, CopyInfo>& copyInfoMap() const { return m_copyInfoMap; }
    int verifySelection() const { return m_verifySelection; }
    int sourceStoreId() const { return m_sourceStoreId; }
    int ddbVerifyFlags() const { return m_ddbVerifyFlags; }
    int oclFlags() const { return m_oclFlags; }
    const std::vector<uint64_t>& mediaIdList() const { return m_mediaIdList; }

protected:
    int m_preferredSourceMediaAgentId = -1;
    std::map<int, CopyInfo> m_copyInfoMap;  // by copy id
    int m_jobStatus = 0;
    int m_verifySelection = 0;  // kToBeVerifiedJobs, kExpiredJobs, or both
    int m_sourceStoreId = 0;    // 0: a plain data verification
    int m_ddbVerifyKind = 0;    // 1 to 4, the job option's raw value
    int m_ddbVerifyFlags = 0;
    int m_incrementalDdb = 0;
    int m_allowBackup = 0;
    int m_defragSavingsPercent = 40;
    int m_oclFlags = 0;
    int m_skipNewBackups = 0;
    bool m_batchingSelected = false;
    int64_t m_lastPopulateTime = 0;  // seconds
    int m_populateIntervalMins = 45;
    int64_t m_verifyFromTime = 0;  // 0: unset
    int64_t m_verifyTillTime = 0;  // 0: unset; kOpenTillTime: open
    std::vector<uint64_t> m_mediaIdList;

    // The copies the job populates: the job's copy alone when it names one
    // and no store, else every copy of the map.
    std::vector<int> copyList() const;

    // --- Dedup-database targets and completion.
    // A target that fails: logs the line for the operation, sets the target's
    // pending reason and the error code kTargetFailed: false.
    bool targetRefused(const char* operation, int messageId, const char* format, ...)
        __attribute__((format(printf, 4, 5)));
    // Records the archive-check status of the job on every copy of the map.
    void updateArchiveCheckStatusOfCopies(int status);
    // --- Job set-up and chunk population: own helpers.
private:
    // What the dedup-database targets of a new attempt leave.
    enum class TargetsResult { Failed, NothingToVerify, Ready };

    bool readVerifySelection(class EvTask& task, const std::string& tag, int jobId);
    bool readMediaList(class EvTask& task, const std::string& tag, int jobId);
    bool readSourceStore(class EvTask& task, const std::string& tag, int jobId);
    bool readDedupDatabaseKind(class EvTask& task, const std::string& tag, int jobId);
    bool readSpaceReclamationOptions(class EvTask& task, const std::string& tag, int jobId);
    void readOrphanChunkPruning(int jobId);
    void readStoreOptions(class EvTask& task, const std::string& tag, int jobId);
    void readDataVerificationOptions(class EvTask& task, const std::string& tag, int jobId);
    bool readCopyProperties(const std::string& tag, int jobId);
    bool markJobsToVerify(const std::vector<int>& copies);
    void markStoreForResync(const std::string& tag, int jobId);
    TargetsResult prepareDedupDatabaseTargets(int jobId, int populateOption);
    bool insertChunksOfCopy(const std::string& tag, int copyId, int stream, bool isNewAttempt, bool pickNewBackups);
    bool segmentChunksOfCopy(const std::string& tag, int copyId);
    // --- Stream readers: the helpers of their operations.
private:
    // Reader creation, or a trial of it, through one creating procedure under the job lock.
    template <class Procedure>
    bool createReadersWith(int jobId, int readersWanted, int jobPhase, bool trial);
    // No reader came from the stream procedure of a job phase: the limit, the
    // error code's own event, or no data.
    void noStreamInPhase(int jobId);
    // Whether the periodic check for new backup jobs is due now.
    bool repopulateCheckDue(int64_t now) const;
    // The periodic check: repopulates when the catalogue asks for it; true when chunks were inserted.
    bool repopulatedWithNewBackups(int jobId, int64_t now);
    // --- Status reports: own helpers.
private:
    // What a dedup-store progress entry of a chunk report says.
    struct StoreProgress {
        int storeId;
        int phase;     // the job phase the reader reports
        int oclFlags;  // orphan-chunk listing flags
        int kindBits;  // the verification kind (kDefragmentation)
        int jobId;
    };

    // One entry of a chunk report, by its type: false only when its handler failed.
    bool handleChunkReportEntry(const AM_ChunkHandler_ReportStatus110Req& request,
                                AM_ChunkHandler_ChunkReportStatus& entry, AM_ChunkHandler_ChunkReportStatus& answer,
                                long long& appSize, long long& backupSize);
    // Adds the report's data to the job's archive-check accounting (throws
    // ZkException without the central server's name).
    void addArchiveCheckAccounting(const AM_ChunkHandler_ReportStatus110Req& request, long long appSize,
                                   long long backupSize);
    void runStoreProgressPass(const StoreProgress& progress, AM_ChunkHandler_ChunkReportStatus& answer);
    void failStoreProgress(AM_ChunkHandler_ChunkReportStatus& answer, int errorCode);
    void updateStoreVerifyTime(const StoreProgress& progress, long long maxChunkId, int storePhase,
                               AM_ChunkHandler_ChunkReportStatus& answer);
    bool orphanChunkPruningAllowed(const StoreProgress& progress);
    void reportCompaction(const StoreProgress& progress, int compactionPhase, class CSIDBClientApi& store,
                          AM_ChunkHandler_ChunkReportStatus& answer);
    void markOrphanChunksListed(const StoreProgress& progress, AM_ChunkHandler_ChunkReportStatus& answer);
};

// Orphan-chunk listing flags a job may carry: bit 0x1 without 0x2 and 0x4,
// or bit 0x1 clear and no bit above 0x3ff.
bool ValidateOCLFlags(int flags);
