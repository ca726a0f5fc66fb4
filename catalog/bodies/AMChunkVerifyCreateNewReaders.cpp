// Bodies of the procedures AMChunkVerifyCreateNewReaders and
// AMChunkVerify2CreateNewStream: make stream readers for a data-verification
// job. A reader reads one copy; a job has at most one reader of a copy for
// each segment of that copy with work left (rows waiting, assigned or failed).
// New readers go to the copies in the order of their ids, up to the number
// asked for, and take the ids after the job's highest. A reader is one row of
// ArchJobStreamStatus with destination copy 0, made created; the job's
// resource manager reserves its stream later. Both procedures make the same
// readers here: the job phase that chooses between them changes nothing in
// what a reader is.
//
// Inputs: job, a text and two numbers (not used), the number of readers
// wanted, and trial, which the body does not read: the caller runs a trial in
// a transaction that it rolls back. Output: a row (reader id, 0) per reader;
// no row when the job has no work left; one row (0, 20054) when it has
// readers for all its work.
#include <algorithm>
#include <map>
#include <vector>

#include "catalog/bodies/ChunkToVerifyStates.h"
#include "catalog/bodies/StreamReaderStates.h"
#include "platform/db/DBProcRegistry.h"
#include "platform/seams/Seams.h"

namespace archmgr::catalog {
namespace {

using namespace zk::db;
namespace work = chunktoverify;
namespace reader = streamreader;

enum Input { kJobId, kOptions, kReserved1, kReserved2, kReadersWanted };

// Inputs: job, the last copy found (each step reads one index entry).
constexpr const char* kNextCopySql =
    "SELECT MIN(CopyId) FROM archChunkToVerify2 WHERE AdminJobId = ? AND CopyId > ?";
// Inputs: job, copy, waiting, assigned, failed, the most worth counting.
constexpr const char* kSegmentsSql =
    "SELECT COUNT(*) FROM (SELECT DISTINCT segmentId FROM archChunkToVerify2 WHERE AdminJobId = ? AND CopyId = ?"
    " AND Status IN (?, ?, ?) LIMIT ?) AS W";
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

constexpr long long kLocalDeployment = 2;

DBValue number(long long value) { return DBValue(value); }

// The readers that a copy could still have.
struct CopyWork {
    long long copyId = 0;
    long long free = 0;
};

// Segments are counted only as far as they could matter: the copy's readers and those asked for.
int workByCopy(ProcCall& call, std::vector<CopyWork>& copies) {
    std::vector<DBRowValues> rows;
    int rc = call.query(kReadersSql, {call.input(kJobId), number(work::kNoDestination)}, rows);
    if (rc != DB_OK) return rc;
    std::map<long long, long long> readers;
    for (const DBRowValues& row : rows) readers[asInt64(row[0])] = asInt64(row[1]);
    const long long wanted = std::max(call.intInput(kReadersWanted), 1LL);
    for (DBValue copyId(0LL);;) {
        DBRowValues next, segments;
        if ((rc = call.queryOne(kNextCopySql, {call.input(kJobId), copyId}, next)) != DB_OK) return rc;
        if (isNull(next[0])) return DB_OK;
        copyId = next[0];
        const long long held = readers.count(asInt64(copyId)) ? readers[asInt64(copyId)] : 0;
        rc = call.queryOne(kSegmentsSql,
                           {call.input(kJobId), copyId, number(work::kWaiting), number(work::kAssigned),
                            number(work::kFailed), number(held + wanted)},
                           segments);
        if (rc != DB_OK) return rc;
        if (asInt64(segments[0]) > 0) copies.push_back({asInt64(copyId), asInt64(segments[0]) - held});
    }
}

int createNewReadersBody(ProcCall& call) {
    std::vector<CopyWork> copies;
    int rc = workByCopy(call, copies);
    if (rc != DB_OK || copies.empty()) return rc;
    DBRowValues last;
    if ((rc = call.queryOne(kLastReaderSql, {call.input(kJobId)}, last)) != DB_OK) return rc;
    long long readerId = asInt64(last[0]), wanted = call.intInput(kReadersWanted);
    bool atLimit = true;
    for (const CopyWork& copy : copies) {
        for (long long free = copy.free; free > 0; --free) {
            atLimit = false;
            if (wanted <= 0) break;
            ++readerId;
            --wanted;
            rc = call.exec(kInsertSql, {call.input(kJobId), number(copy.copyId), number(work::kNoDestination),
                                        number(readerId), number(kLocalDeployment), number(reader::kCreated),
                                        number(zk::seams::nowSeconds())});
            if (rc != DB_OK) return rc;
            call.yield({number(readerId), number(0)});
        }
    }
    if (atLimit) call.yield({number(0), number(reader::kReaderLimit)});
    return DB_OK;
}

const std::vector<std::string> kStatements = {kNextCopySql, kSegmentsSql, kReadersSql, kLastReaderSql, kInsertSql};
const ProcRegistrar readers("AMChunkVerifyCreateNewReaders", &createNewReadersBody, kStatements);
const ProcRegistrar streams("AMChunkVerify2CreateNewStream", &createNewReadersBody, kStatements);

}  // namespace
}  // namespace archmgr::catalog
