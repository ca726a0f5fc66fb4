#pragma once
// The chunk handler of synthetic-full jobs: a backup job that builds a new
// full backup out of data that earlier backups already wrote. The job's
// backup row names the copy it writes (the destination); the copies holding
// the data to read are its source copies. initialize turns each source copy's
// data into work rows of the catalogue for the destination; readers read a
// source copy and write the destination, and report what failed.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "catalog/values/PolicyFlags.h"
#include "chunkhandlers/base/AMChunkHandler.h"
#include "chunkhandlers/base/PolicyCopyInfo.h"
#include "frame/records/EventIds.h"

class AMChunkSFHandler : public AMChunkHandler {
public:
    // One source copy of the job, as archChunkToSFCopyProperties gives it.
    struct CopyInfo : PolicyCopyInfo {
        int destCopyId = 0;  // the destination copy the catalogue pairs with it
    };

    // Storage policy flag of a copy read by dynamic stream allocation.
    static constexpr int kDynamicStreamAllocation = archmgr::catalog::values::kDynamicStreamAllocation;
    // The reader kind of this handler's readers.
    static constexpr int kSyntheticFullReaderKind = 7;
    // The insert could not update the chunks' copy status; a later population retries.
    static constexpr int kStatusUpdateRetried = 132;
    static constexpr int kStatusUpdateRetriedMessage = 0x50000094;
    // A finished job that skipped aged data (completed with errors).
    static constexpr int kSkippedAgedDataEvent = amhx::kEventSkippedAgedData;

    AMChunkSFHandler();
    ~AMChunkSFHandler() override;
    AMChunkSFHandler& operator=(const AMChunkSFHandler& other);

    // --- The interface, in the base's table order.
    bool initialize(int jobId, int mode, int populateOption, ZKOpType opType, bool newAttempt) override;
    void updateOnAttemptEnd(ZKJobStatus, long) override {}
    bool checkForJobCompletion(int& status, bool resetPartial, bool doRepopulate) override;
    bool isNewStreamReaderPossible(int jobId) override;
    using AMChunkHandler::isNewStreamReaderPossible;
    bool getAllocatedResources(int jobId, std::map<int, AMStreamReaderInfo>& readers) override;
    bool getSourceMediaAgentListByJob(int jobId, int copyId, std::map<int, std::string>& mediaAgents) override;
    bool getDestinationMediaAgentListByJob(int jobId, int copyId, std::map<int, std::string>& mediaAgents) override;
    int getJobStatus() override { return m_jobStatus; }
    bool getJobProgress(int jobId, int selector, long long& totalData, long long& dataProcessed,
                        long long& dataToProcess) override;
    using AMChunkHandler::getJobProgress;
    bool getAllocatedResourcesForMA(int jobId, std::map<int, AMStreamReaderInfo>& readers) override;
    bool getNextChunks(int jobId, int streamReaderId, int, int, AMStreamReaderInfo& reader) override;
    bool reportStatus(AM_ChunkHandler_ReportStatus110Req* request,
                      AM_ChunkHandler_ReportStatus110Resp* response) override;
    // Volume reports are not this handler's: accepted and ignored.
    bool reportStatus(AM_ChunkHandler_VolReportStatusReq*, AM_ChunkHandler_VolReportStatusResp*) override {
        return true;
    }
    // Per-reader chunk reports are not this handler's: refused.
    bool reportStatus(AM_ChunkHandler_ChunkReportPerReaderStatusReq*,
                      AM_ChunkHandler_ChunkReportPerReaderStatusResp*) override {
        return false;
    }
    bool isReaderAvailableForReservation(int jobId) override;
    bool createNewReaders(int jobId, int readersWanted, bool trial) override;
    bool getJobParameters(int jobId) override;
    // First of this class's own virtual operations.
    virtual bool getStreamReaderInfo(int jobId, int storagePolicyId, int copyId, int streamReaderId, int readerStatus,
                                     bool markInitialized, std::map<int, AMStreamReaderInfo>& readers);

    // --- Chunk population.
    // Populates each source copy of the list in order, for the destination
    // copy: false at the first failure.
    bool setChunksToSF(const std::vector<int>& srcCopyIds, bool isNewAttempt);
    // The insert and segment steps of one source copy.
    bool setChunksToSFByStream(int destCopyId, int srcCopyId, bool isNewAttempt);

    // --- Stream readers.
    // Deletes the job's readers that hold no reservation (all, or those of the list).
    bool removeUnreservedReaders(int jobId, const std::vector<int>* readerIds);

    // --- Reports and completion.
    // Records a failed chunk for each destination copy concerned and answers
    // it in the response entry: false only when the entry lacks a source or a
    // destination (responseStatus 1).
    bool handleFailReportStatus(uint64_t jobId, uint64_t readerId, AM_ChunkHandler_ChunkReportStatus* requestEntry,
                                AM_ChunkHandler_ChunkReportStatus* responseEntry, uint64_t& responseStatus);
    // Refreshes the copy information of the job's archive files, then
    // populates every source copy again.
    bool repopulate(bool resetPartial);

    // --- What the job set-up learnt (read by tests and the controller's logs).
    const std::map<int, CopyInfo>& copyInfoMap() const { return m_copyInfoMap; }
    bool isInitialized() const { return m_isInitialized; }

protected:
    std::map<int, CopyInfo> m_copyInfoMap;  // source copies by copy id
    bool m_isInitialized = false;
    int m_jobStatus = 0;

    // The source copies to populate: the keys of the map, ascending.
    std::vector<int> sourceCopies() const;
    // --- Set-up and population: own helpers.
private:
    // The destination copy of the job's running-backup row: its first target
    // copy, else its storage policy's default copy.
    bool readDestinationCopy(const std::string& tag, int jobId);
    // The job's source copies into m_copyInfoMap.
    bool readSourceCopies(const std::string& tag, int jobId);
    // The insert step of one source copy: false on a failure (logged).
    bool insertChunksOfCopy(const std::string& tag, int destCopyId, int srcCopyId, bool isNewAttempt);
    // The segment step of one source copy: false on a failure (logged).
    bool segmentChunksOfCopy(const std::string& tag, int srcCopyId);
    // --- Readers and hand-out: own helpers.
private:
    // --- Reports and completion: own helpers.
private:
};
