#pragma once
// The verification handler as its set-up tests see it: what the job set-up
// learnt, and a progress answer that the test sets (the dedup-database targets
// of initialize start from it). Scripted procedure bodies record their inputs
// and answer with a set row, none, or a database error.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "chunkhandlers/AMChunkVerifyHandler.h"
#include "platform/db/DBProcRegistry.h"
#include "platform/msg/MediaEntity.h"
#include "tests/chunkhandlers/VerifyFixture.h"

namespace verifytest {

constexpr int kDatabaseFailureReason = 0x0D00003F;
constexpr int kDatabaseFailureCode = 0x10000002;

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
    void describeCopy(int copyId, const PolicyCopyInfo_t& info) { m_copyInfoMap[copyId] = info; }
    void setJob(int jobId) { m_jobId = jobId; }

    int progressCalls = 0;
    long long progressTotal = 0;
    bool progressAnswer = true;
};

// A scripted procedure: the inputs of its calls, its answer row (none while
// empty) and the copy for which it fails with a database error (0: none).
struct Script {
    explicit Script(size_t copyPosition) : copyInput(copyPosition) {}
    void clear() { *this = Script(copyInput); }

    size_t copyInput;
    std::vector<zk::db::DBRowValues> calls;
    zk::db::DBRowValues answer;
    long long failingCopy = 0;
};

inline Script g_insertScript(1), g_segmentScript(1), g_copyScript(2), g_pruningScript(0);

template <Script& script>
int scriptedBody(zk::db::ProcCall& call) {
    script.calls.push_back(call.inputs());
    if (script.failingCopy != 0 && zk::db::asInt64(call.input(script.copyInput)) == script.failingCopy) return 2001;
    if (!script.answer.empty()) call.yield(script.answer);
    return 0;
}

// A medium as a job's task lists it.
inline std::string mediaText(long long mediaId) {
    ZkEntities::MediaEntity entity;
    entity.setNumber(ZkEntities::MediaEntity::kMediaId, mediaId);
    std::string text;
    entity.serialize(text);
    return text;
}

}  // namespace verifytest
