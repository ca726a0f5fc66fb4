#pragma once
// What one call of the archive-file selection of a replication job keeps, at
// once or in batches: the start time and the end date of each destination
// copy, the rows that both forms read alike, and the skipped data they report
// at the end.
#include <cstdint>
#include <string>

#include "catalog/values/CopySelectionAnswers.h"
#include "chunkhandlers/base/SkippedDataReport.h"
#include "chunkhandlers/replicate/AMChunkReplicateHandler.h"

// One row of a selection procedure (both forms answer the same columns).
struct SelectionRow {
    int retVal;
    int errOpId;
    const char* retStr;
    int quadrelId;

    template <class Record>
    static SelectionRow of(const Record& r) {
        return {r.retVal, r.errOpId, r.retStr, r.quadrelId};
    }
};

// The procedure run of one destination copy.
struct SelectionRun {
    int destCopyId;
    int srcCopyId;
    int endDate;  // seconds since 1970, cut to 32 bits as the procedures take it; 0: none
};

class ArchFileSelection {
public:
    using CopyInfo = AMChunkReplicateHandler::CopyInfo;

    // Row statuses.
    static constexpr int kDone = archmgr::catalog::values::kSelectionDone;
    static constexpr int kMoreBatches = archmgr::catalog::values::kMoreBatches;
    static constexpr int kMaxJobsDone = 204;
    static constexpr int kNoDeployment = 130;
    static constexpr int kSeveralDeployments = 131;

    // Reads the clock and the snap deferral for the whole call.
    ArchFileSelection(EvDebug& log, std::string tag, int jobId, SelectionForm form);

    // The properties of a destination copy (empty ones for a copy the job does not know).
    static const CopyInfo& copyInfo(const std::map<int, CopyInfo>& copies, int destCopyId);
    // The run of a destination copy: its end date (on repopulation the job's
    // start when conflicting jobs are queued, replaced by the copy's
    // deferral), its entry of the skipped data cleared.
    SelectionRun startCopy(int destCopyId, const CopyInfo& copy, bool repopulate);

    // A row of a status both forms read alike (0, 130, 131, a skip row): false
    // when it fails the call. successLevel is the debug level of the lines of
    // status 0 (0: written without a level).
    bool takeRow(const SelectionRow& row, const SelectionRun& run, int successLevel);
    void recordSkip(const SelectionRow& row, const SelectionRun& run);

    // Reports the skipped data of every copy.
    void report(const std::map<int, CopyInfo>& copies, EvEvent& event, EvMessageContainer& pendingReason) const;

    EvDebug& log() { return m_log; }
    int jobId() const { return m_jobId; }
    const char* tag() const { return m_tag.c_str(); }

private:
    int64_t conflictingJobsEndDate();

    EvDebug& m_log;
    std::string m_tag;
    int m_jobId;
    SelectionForm m_form;
    int64_t m_startTime;
    unsigned int m_snapDeferMinutes = 0;
    SkippedData m_skipped;
};
