#pragma once
// The recovery history of dedup stores as the statistics reports use it: the
// running recovery job of a store, the history row that a report goes to, and
// the addition of a report's counts to that row.
#include <cstdint>
#include <optional>
#include <string>

class EvDebug;

namespace amhx::recoverystats {

// A report's row (store, recovery job, deployment, sub-store) and its counts.
struct RecoveryReport {
    int storeId = 0;
    int adminJobId = 0;
    int quadrelId = 0;
    int subStoreId = 0;
    int64_t allPrimaryEntries = 0;
    int64_t allSecondaryEntries = 0;
    int64_t newPrimaryEntries = 0;
    int64_t newSecondaryEntries = 0;
};

// The result of one catalogue step and the database's text for it.
struct HistoryResult {
    int code = 0;
    std::string error;
};

// The running recovery job of the store in the local deployment, or nothing
// after logging "Encountered a DB error for SIDBStoreId [%d]: %s" (also when
// the store has none) under the tag and the job id of the request.
std::optional<int> findRecoveryJob(EvDebug& log, const char* tag, int logJobId, int storeId);

// The sub-store of the job's first history row in the deployment in key order
// (of the given sub-store's row, when one is named): 0 with the sub-store,
// 100 when there is none, or the read's error.
HistoryResult readHistoryRow(int adminJobId, int quadrelId, std::optional<int> subStoreId, int& rowSubStoreId);

// Adds the report's counts to its row and makes the row its store's, in one
// statement that also makes the row on the first report: reports that arrive
// together add up.
HistoryResult addToHistory(const RecoveryReport& report);

}  // namespace amhx::recoverystats
