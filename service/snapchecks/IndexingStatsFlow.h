#pragma once
// The flow that the content-indexing (versions 80, 100, 111) and FLA indexing
// progress reports share: in one transaction, add the job's pushed and skipped
// counts to its admin job row and hand the reported archive files to a
// catalogue cursor in self-contained batches of at most 20 rows, gathering
// the job ids the cursor answers; retried on the catalogue's lock time-outs;
// one reply with the job ids in ascending order.
#include <cstdint>
#include <functional>
#include <set>
#include <string>

#include "catalog/access/RowList.h"
#include "service/snapchecks/IndexingStatsMsgs.h"

class ArchiveManagerHX;
class DBtran;

namespace amhx::snapchecks {

// Sends one batch for the storage policy on the transaction and adds the job
// ids of its rows to jobs: 100 when every row was read, else the failure
// (errorText its text).
using IndexingStatsBatchCall = std::function<int(DBtran& tran, int archGroupId, const std::string& rows,
                                                 std::set<int>& jobs, std::string& errorText)>;

struct IndexingStatsReport {
    const char* tag;
    uint64_t jobId;
    uint64_t archGroupId;
    uint64_t numFiles;
    uint64_t skippedItems;
    uint32_t numAfiles;
    const ZKA_ContentIndexingAfileStats_t* afiles;
    bool countersAlways;  // false: counts of zero leave the admin job row alone
    std::function<void(RowListCall& batch, const ZKA_ContentIndexingAfileStats_t& entry)> addRow;
    IndexingStatsBatchCall sendBatch;
    const char* batchFailureLine;  // archGroup, retryCount, rows, error text
    const char* sendFailureLine;
};

// Runs the report and sends its one reply: 0 after the final reply, 2 after
// a failure reply, 0x10000002 when the reply was not sent; the send result
// when no entry had anything to report. A storage policy too wide for its
// column names none: the report is refused (a failure reply) and writes
// nothing; a job too wide has no admin job row to count in.
int runIndexingStatsReport(ArchiveManagerHX& hx, const IndexingStatsReport& report);

// Reads every row of an executed cursor whose rows carry a jobId into jobs:
// the last fetch result (100 when all were read).
template <class Cursor>
int fetchJobIds(Cursor& cursor, std::set<int>& jobs, std::string& errorText) {
    int state = 0;
    int rc;
    while ((rc = getNextRow(cursor, &state, -1, 0)) == 0) jobs.insert(cursor.getDataPtr()->jobId);
    if (rc != 100) errorText = cursor.getErrorStr(rc);
    return rc;
}

}  // namespace amhx::snapchecks
