// Body of the procedure AMChunkReplicateRemoveUnreservedReaders: deletes the
// stream readers of an auxiliary-copy job that hold no reservation (no RC id
// above 0 on any of their rows), all of them or those the document lists
// ("<StreamReaderList><StreamReader id = "4" /></StreamReaderList>"; no
// element: all). Work rows handed to a deleted reader wait for a reader again.
//
// Inputs: job, document, a number (not used). Output: one row, the number of
// readers deleted, and 0.
#include <vector>

#include "catalog/bodies/streams/ReplicationReaderBodies.h"
#include "catalog/bodies/streams/StreamReaderListInput.h"
#include "catalog/values/ChunkToReplicateStates.h"
#include "platform/db/DBProcRegistry.h"

namespace archmgr::catalog::replicationreaders {
namespace {

using namespace zk::db;
namespace work = chunktoreplicate;

enum Input { kJobId, kReaderList, kReserved };

// Input: job.
constexpr const char* kUnreservedSql =
    "SELECT StreamReaderId FROM ArchJobStreamStatus WHERE JobId = ? GROUP BY StreamReaderId"
    " HAVING MAX(SrcRCId) <= 0 AND MAX(DestRCId) <= 0";
// Inputs: job, reader.
constexpr const char* kDeleteSql =
    "DELETE FROM ArchJobStreamStatus WHERE JobId = ?1 AND StreamReaderId = ?2 AND NOT EXISTS (SELECT 1"
    " FROM ArchJobStreamStatus R WHERE R.JobId = ?1 AND R.StreamReaderId = ?2 AND (R.SrcRCId > 0 OR R.DestRCId > 0))";
// Inputs: waiting, job, reader, assigned.
constexpr const char* kReleaseWorkSql =
    "UPDATE ArchChunkToReplicate SET Status = ?, streamReaderID = 0 WHERE AdminJobId = ? AND streamReaderID = ?"
    " AND Status = ?";

// The listed reader ids, or every unreserved reader of the job for an empty list.
int readersToRemove(ProcCall& call, std::vector<long long>& readerIds) {
    const int listed = listedStreamReaders(call, kReaderList, readerIds);
    if (listed != DB_OK || !readerIds.empty()) return listed;
    std::vector<DBRowValues> rows;
    const int rc = call.query(kUnreservedSql, {call.input(kJobId)}, rows);
    for (const DBRowValues& row : rows) readerIds.push_back(asInt64(row[0]));
    return rc;
}

const ProcRegistrar registrar("AMChunkReplicateRemoveUnreservedReaders", &removeUnreservedReaders,
                              removalStatements());

}  // namespace

int removeUnreservedReaders(ProcCall& call) {
    std::vector<long long> readerIds;
    int rc = readersToRemove(call, readerIds);
    if (rc != DB_OK) return rc;
    long long removed = 0;
    for (long long readerId : readerIds) {
        if ((rc = call.exec(kDeleteSql, {call.input(kJobId), DBValue(readerId)})) != DB_OK) return rc;
        if (call.changes() == 0) continue;
        ++removed;
        rc = call.exec(kReleaseWorkSql, {DBValue(static_cast<long long>(work::kWaiting)), call.input(kJobId),
                                         DBValue(readerId), DBValue(static_cast<long long>(work::kAssigned))});
        if (rc != DB_OK) return rc;
    }
    call.yield({DBValue(removed), DBValue(0LL)});
    return DB_OK;
}

std::vector<std::string> removalStatements() { return {kUnreservedSql, kDeleteSql, kReleaseWorkSql}; }

}  // namespace archmgr::catalog::replicationreaders
