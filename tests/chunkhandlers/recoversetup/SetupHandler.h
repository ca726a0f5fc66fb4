#pragma once
// The recovery handler as its set-up tests see it: what the job set-up learnt
// and the pending reason it left. Scripted bodies of the recovery procedures
// record their inputs and answer with set rows.
#include <string>
#include <vector>

#include "platform/db/DBCallTimeout.h"
#include "platform/db/DBProcRegistry.h"
#include "tests/chunkhandlers/RecoverFixture.h"
#include "tests/support/ProcedureStandIn.h"

namespace recovertest {

constexpr int kDatabaseFailureReason = 0x0D00003F;
constexpr int kDatabaseFailureCode = 0x10000002;
constexpr int kReconstructionFlagsOption = 0x05910693;

class SetupHandler : public AMChunkRecoverDDBHandler {
public:
    int pendingReason() const { return m_messageContainer.GetMessageID(); }
    EvMessageContainer& pendingReasonMessage() { return m_messageContainer; }
    int copyId() const { return m_archCopyId; }
    int policyId() const { return m_archGroupId; }
    void setJob(int jobId) { m_jobId = jobId; }
    void setJobStatus(int status) { m_jobStatus = status; }
    void setQueryTimeout(int seconds) { m_queryTimeout = seconds; }
};

// A stand-in body that records its inputs and query time-out and yields the set
// rows (none when empty).
struct ScriptedRows {
    std::vector<zk::db::DBRowValues> calls;
    std::vector<zk::db::DBRowValues> rows;
    std::vector<int> timeouts;  // of each call, in seconds
};

template <ScriptedRows& script>
int scriptedRowsBody(zk::db::ProcCall& call) {
    script.calls.push_back(call.inputs());
    script.timeouts.push_back(zk::db::runningCallTimeout());
    for (const zk::db::DBRowValues& row : script.rows) call.yield(row);
    return 0;
}

// The reconstruction flags of the job's task (-1 when it has none).
inline long long reconstructionFlags(int jobId = kRecoverJob) {
    unsigned long long flags = 0;
    return EvAdmTask(jobId, 0, nullptr).getOptionULong(kReconstructionFlagsOption, flags) == 0
               ? static_cast<long long>(flags)
               : -1;
}

}  // namespace recovertest
