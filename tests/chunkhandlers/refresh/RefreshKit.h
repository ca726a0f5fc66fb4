#pragma once
// What the media refresh handler's tests share: the handler with its state
// open to the test, the description of a transitive copy, and scripted
// procedure bodies that record the inputs of each call and answer with the
// rows the test sets, or fail with a database error.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "chunkhandlers/refresh/AMChunkRefreshHandler.h"
#include "platform/db/DBProcRegistry.h"
#include "tests/chunkhandlers/RefreshFixture.h"
#include "tests/support/ProcedureStandIn.h"

namespace refreshtest {

constexpr int kDatabaseError = 0x10000002, kDatabaseMessage = 0xD00003F;
constexpr int kHardError = 2001;

class RefreshHandler : public AMChunkRefreshHandler {
public:
    explicit RefreshHandler(int jobId = kRefreshJob) { m_jobId = jobId; }
    // The job's policy and copy as the job parameters leave them.
    void forJob(int copyId) {
        m_archGroupId = kPolicy;
        m_archCopyId = copyId;
    }
    void describeCopy(int copyId, const CopyInfo& info) { m_copyInfoMap[copyId] = info; }
    int jobCopy() const { return m_archCopyId; }
    int deploymentOrder() const { return m_quadrelDataOrder; }
    bool picksLatestFulls() const { return m_pickLatestFullJobs; }
    int messageId() const { return m_messageContainer.GetMessageID(); }
    size_t messageArgCount() const { return m_messageContainer.arguments().size(); }
    void setMessageId(int id) { m_messageContainer.SetMessageID(id, true); }
    void addMessageArg(const char* text) { m_messageContainer << text; }
    void setPickNewBackupData(bool pick) { m_pickNewBackupData = pick; }
    void setLastPopulateTime(long long time) { m_lastPopulateTime = time; }
    void setJobStatus(int status) { m_jobStatus = status; }
};

// A transitive copy of policy SP1 fed by a source copy.
inline AMChunkReplicateHandler::CopyInfo transitiveCopy(int srcCopyId, const std::string& name,
                                                                int type = kTransitiveCopyType) {
    AMChunkReplicateHandler::CopyInfo info;
    info.policyName = "SP1";
    info.copyName = name;
    info.archGroupId = kPolicy;
    info.srcCopyId = srcCopyId;
    info.copyType = type;
    return info;
}

// A scripted procedure: the inputs of its calls, the rows it answers each
// call with, and a database error it fails with instead (0: none).
struct Script {
    std::vector<zk::db::DBRowValues> calls;
    std::vector<zk::db::DBRowValues> rows;
    int failure = 0;
};

template <Script& script>
int scriptedBody(zk::db::ProcCall& call) {
    script.calls.push_back(call.inputs());
    if (script.failure != 0) return script.failure;
    for (const zk::db::DBRowValues& row : script.rows) call.yield(row);
    return 0;
}

// Input i of each recorded call.
inline std::vector<long long> inputsAt(const Script& script, size_t i) {
    std::vector<long long> values;
    for (const auto& inputs : script.calls) values.push_back(zk::db::asInt64(inputs[i]));
    return values;
}

// The captured lines of one tag.
inline std::vector<std::string> linesOf(const zk::log::Capture& capture, const std::string& tag) {
    std::vector<std::string> texts;
    for (const zk::log::Line& line : capture.lines())
        if (line.tag == tag) texts.push_back(line.text);
    return texts;
}

// The text arguments of an event.
inline std::vector<std::string> textsOf(const zk::log::Event& event) {
    std::vector<std::string> texts;
    for (const zk::log::EventArg& arg : event.args) texts.push_back(arg.bytes.substr(0, arg.bytes.find('\0')));
    return texts;
}

}  // namespace refreshtest
