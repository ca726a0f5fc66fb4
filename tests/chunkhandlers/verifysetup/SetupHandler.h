#pragma once
// The verification handler as its set-up tests see it: what the job set-up
// learnt, and a progress answer that the test sets (the dedup-database targets
// of initialize start from it). Scripted procedure bodies record their inputs
// and answer with a set row, none, or a database error.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "chunkhandlers/verify/AMChunkVerifyHandler.h"
#include "platform/db/DBProcRegistry.h"
#include "platform/msg/MediaEntity.h"
#include "tests/chunkhandlers/VerifyFixture.h"
#include "tests/chunkhandlers/population/PopulationHandler.h"

namespace verifytest {

constexpr int kDatabaseFailureReason = 0x0D00003F;
constexpr int kDatabaseFailureCode = 0x10000002;

// Job options of the verification job's task.
constexpr int kVerifySelectionOption = 0x4d476cf6;
constexpr int kMediaListOption = 0x10ca0dbc;
constexpr int kSourceStoreOption = 0x0daef5d7;
constexpr int kDedupDatabaseKindOption = 0x605fd9ed;
constexpr int kRunOrphanChunkListingOption = 0x4bfe4c14;
constexpr int kDefragSavingsOption = 0x6bbc4eae;
constexpr int kIncrementalOption = 0x58f171b6;
constexpr int kPreferredSourceMediaAgentOption = 0x5d399495;
constexpr int kBatchingOption = 0x62a53352;
constexpr int kVerifyFromOption = 0x6b68c203;
constexpr int kVerifyTillOption = 0x1b50ba32;

class SetupHandler : public AMChunkVerifyHandler {
public:
    bool getJobProgress(int, int, long long& total, long long& processed, long long& toBeProcessed) override {
        ++progressCalls;
        total = progressTotal;
        processed = toBeProcessed = 0;
        return progressAnswer;
    }

    int pendingReason() const { return m_messageContainer.GetMessageID(); }
    int copyId() const { return m_archCopyId; }
    int policyId() const { return m_archGroupId; }
    int skipNewBackups() const { return m_skipNewBackups; }
    bool batchingSelected() const { return m_batchingSelected; }
    long long verifyFromTime() const { return m_verifyFromTime; }
    long long verifyTillTime() const { return m_verifyTillTime; }
    long long lastPopulateTime() const { return m_lastPopulateTime; }
    int incrementalDdb() const { return m_incrementalDdb; }
    int preferredSourceMediaAgent() const { return m_preferredSourceMediaAgentId; }
    int defragSavingsPercent() const { return m_defragSavingsPercent; }
    void describeCopy(int copyId, const CopyInfo& info) { m_copyInfoMap[copyId] = info; }
    void setJob(int jobId) { m_jobId = jobId; }

    int progressCalls = 0;
    long long progressTotal = 0;
    bool progressAnswer = true;
};

// Scripted insert and segment procedures (copy input 1) are the population
// tests'; this one stands for the copy properties (copy input 2).
inline Script g_copyScript(2);

// A medium as a job's task lists it: the task writes the media id in field 0
// (index 0, tag 0), whatever our own record calls it.
inline std::string mediaText(long long mediaId) {
    ZkEntities::MediaEntity entity;
    entity.setNumber({0, 0}, mediaId);
    std::string text;
    entity.serialize(text);
    return text;
}

}  // namespace verifytest
