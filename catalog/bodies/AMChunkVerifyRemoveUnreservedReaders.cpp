// Body of the procedure AMChunkVerifyRemoveUnreservedReaders: deletes the
// stream readers of a data-verification job that hold no reservation (no RC
// id above 0), all of them or those the document lists
// ("<StreamReaderList><StreamReader id = "4" /></StreamReaderList>"; no
// element: all). Work rows handed to a deleted reader wait for a reader again.
//
// Inputs: job, document, a number (not used). Output: one row, the number of
// readers deleted, and 0.
#include <vector>

#include "catalog/bodies/ChunkToVerifyStates.h"
#include "catalog/bodies/StreamReaderListInput.h"
#include "platform/db/DBProcRegistry.h"

namespace archmgr::catalog {
namespace {

using namespace zk::db;
namespace work = chunktoverify;

enum Input { kJobId, kReaderList, kReserved };

// Inputs: job, no destination.
constexpr const char* kUnreservedSql =
    "SELECT StreamReaderId FROM ArchJobStreamStatus WHERE JobId = ? AND DestCopyId = ? AND SrcRCId <= 0";
// Inputs: job, reader, no destination.
constexpr const char* kDeleteSql =
    "DELETE FROM ArchJobStreamStatus WHERE JobId = ? AND StreamReaderId = ? AND DestCopyId = ? AND SrcRCId <= 0";
// Inputs: waiting, job, reader, assigned.
constexpr const char* kReleaseWorkSql =
    "UPDATE archChunkToVerify2 SET Status = ?, streamReaderID = 0 WHERE AdminJobId = ? AND streamReaderID = ?"
    " AND Status = ?";

DBValue number(long long value) { return DBValue(value); }

// The listed reader ids, or every unreserved reader of the job for an empty list.
int readersToRemove(ProcCall& call, std::vector<long long>& readerIds) {
    const int listed = listedStreamReaders(call, kReaderList, readerIds);
    if (listed != DB_OK || !readerIds.empty()) return listed;
    std::vector<DBRowValues> rows;
    const int rc = call.query(kUnreservedSql, {call.input(kJobId), number(work::kNoDestination)}, rows);
    for (const DBRowValues& row : rows) readerIds.push_back(asInt64(row[0]));
    return rc;
}

int removeUnreservedReadersBody(ProcCall& call) {
    std::vector<long long> readerIds;
    int rc = readersToRemove(call, readerIds);
    if (rc != DB_OK) return rc;
    long long removed = 0;
    for (long long readerId : readerIds) {
        rc = call.exec(kDeleteSql, {call.input(kJobId), number(readerId), number(work::kNoDestination)});
        if (rc != DB_OK) return rc;
        if (call.changes() == 0) continue;
        ++removed;
        rc = call.exec(kReleaseWorkSql,
                       {number(work::kWaiting), call.input(kJobId), number(readerId), number(work::kAssigned)});
        if (rc != DB_OK) return rc;
    }
    call.yield({number(removed), number(0)});
    return DB_OK;
}

const ProcRegistrar registrar("AMChunkVerifyRemoveUnreservedReaders", &removeUnreservedReadersBody,
                              {kUnreservedSql, kDeleteSql, kReleaseWorkSql});

}  // namespace
}  // namespace archmgr::catalog
