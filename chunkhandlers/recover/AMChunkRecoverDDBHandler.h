#pragma once
// The chunk handler of dedup-database recovery jobs: rebuilds the database of
// a dedup store (its sub-stores) by reading back the volumes of the copy that
// wrote into that store. initialize turns the copy's volumes into work rows
// of the catalogue (archChunkToRecoverDDB), one batch per call; the batches
// that remain go to the populator service, which runs them through
// initializeFromPopulator on a handler of its own. A reader has a source side
// only and takes volume ranges with their chunks; its volume reports mark the
// chunks read or failed.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "catalog/values/PolicyFlags.h"
#include "chunkhandlers/base/AMChunkHandler.h"
#include "chunkhandlers/base/PolicyCopyInfo.h"
#include "frame/records/EventIds.h"

class AMChunkRecoverDDBHandler : public AMChunkHandler {
public:
    // One copy the job reads from, as archChunktoRecoverDDBCopyProperties gives it.
    struct CopyInfo : PolicyCopyInfo {
        int srcCopyId = 0;
        int SIDBStoreId = 0;
    };

    // mode of initialize: a run whose copies are read by dynamic stream allocation.
    static constexpr int kDynamicStreamMode = 1;
    // Storage policy flag of a copy read by dynamic stream allocation.
    static constexpr int kDynamicStreamAllocation = archmgr::catalog::values::kDynamicStreamAllocation;
    // The reader kind of this handler's readers.
    static constexpr int kRecoveryReaderKind = 26;
    // Job options: the store whose database the job rebuilds; the reconstruction flags.
    static constexpr int kSourceStoreOption = 0x69F072D5;
    static constexpr int kReconstructionFlagsOption = 0x05910693;
    static constexpr int kFullReconstruction = 0x1;
    // Copy dedup flag: enabled for dedup-database synchronisation.
    static constexpr int kDedupDatabaseSync = 0x2000000;
    // A copy not enabled for dedup-database synchronisation: pending reason, error code.
    static constexpr int kCopyNotSyncedMessage = 0x0D00007C;
    static constexpr int kCopyNotSyncedError = 0x10000004;
    // populateOption of a repopulation.
    static constexpr int kRepopulateOption = 1000;
    // A finished job that skipped aged data (completed with errors).
    static constexpr int kSkippedAgedDataEvent = amhx::kEventSkippedAgedData;
    // The named lock of the batched volume population.
    static constexpr const char* kRecoveryLockName = "ArchChunkToRecoverDDB";

    AMChunkRecoverDDBHandler();
    ~AMChunkRecoverDDBHandler() override;
    AMChunkRecoverDDBHandler& operator=(const AMChunkRecoverDDBHandler& other);

    // --- The interface, in the base's table order.
    bool initialize(int jobId, int mode, int populateOption, ZKOpType opType, bool newAttempt) override;
    void updateOnAttemptEnd(ZKJobStatus, long) override {}
    bool checkForJobCompletion(int& status, bool resetPartial, bool doRepopulate) override;
    bool isNewStreamReaderPossible(int jobId) override;
    using AMChunkHandler::isNewStreamReaderPossible;
    bool getAllocatedResources(int jobId, std::map<int, AMStreamReaderInfo>& readers) override;
    bool getSourceMediaAgentListByJob(int jobId, int copyId, std::map<int, std::string>& mediaAgents) override;
    // A recovery reader writes no copy: no destination media agents.
    bool getDestinationMediaAgentListByJob(int, int, std::map<int, std::string>& mediaAgents) override {
        mediaAgents.clear();
        return true;
    }
    int getJobStatus() override { return m_jobStatus; }
    bool getJobProgress(int jobId, int selector, long long& totalData, long long& dataProcessed,
                        long long& dataToProcess) override;
    using AMChunkHandler::getJobProgress;
    bool getAllocatedResourcesForMA(int jobId, std::map<int, AMStreamReaderInfo>& readers) override;
    bool getNextChunks(int jobId, int streamReaderId, int, int, AMStreamReaderInfo& reader) override;
    // Chunk reports are not this handler's: refused.
    bool reportStatus(AM_ChunkHandler_ReportStatus110Req*, AM_ChunkHandler_ReportStatus110Resp*) override {
        return false;
    }
    bool reportStatus(AM_ChunkHandler_VolReportStatusReq* request,
                      AM_ChunkHandler_VolReportStatusResp* response) override;
    // Per-reader chunk reports are not this handler's: refused.
    bool reportStatus(AM_ChunkHandler_ChunkReportPerReaderStatusReq*,
                      AM_ChunkHandler_ChunkReportPerReaderStatusResp*) override {
        return false;
    }
    bool initializeFromPopulator(RuderAdurare::SprellCopyPopulatorArgs args) override;
    bool isReaderAvailableForReservation(int jobId) override;
    bool createNewReaders(int jobId, int readersWanted, bool trial) override;
    void setIsInitialized(bool initialized) override { m_isInitialized = initialized; }
    bool getJobParameters(int jobId) override;
    // First of this class's own virtual operations.
    virtual bool getStreamReaderInfo(int jobId, int storagePolicyId, int copyId, int streamReaderId, int readerStatus,
                                     bool markInitialized, std::map<int, AMStreamReaderInfo>& readers);

