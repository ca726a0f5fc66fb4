// Bodies of the procedures AMChunkVerifyRemoveUnreservedReaders (data
// verification) and AMChunkRecoverDDBRemoveUnreservedReaders (dedup-database
// recovery): delete the stream readers of a job of one of those work tables
// that hold no reservation (no RC id above 0), all of them or those the
// document lists
// ("<StreamReaderList><StreamReader id = "4" /></StreamReaderList>"; no
// element: all). Work rows handed to a deleted reader wait for a reader again.
//
// Inputs: job, document, a number (not used). Output: one row, the number of
// readers deleted, and 0.
#include <string>
#include <vector>

#include "catalog/bodies/chunks/ChunkToRecoverDDBStates.h"
#include "catalog/bodies/chunks/ChunkToVerifyStates.h"
#include "catalog/bodies/streams/StreamReaderListInput.h"
#include "platform/db/DBProcRegistry.h"

namespace archmgr::catalog {
namespace {

using namespace zk::db;
enum Input { kJobId, kReaderList, kReserved };

static_assert(chunktoverify::kNoDestination == 0 && chunktorecoverddb::kNoDestination == 0);
constexpr long long kNoDestination = 0;

// Inputs: job, no destination.
constexpr const char* kUnreservedSql =
    "SELECT StreamReaderId FROM ArchJobStreamStatus WHERE JobId = ? AND DestCopyId = ? AND SrcRCId <= 0";
// Inputs: job, reader, no destination.
constexpr const char* kDeleteSql =
    "DELETE FROM ArchJobStreamStatus WHERE JobId = ? AND StreamReaderId = ? AND DestCopyId = ? AND SrcRCId <= 0";
// The work rows a deleted reader held wait again: the statement of the work
// table (inputs: waiting, job, reader, assigned) and those two states.
struct HeldWork {
    std::string releaseSql;
    long long waiting, assigned;
};

HeldWork heldWork(const std::string& table, long long waiting, long long assigned) {
    return {"UPDATE " + table +
                " SET Status = ?, streamReaderID = 0 WHERE AdminJobId = ? AND streamReaderID = ? AND Status = ?",
            waiting, assigned};
}

const HeldWork kVerifyWork = heldWork("archChunkToVerify2", chunktoverify::kWaiting, chunktoverify::kAssigned);
const HeldWork kRecoverWork =
    heldWork("archChunkToRecoverDDB", chunktorecoverddb::kWaiting, chunktorecoverddb::kAssigned);

DBValue number(long long value) { return DBValue(value); }

// The listed reader ids, or every unreserved reader of the job for an empty list.
int readersToRemove(ProcCall& call, std::vector<long long>& readerIds) {
    const int listed = listedStreamReaders(call, kReaderList, readerIds);
    if (listed != DB_OK || !readerIds.empty()) return listed;
    std::vector<DBRowValues> rows;
    const int rc = call.query(kUnreservedSql, {call.input(kJobId), number(kNoDestination)}, rows);
    for (const DBRowValues& row : rows) readerIds.push_back(asInt64(row[0]));
    return rc;
}

int removeUnreservedReaders(ProcCall& call, const HeldWork& work) {
    std::vector<long long> readerIds;
    int rc = readersToRemove(call, readerIds);
    if (rc != DB_OK) return rc;
    long long removed = 0;
    for (long long readerId : readerIds) {
        rc = call.exec(kDeleteSql, {call.input(kJobId), number(readerId), number(kNoDestination)});
        if (rc != DB_OK) return rc;
        if (call.changes() == 0) continue;
        ++removed;
        rc = call.exec(work.releaseSql,
                       {number(work.waiting), call.input(kJobId), number(readerId), number(work.assigned)});
        if (rc != DB_OK) return rc;
    }
    call.yield({number(removed), number(0)});
    return DB_OK;
}

int removeVerifyReaders(ProcCall& call) { return removeUnreservedReaders(call, kVerifyWork); }
int removeRecoverReaders(ProcCall& call) { return removeUnreservedReaders(call, kRecoverWork); }

const ProcRegistrar verification("AMChunkVerifyRemoveUnreservedReaders", &removeVerifyReaders,
                                 {kUnreservedSql, kDeleteSql, kVerifyWork.releaseSql});
const ProcRegistrar recovery("AMChunkRecoverDDBRemoveUnreservedReaders", &removeRecoverReaders,
                             {kUnreservedSql, kDeleteSql, kRecoverWork.releaseSql});

}  // namespace
}  // namespace archmgr::catalog
