// Body of the procedure AMChunkReplicateCreateNewReaders: makes stream readers
// for an auxiliary-copy job. A reader reads one source copy and writes every
// destination copy that still has work from it; a job has at most one reader
// of a source copy for each segment with work left (rows waiting, assigned or
// failed) from that source on its busiest destination copy. An auxiliary
// copy's destination has its work from one source copy; a synthetic-full
// job's one destination may have it from several (ReplicationReaderBodies.h). New readers go to the
// source copies in the order of their ids, up to the number asked for, and
// take the ids after the job's highest. A reader is made created, its rows
// naming its copies and the destination copy's dedup store; the job's
// resource manager reserves its streams later.
//
// Inputs: job, a text and two numbers (not used), the number of readers
// wanted, trial (1: make nothing, only name the readers that would be made).
// Output: a row (reader id, 0) per reader; no row when the job has no work
// left; one row (0, 20054) when it has readers for all its work.
#include <algorithm>
#include <map>
#include <vector>

#include "catalog/bodies/streams/ReplicationReaderBodies.h"
#include "catalog/values/ChunkToReplicateStates.h"
#include "catalog/values/StreamReaderStates.h"
#include "platform/base/LocalDeployment.h"
#include "platform/db/DBProcRegistry.h"
#include "platform/seams/Seams.h"

namespace archmgr::catalog::replicationreaders {
namespace {

using namespace zk::db;
namespace work = chunktoreplicate;
namespace reader = streamreader;

enum Input { kJobId, kOptions, kReserved1, kReserved2, kReadersWanted, kTrial };

// Inputs: job, the last destination copy found (each step reads one index entry).
constexpr const char* kNextDestinationSql =
    "SELECT MIN(DestCopyId) FROM ArchChunkToReplicate WHERE AdminJobId = ? AND DestCopyId > ?";
// Inputs: job, destination copy, waiting, assigned, failed: its one source copy.
constexpr const char* kSourceSql =
    "SELECT SrcCopyId FROM ArchChunkToReplicate WHERE AdminJobId = ? AND DestCopyId = ? AND Status IN (?, ?, ?)"
    " LIMIT 1";
// Inputs: job, destination copy, waiting, assigned, failed, source copy, the most worth counting.
constexpr const char* kSegmentsSql =
    "SELECT COUNT(*) FROM (SELECT DISTINCT segmentId FROM ArchChunkToReplicate WHERE AdminJobId = ? AND DestCopyId = ?"
    " AND Status IN (?, ?, ?) AND SrcCopyId = ? LIMIT ?) AS W";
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


DBValue number(long long value) { return DBValue(value); }

// The work left from one source copy.
struct SourceWork {
    long long srcCopyId = 0;
    std::vector<long long> destCopyIds;
    long long segments = 0;  // of its busiest destination copy
    long long readers = 0;   // the job has already
};

DBRowValues workLeft(ProcCall& call, const DBValue& destCopyId) {
    return {call.input(kJobId), destCopyId, number(work::kWaiting), number(work::kAssigned), number(work::kFailed)};
}

SourceWork& sourceOf(std::vector<SourceWork>& sources, long long srcCopyId) {
    for (SourceWork& source : sources)
        if (source.srcCopyId == srcCopyId) return source;
    sources.emplace_back();
    sources.back().srcCopyId = srcCopyId;
    return sources.back();
}

// A destination copy and each source copy of its work. Segments are counted
// only as far as they could matter: the source's readers and those asked for.
int takeDestination(ProcCall& call, const char* sourcesSql, const DBValue& destCopyId,
                    const std::map<long long, long long>& readers, std::vector<SourceWork>& sources) {
    std::vector<DBRowValues> sourceRows;
    int rc = call.query(sourcesSql, workLeft(call, destCopyId), sourceRows);
    for (size_t i = 0; rc == DB_OK && i < sourceRows.size(); ++i) {
        SourceWork& work = sourceOf(sources, asInt64(sourceRows[i][0]));
        const auto held = readers.find(work.srcCopyId);
        work.readers = held == readers.end() ? 0 : held->second;
        DBRowValues params = workLeft(call, destCopyId), segments;
        params.push_back(sourceRows[i][0]);
        params.push_back(number(work.readers + std::max(call.intInput(kReadersWanted), 1LL)));
        if ((rc = call.queryOne(kSegmentsSql, params, segments)) != DB_OK) return rc;
        work.destCopyIds.push_back(asInt64(destCopyId));
        work.segments = std::max(work.segments, asInt64(segments[0]));
    }
    return rc;
}

// The work left by source copy, in the order of the source copies' ids.
int workBySource(ProcCall& call, const char* sourcesSql, std::vector<SourceWork>& sources) {
    std::vector<DBRowValues> rows;
    int rc = call.query(kReadersSql, {call.input(kJobId)}, rows);
    if (rc != DB_OK) return rc;
    std::map<long long, long long> readers;
    for (const DBRowValues& row : rows) readers[asInt64(row[0])] = asInt64(row[1]);
    for (DBValue destCopyId(0LL);;) {
        DBRowValues next;
        if ((rc = call.queryOne(kNextDestinationSql, {call.input(kJobId), destCopyId}, next)) != DB_OK) return rc;
        if (isNull(next[0])) break;
        destCopyId = next[0];
        if ((rc = takeDestination(call, sourcesSql, destCopyId, readers, sources)) != DB_OK) return rc;
    }
    std::sort(sources.begin(), sources.end(),
              [](const SourceWork& a, const SourceWork& b) { return a.srcCopyId < b.srcCopyId; });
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

int createNewReadersBody(ProcCall& call) { return createReaders(call, kSourceSql, call.intInput(kTrial) != 0); }

const ProcRegistrar registrar("AMChunkReplicateCreateNewReaders", &createNewReadersBody,
                              creationStatements(kSourceSql));

}  // namespace

int createReaders(ProcCall& call, const char* sourcesSql, bool trial) {
    std::vector<SourceWork> sources;
    int rc = workBySource(call, sourcesSql, sources);
    if (rc != DB_OK || sources.empty()) return rc;
    DBRowValues last;
    if ((rc = call.queryOne(kLastReaderSql, {call.input(kJobId)}, last)) != DB_OK) return rc;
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

std::vector<std::string> creationStatements(const char* sourcesSql) {
    return {kNextDestinationSql, sourcesSql, kSegmentsSql, kReadersSql, kLastReaderSql, kInsertSql};
}

}  // namespace archmgr::catalog::replicationreaders
