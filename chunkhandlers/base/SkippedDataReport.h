#pragma once
// What the archive-file selection of a replication job left out, by
// destination copy, deployment and reason (the catalogue's skip rows), and how
// it is reported once the selection is done: operator events of at most ten
// job ids each, a debug line per event and the job's pending reason.
#include <map>
#include <string>

#include "chunkhandlers/replicate/AMChunkReplicateHandler.h"

// The two forms of the selection differ in a few report texts.
enum class SelectionForm { AtOnce, InBatches };

class SkippedData {
public:
    using TextByReason = std::map<int, std::string>;
    using ByDeployment = std::map<int, TextByReason>;

    // Forgets what was recorded for the destination copy.
    void clearCopy(int destCopyId) { m_byCopy.erase(destCopyId); }
    // A skip row: a new entry takes the text as it is (also an empty one); an
    // entry that exists gets "," and the text appended, unless the text is empty.
    void record(int destCopyId, int quadrelId, int reason, const std::string& text);
    const std::map<int, ByDeployment>& byCopy() const { return m_byCopy; }

private:
    std::map<int, ByDeployment> m_byCopy;
};

// Where the reports go.
struct SkippedDataSink {
    EvDebug& log;
    const std::string& tag;
    int jobId;
    EvEvent& event;
    EvMessageContainer& pendingReason;
};

// Reports every destination copy's skipped data in copy id order; the last
// report made is the pending reason that stays.
void reportSkippedData(const SkippedData& skipped,
                       const std::map<int, AMChunkReplicateHandler::CopyInfo>& copies, SelectionForm form,
                       const SkippedDataSink& sink);
