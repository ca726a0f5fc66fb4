// Body of the procedure AMChunkReplicateCreateNewReaders: makes stream readers
// for an auxiliary-copy job. A reader reads one source copy and writes every
// destination copy that still has work from it; a job has at most one reader
// of a source copy for each segment with work left (rows waiting, assigned or
// failed) of that source's busiest destination copy. New readers go to the
// source copies in the order of their ids, up to the number asked for, and
// take the ids after the job's highest. A reader is made created, its rows
// naming its copies and the destination copy's dedup store; the job's
// resource manager reserves its streams later.
//
// Inputs: job, a text and two numbers (not used), the number of readers
// wanted, trial (1: make nothing, only name the readers that would be made).
// Output: a row (reader id, 0) per reader; no row when the job has no work
// left; one row (0, 20054) when it has readers for all its work.
#include <vector>

#include "catalog/bodies/ChunkToReplicateStates.h"
#include "catalog/bodies/StreamReaderStates.h"
#include "platform/db/DBProcRegistry.h"
#include "platform/seams/Seams.h"

namespace archmgr::catalog {
namespace {

using namespace zk::db;
namespace work = chunktoreplicate;
namespace reader = streamreader;

enum Input { kJobId, kOptions, kReserved1, kReserved2, kReadersWanted, kTrial };

// Inputs: job, waiting, assigned, failed.
constexpr const char* kWorkSql =
    "SELECT SrcCopyId, DestCopyId, COUNT(DISTINCT segmentId) FROM ArchChunkToReplicate"
    " WHERE AdminJobId = ? AND Status IN (?, ?, ?) GROUP BY SrcCopyId, DestCopyId ORDER BY SrcCopyId, DestCopyId";
// Input: job.
constexpr const char* kReadersSql =
    "SELECT SrcCopyId, COUNT(DISTINCT StreamReaderId) FROM ArchJobStreamStatus WHERE JobId = ? GROUP BY SrcCopyId";
// Input: job.
constexpr const char* kLastReaderSql =
    "SELECT COALESCE(MAX(StreamReaderId), 0) FROM ArchJobStreamStatus WHERE JobId = ?";
// ?1 job, ?2 source copy, ?3 destination copy, ?4 reader, ?5 deployment, ?6 status, ?7 time.
constexpr const char* kInsertSql =
    "INSERT INTO ArchJobStreamStatus (JobId, SrcCopyId, DestCopyId, StreamReaderId, QuadrelId, Status, ModifiedTime,"
    " destSIDBStoreId) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7,"
    " COALESCE((SELECT SIDBStoreId FROM archGroupCopy WHERE id = ?3), 0))";

constexpr long long kLocalDeployment = 2;

DBValue number(long long value) { return DBValue(value); }

// The work left from one source copy.
struct SourceWork {
    long long srcCopyId = 0;
    std::vector<long long> destCopyIds;
    long long segments = 0;  // of its busiest destination copy
    long long readers = 0;   // the job has already
};

int workBySource(ProcCall& call, std::vector<SourceWork>& sources) {
    std::vector<DBRowValues> rows;
    int rc = call.query(
        kWorkSql, {call.input(kJobId), number(work::kWaiting), number(work::kAssigned), number(work::kFailed)}, rows);
    if (rc != DB_OK) return rc;
    for (const DBRowValues& row : rows) {
        if (sources.empty() || sources.back().srcCopyId != asInt64(row[0])) {
            sources.emplace_back();
            sources.back().srcCopyId = asInt64(row[0]);
        }
        sources.back().destCopyIds.push_back(asInt64(row[1]));
        if (asInt64(row[2]) > sources.back().segments) sources.back().segments = asInt64(row[2]);
    }
    std::vector<DBRowValues> readers;
    if ((rc = call.query(kReadersSql, {call.input(kJobId)}, readers)) != DB_OK) return rc;
    for (const DBRowValues& row : readers)
        for (SourceWork& source : sources)
            if (source.srcCopyId == asInt64(row[0])) source.readers = asInt64(row[1]);
    return DB_OK;
}

int makeReader(ProcCall& call, const SourceWork& source, long long readerId) {
    for (long long destCopyId : source.destCopyIds) {
        const int rc = call.exec(
            kInsertSql, {call.input(kJobId), DBValue(source.srcCopyId), DBValue(destCopyId), DBValue(readerId),
                         DBValue(kLocalDeployment), number(reader::kCreated), number(zk::seams::nowSeconds())});
        if (rc != DB_OK) return rc;
    }
    return DB_OK;
}

int createNewReadersBody(ProcCall& call) {
    std::vector<SourceWork> sources;
    int rc = workBySource(call, sources);
    if (rc != DB_OK || sources.empty()) return rc;
    DBRowValues last;
    if ((rc = call.queryOne(kLastReaderSql, {call.input(kJobId)}, last)) != DB_OK) return rc;
    const bool trial = call.intInput(kTrial) != 0;
    long long readerId = asInt64(last[0]), wanted = call.intInput(kReadersWanted);
    bool atLimit = true;
    for (const SourceWork& source : sources) {
        for (long long free = source.segments - source.readers; free > 0; --free) {
            atLimit = false;
            if (wanted <= 0) break;
            ++readerId;
            --wanted;
            if (!trial && (rc = makeReader(call, source, readerId)) != DB_OK) return rc;
            call.yield({DBValue(readerId), DBValue(0LL)});
        }
    }
    if (atLimit) call.yield({DBValue(0LL), number(reader::kReaderLimit)});
    return DB_OK;
}

const ProcRegistrar registrar("AMChunkReplicateCreateNewReaders", &createNewReadersBody,
                              {kWorkSql, kReadersSql, kLastReaderSql, kInsertSql});

}  // namespace
}  // namespace archmgr::catalog