    // --- Volume population.
    // The full-reconstruction check, one insert batch for the job's copy, and
    // the segmentation of each copy of the list.
    bool setVolumesToRecoverDDB(const std::vector<int>& copyIds, bool isNewAttempt, int populateOption);
    // The insert and segment steps for one copy, under the population lock every handler shares.
    bool setVolumesToRecoverDDBByStream(int srcCopyId, int srcStream, bool isNewAttempt, int populateOption);

    // --- Stream readers.
    // Deletes the job's readers that hold no reservation (all, or those of the list).
    bool removeUnreservedReaders(int jobId, const std::vector<int>* readerIds);
    // The volume population again for every copy of the map.
    bool repopulate(bool resetPartial);

    // --- Volume reports.
    // One reader's volume report written into the work list; always true
    // (the outcome is in the request entry's status).
    bool handleReportStatus(uint64_t jobId, AM_ChunkHandler_VolReportPerReaderStatus* requestEntry,
                            AM_ChunkHandler_VolReportPerReaderStatus* responseEntry);

    // --- What the job set-up learnt (read by tests and the controller's logs).
    const std::map<int, CopyInfo>& copyInfoMap() const { return m_copyInfoMap; }
    bool isInitialized() const { return m_isInitialized; }
    int sourceStoreId() const { return m_sourceStoreId; }

protected:
    std::map<int, CopyInfo> m_copyInfoMap;  // by copy id
    bool m_isInitialized = false;
    int m_jobStatus = 0;
    int m_sourceStoreId = 0;  // 0: the job names no store

    // The copies of the map, ascending.
    std::vector<int> mapCopies() const;
    // --- Set-up, population, populator and completion: own helpers.
private:
    // The copy that feeds the job's store replaces the task's copy; false
    // (logged, pending reason set) when none can be read or it does not
    // synchronise its dedup database.
    bool readSourceStoreCopy(const std::string& tag, int jobId);
    // The copies the job reads from into m_copyInfoMap: false after a fetch
    // error or a row that says the job cannot run (logged).
    bool readCopyProperties(const std::string& tag, int jobId);
    // Turns the job into a full reconstruction when a corrupted sub-store has
    // no restorable backup of its database and the setting allows it: false
    // when a read or the write-back failed (logged).
    bool checkFullReconstruction();
    // Whether every corrupted sub-store can be restored from its last
    // database backup: false in failed when a read failed (logged).
    bool corruptedSubStoresRestorable(bool& failed);
    // The population lock of that name around one insert for a copy: false
    // when it failed (logged). With batches, a batch that leaves more is
    // recorded for the populator service.
    bool insertVolumesOfCopy(const std::string& tag, const char* lockName, int copyId, int stream, bool isNewAttempt,
                             int populateOption, bool withBatches);
    // The population lock of that name around one segment call for a copy:
    // false when it failed (logged).
    bool segmentVolumesOfCopy(const std::string& tag, const char* lockName, int copyId);
    // Notes a batch left for the populator service: the job and the copy in
    // the populator arguments, and the more-batches flag.
    void recordMoreBatches(int copyId);
};
