#pragma once
// A replication handler for the tests of its set-up: the reader check and the
// completion check answer as the test scripts them, and the members that the
// set-up fills can be read.
#include <vector>

#include "chunkhandlers/replicate/AMChunkReplicateHandler.h"

namespace replicatetest {

class SetupHandler : public AMChunkReplicateHandler {
public:
    // One answer of isNewStreamReaderPossible per call; false once they run out.
    std::vector<bool> readerAnswers;
    int readerCalls = 0;
    std::vector<int> readerJobs;  // the job of each call
    // The completion check: whether it works and the status it leaves.
    bool completionWorks = true;
    int completionStatus = 0;
    int completionCalls = 0;
    bool completionReset = false;
    bool completionRepopulate = false;

    bool isNewStreamReaderPossible(int jobId) override {
        readerJobs.push_back(jobId);
        const size_t call = static_cast<size_t>(readerCalls++);
        return call < readerAnswers.size() && readerAnswers[call];
    }
    bool checkForJobCompletion(int& status, bool resetPartialChunks, bool repopulateFirst) override {
        ++completionCalls;
        completionReset = resetPartialChunks;
        completionRepopulate = repopulateFirst;
        if (completionWorks) status = completionStatus;
        return completionWorks;
    }

    // The job and its parameters, as initialize reads them before its steps.
    bool jobParameters(int jobId) {
        m_jobId = jobId;
        return getJobParameters(jobId);
    }

    int quadrelDataOrder() const { return m_quadrelDataOrder; }
    bool startNewMedia() const { return m_startNewMedia; }
    bool waitForAllCopyResources() const { return m_waitForAllCopyResources; }
    int preferredSourceMediaAgentId() const { return m_preferredSourceMediaAgentId; }
    bool pickLatestFullJobs() const { return m_pickLatestFullJobs; }
    bool copyNeedsRepopulate() const { return m_copyNeedsRepopulate; }
    bool moreBatchesToPopulate() const { return m_moreBatchesToPopulate; }
    void setMoreBatchesToPopulate(bool more) { m_moreBatchesToPopulate = more; }
    long long lastPopulateTime() const { return m_lastPopulateTime; }
    bool isInitialized() const { return m_isInitialized; }
    int messageId() const { return m_messageContainer.GetMessageID(); }
    RuderAdurare::SprellCopyPopulatorArgs& populatorArgs() { return m_populatorArgs; }
};

}  // namespace replicatetest
