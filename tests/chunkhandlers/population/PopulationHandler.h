#pragma once
// The replication handler as population and sealing see it: a job whose
// destination copies the test describes instead of reading them from the
// catalogue, and scripted procedure bodies that record their inputs and answer
// with one set row, a database error for one copy, or no row.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "chunkhandlers/replicate/AMChunkReplicateHandler.h"
#include "platform/db/DBCallTimeout.h"
#include "platform/db/DBProcRegistry.h"
#include "platform/log/LogCapture.h"
#include "tests/chunkhandlers/ReplicateFixture.h"

namespace replicatetest {

class PopulationHandler : public AMChunkReplicateHandler {
public:
    explicit PopulationHandler(int jobId = kAuxCopyJob) { m_jobId = jobId; }

    void describeCopy(int copyId, const CopyInfo& info) { m_copyInfoMap[copyId] = info; }
    void serveOneCopy(int copyId) { m_archCopyId = copyId; }
    void pickNewBackupData(bool pick) { m_pickNewBackupData = pick; }
    void setQuadrelOrder(int order) { m_quadrelDataOrder = order; }
    void setMinSegmentGB(int gb) { m_minSegmentGB = gb; }
    int pendingReason() const { return m_messageContainer.GetMessageID(); }
    void addMessageArgument(int value) { m_messageContainer << value; }
    size_t messageArguments() const { return m_messageContainer.arguments().size(); }
};

// A dedup destination copy of policy SP1 read from the primary copy.
inline AMChunkReplicateHandler::CopyInfo destinationCopy(const std::string& name, int spFlags = 0,
                                                                 long long copyFlagsExt = 0) {
    AMChunkReplicateHandler::CopyInfo info;
    info.policyName = "SP1";
    info.copyName = name;
    info.srcCopyId = kPrimary;
    info.spFlags = spFlags;
    info.copyFlagsExt = copyFlagsExt;
    info.dedupeFlags = kDedupeFlag;
    return info;
}

// A scripted procedure: its calls' inputs, its answer row (none while empty)
// and the copy for which it fails with a database error (0: none).
struct Script {
    explicit Script(size_t copyPosition) : copyInput(copyPosition) {}
    void clear() { *this = Script(copyInput); }

    size_t copyInput;  // the position of the copy among the inputs
    std::vector<zk::db::DBRowValues> calls;
    std::vector<int> timeouts;  // the query time-out of each call, in seconds
    zk::db::DBRowValues answer;
    long long failingCopy = 0;
};

inline Script g_insertScript(1), g_segmentScript(1), g_sealScript(0);

template <Script& script>
int scriptedBody(zk::db::ProcCall& call) {
    script.calls.push_back(call.inputs());
    script.timeouts.push_back(zk::db::runningCallTimeout());
    if (script.failingCopy != 0 && zk::db::asInt64(call.input(script.copyInput)) == script.failingCopy) return 2001;
    if (!script.answer.empty()) call.yield(script.answer);
    return 0;
}

// The copy of each recorded call.
inline std::vector<long long> copiesCalled(const Script& script) {
    std::vector<long long> copies;
    for (const auto& inputs : script.calls) copies.push_back(zk::db::asInt64(inputs[script.copyInput]));
    return copies;
}

// The captured lines of one tag.
inline std::vector<std::string> linesOf(const zk::log::Capture& capture, const std::string& tag) {
    std::vector<std::string> texts;
    for (const zk::log::Line& line : capture.lines())
        if (line.tag == tag) texts.push_back(line.text);
    return texts;
}

}  // namespace replicatetest
