#pragma once
// What the selection tests share: a handler whose destination copies and
// settings the test sets, a scripted body for either selection procedure
// (rows, then an optional failure of the next fetch; its inputs and query
// time-out recorded),
// sleeps counted on the seam, and operator events and the pending reason as
// texts.
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "chunkhandlers/replicate/AMChunkReplicateHandler.h"
#include "platform/db/DBCallTimeout.h"
#include "platform/db/DBFaults.h"
#include "platform/db/DBProcRegistry.h"
#include "tests/chunkhandlers/ReplicateFixture.h"
#include "tests/support/ProcedureStandIn.h"

namespace selectiontest {

using namespace replicatetest;

class SelectionHandler : public AMChunkReplicateHandler {
public:
    SelectionHandler() { m_jobId = kAuxCopyJob; }

    // A destination copy of the job, named "SP1/copy<id>".
    CopyInfo& destCopy(int copyId, int srcCopyId = kPrimary) {
        CopyInfo& info = m_copyInfoMap[copyId];
        info.policyName = "SP1";
        info.copyName = "copy" + std::to_string(copyId);
        info.archGroupId = kPolicy;
        info.srcCopyId = srcCopyId;
        return info;
    }
    void setPickNewBackupData(bool on) { m_pickNewBackupData = on; }
    void setCopyNeedsRepopulate(bool on) { m_copyNeedsRepopulate = on; }
    void setQuadrelDataOrder(int order) { m_quadrelDataOrder = order; }
    void setMoreBatches(bool on) { m_moreBatchesToPopulate = on; }

    int pendingReason() const { return m_messageContainer.GetMessageID(); }
    const std::vector<zk::log::EventArg>& pendingArgs() const { return m_messageContainer.arguments(); }
};

// Event or message arguments as one text: texts as they are, 32-bit numbers in
// decimal, joined by "|".
inline std::string argsText(const std::vector<zk::log::EventArg>& args) {
    std::string text;
    for (const zk::log::EventArg& arg : args) {
        if (!text.empty()) text += "|";
        if (arg.kind == 11) {
            text += arg.bytes;
        } else {
            uint32_t value = 0;
            for (size_t i = 0; i < arg.bytes.size() && i < 4; ++i)
                value |= static_cast<uint32_t>(static_cast<unsigned char>(arg.bytes[i])) << (8 * i);
            text += std::to_string(static_cast<int32_t>(value));
        }
    }
    return text;
}

struct ScriptedRow {
    ScriptedRow(int status, int reason = 0, std::string text = "", int deployment = 0)
        : retVal(status), errOpId(reason), retStr(std::move(text)), quadrelId(deployment) {}
    int retVal;
    int errOpId;
    std::string retStr;
    int quadrelId;
};

// One run of the procedure: its rows, then (when failure is not 0) the fetch
// after them fails with failure.
struct ScriptedRun {
    std::vector<ScriptedRow> rows;
    int failure = 0;
};

inline std::deque<ScriptedRun> g_runs;  // one per call, in order; none left: no rows
inline std::vector<zk::db::DBRowValues> g_inputs;
inline std::vector<int> g_timeouts;  // the query time-out of each call, in seconds

inline int scriptedSelection(zk::db::ProcCall& call) {
    g_inputs.push_back(call.inputs());
    g_timeouts.push_back(zk::db::runningCallTimeout());
    if (g_runs.empty()) return 0;
    const ScriptedRun run = g_runs.front();
    g_runs.pop_front();
    for (const ScriptedRow& row : run.rows)
        call.yield({static_cast<long long>(row.retVal), static_cast<long long>(row.errOpId), row.retStr,
                    static_cast<long long>(row.quadrelId)});
    if (run.failure)
        zk::db::faults::injectAfter(zk::db::faults::Point::Fetch, static_cast<int>(run.rows.size()), run.failure);
    return 0;
}

// The procedure of each form.
constexpr const char* kAtOnce = "AddToBeCopiedAfilesByCopy";
constexpr const char* kInBatches = "AddToBeCopiedAfilesByCopyInBatches";

class SelectionTest : public ReplicateTest {
protected:
    SelectionTest() {
        g_runs.clear();
        g_inputs.clear();
        g_timeouts.clear();
        zk::seams::setSleeper([this](uint64_t ms) { sleeps.push_back(ms); });
        zk::seams::setRandom([] { return 2000u; });
    }
    ~SelectionTest() override {
        for (const char* key : {"AUXCOPY_DEFER_SNAP_COPY_MINUTES", "ARCHIVE_DB_MAX_RETRY_TIMES"})
            zk::settings::erase("Hubrix", key);
    }

    // Runs the form of the procedure's name over the copies.
    bool select(const char* procedure, std::vector<int> copies, bool repopulate = false,
                bool newBackupJobsOnly = false) {
        AMChunkReplicateHandler::CopyList list(copies.begin(), copies.end());
        return std::string(procedure) == kInBatches
                   ? handler->populateToBeReplicatedArchFilesInBatches(list, repopulate, newBackupJobsOnly)
                   : handler->populateToBeReplicatedArchFiles(list, repopulate, newBackupJobsOnly);
    }

    // "severity id args" of every operator event raised.
    std::vector<std::string> events() const {
        std::vector<std::string> texts;
        char id[16];
        for (const zk::log::Event& e : capture.events()) {
            snprintf(id, sizeof id, "0x%X", static_cast<unsigned>(e.messageId));
            texts.push_back(e.severity + " " + id + " " + argsText(e.args));
        }
        return texts;
    }
    std::string pendingReason() const {
        char id[16];
        snprintf(id, sizeof id, "0x%X", static_cast<unsigned>(handler->pendingReason()));
        return std::string(id) + " " + argsText(handler->pendingArgs());
    }

    std::unique_ptr<SelectionHandler> handler = std::make_unique<SelectionHandler>();
    std::vector<uint64_t> sleeps;
};

}  // namespace selectiontest
