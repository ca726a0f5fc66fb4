// Bodies of the procedures AMChunkVerifyCreateNewReaders and
// AMChunkVerify2CreateNewStream (data verification) and
// AMChunkRecoverDDBCreateNewReaders (dedup-database recovery): make stream
// readers with a source side only for a job of one of those work tables. A
// reader reads one copy; a job has at most one reader of a copy for each
// segment of that copy with work left (rows waiting, assigned or failed).
// New readers go to the copies in the order of their ids, up to the number
// asked for, and take the ids after the job's highest. A reader is one row of
// ArchJobStreamStatus with destination copy 0, made created; the job's
// resource manager reserves its stream later. Both procedures make the same
// readers here: the job phase that chooses between them changes nothing in
// what a reader is.
//
// Inputs of verification: job, a text and two numbers (not used), the number
// of readers wanted, and trial, which the body does not read: the caller runs a
// trial in a transaction that it rolls back. Inputs of recovery: job, the
// number wanted. Output: a row (reader id, 0) per reader; no row when the job
// has no work left; one row (0, 20054) when it has readers for all its work.
#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "catalog/bodies/chunks/ChunkToRecoverDDBStates.h"
#include "catalog/bodies/chunks/ChunkToVerifyStates.h"
#include "catalog/values/StreamReaderStates.h"
#include "platform/base/LocalDeployment.h"
#include "platform/db/DBProcRegistry.h"
#include "platform/seams/Seams.h"

namespace archmgr::catalog {
namespace {

using namespace zk::db;
namespace reader = streamreader;

constexpr size_t kJobId = 0;
// Both work tables give a reader none of their own ids: 0 as destination copy.
static_assert(chunktoverify::kNoDestination == 0 && chunktorecoverddb::kNoDestination == 0);
constexpr long long kNoDestination = 0;

// What tells the work tables apart: their statements, where the number of
// readers wanted stands among the inputs, and the states of work left.
struct ReaderWork {
    std::string nextCopySql;  // inputs: job, the last copy found (each step reads one index entry)
    std::string segmentsSql;  // inputs: job, copy, waiting, assigned, failed, the most worth counting
    size_t readersWantedInput;
    long long waiting, assigned, failed;
};

ReaderWork readerWork(const std::string& table, size_t readersWantedInput, long long waiting, long long assigned,
                      long long failed) {
    return {"SELECT MIN(CopyId) FROM " + table + " WHERE AdminJobId = ? AND CopyId > ?",
            "SELECT COUNT(*) FROM (SELECT DISTINCT segmentId FROM " + table +
                " WHERE AdminJobId = ? AND CopyId = ? AND Status IN (?, ?, ?) LIMIT ?) AS W",
            readersWantedInput, waiting, assigned, failed};
}

const ReaderWork kVerifyWork = readerWork("archChunkToVerify2", 4, chunktoverify::kWaiting, chunktoverify::kAssigned,
                                          chunktoverify::kFailed);
const ReaderWork kRecoverWork = readerWork("archChunkToRecoverDDB", 1, chunktorecoverddb::kWaiting,
                                           chunktorecoverddb::kAssigned, chunktorecoverddb::kFailed);
// Inputs: job, no destination.
constexpr const char* kReadersSql =
    "SELECT SrcCopyId, COUNT(*) FROM ArchJobStreamStatus WHERE JobId = ? AND DestCopyId = ? GROUP BY SrcCopyId";
// Input: job.
constexpr const char* kLastReaderSql =
    "SELECT COALESCE(MAX(StreamReaderId), 0) FROM ArchJobStreamStatus WHERE JobId = ?";
// Inputs: job, copy, no destination, reader, deployment, status, time.
constexpr const char* kInsertSql =
    "INSERT INTO ArchJobStreamStatus (JobId, SrcCopyId, DestCopyId, StreamReaderId, QuadrelId, Status, ModifiedTime)"
    " VALUES (?, ?, ?, ?, ?, ?, ?)";


DBValue number(long long value) { return DBValue(value); }

// The readers that a copy could still have.
struct CopyWork {
    long long copyId = 0;
    long long free = 0;
};

// Segments are counted only as far as they could matter: the copy's readers and those asked for.
int workByCopy(ProcCall& call, const ReaderWork& work, std::vector<CopyWork>& copies) {
    std::vector<DBRowValues> rows;
    int rc = call.query(kReadersSql, {call.input(kJobId), number(kNoDestination)}, rows);
    if (rc != DB_OK) return rc;
    std::map<long long, long long> readers;
    for (const DBRowValues& row : rows) readers[asInt64(row[0])] = asInt64(row[1]);
    const long long wanted = std::max(call.intInput(work.readersWantedInput), 1LL);
    for (DBValue copyId(0LL);;) {
        DBRowValues next, segments;
        if ((rc = call.queryOne(work.nextCopySql, {call.input(kJobId), copyId}, next)) != DB_OK) return rc;
        if (isNull(next[0])) return DB_OK;
        copyId = next[0];
        const long long held = readers.count(asInt64(copyId)) ? readers[asInt64(copyId)] : 0;
        rc = call.queryOne(work.segmentsSql,
                           {call.input(kJobId), copyId, number(work.waiting), number(work.assigned),
                            number(work.failed), number(held + wanted)},
                           segments);
        if (rc != DB_OK) return rc;
        if (asInt64(segments[0]) > 0) copies.push_back({asInt64(copyId), asInt64(segments[0]) - held});
    }
}

int createReaders(ProcCall& call, const ReaderWork& work) {
    std::vector<CopyWork> copies;
    int rc = workByCopy(call, work, copies);
    if (rc != DB_OK || copies.empty()) return rc;
    DBRowValues last;
    if ((rc = call.queryOne(kLastReaderSql, {call.input(kJobId)}, last)) != DB_OK) return rc;
    long long readerId = asInt64(last[0]), wanted = call.intInput(work.readersWantedInput);
    bool atLimit = true;
    for (const CopyWork& copy : copies) {
        for (long long free = copy.free; free > 0; --free) {
            atLimit = false;
            if (wanted <= 0) break;
            ++readerId;
            --wanted;
            rc = call.exec(kInsertSql, {call.input(kJobId), number(copy.copyId), number(kNoDestination),
                                        number(readerId), number(kLocalDeployment), number(reader::kCreated),
                                        number(zk::seams::nowSeconds())});
            if (rc != DB_OK) return rc;
            call.yield({number(readerId), number(0)});
        }
    }
    if (atLimit) call.yield({number(0), number(reader::kReaderLimit)});
    return DB_OK;
}

std::vector<std::string> statements(const ReaderWork& work) {
    return {work.nextCopySql, work.segmentsSql, kReadersSql, kLastReaderSql, kInsertSql};
}

int createVerifyReaders(ProcCall& call) { return createReaders(call, kVerifyWork); }
int createRecoverReaders(ProcCall& call) { return createReaders(call, kRecoverWork); }

const ProcRegistrar readers("AMChunkVerifyCreateNewReaders", &createVerifyReaders, statements(kVerifyWork));
const ProcRegistrar streams("AMChunkVerify2CreateNewStream", &createVerifyReaders, statements(kVerifyWork));
const ProcRegistrar recoveryReaders("AMChunkRecoverDDBCreateNewReaders", &createRecoverReaders,
                                    statements(kRecoverWork));

}  // namespace
}  // namespace archmgr::catalog
