// Body of the procedure archChunkToReplicateHandleFailedReportStatus: a
// stream reader failed to copy a chunk to a destination copy. The chunk's work
// rows of the job and copy that the reader holds become failed, with the
// failed side's first failure value (else its second) as their error code,
// and wait for a reader again; rows the reader no longer holds (handed to
// another reader, copied or skipped meanwhile) are left alone, so that a late
// report cannot take a chunk away from the reader now copying it. Both
// failure types are recorded alike.
//
// The reply names the failed side: for the source, the medium of the chunk's
// volume (barcode, type, library, mount path) and the reader's source media
// agent; for the destination, the library of the reader's destination drive
// pool and its destination media agent. Then the storage policy, the failed
// side's copy and the backup jobs of the chunk's rows, as "1,2,3".
//
// Inputs: job, chunk, chunk deployment, source copy and stream, destination
// copy and stream, reader, failed on the source (1) or the destination (0),
// the two failure values, report type, flags. Output: one row, o_error 0.
#include <string>
#include <vector>

#include "catalog/bodies/chunks/ChunkSourceNames.h"
#include "catalog/bodies/chunks/ChunkToReplicateFailure.h"
#include "catalog/values/ChunkToReplicateStates.h"

namespace archmgr::catalog {
namespace {

using namespace zk::db;
namespace state = chunktoreplicate;

enum Input {
    kJobId,
    kChunkId,
    kChunkQuadrelId,
    kSrcCopyId,
    kSrcStreamNum,
    kDestCopyId,
    kDestStreamNum,
    kReaderId,
    kFailedOnSource,
    kFailureValue1,
    kFailureValue2,
    kReportType,
    kFlags
};

// Inputs: failed, error code, job, chunk, chunk deployment, destination copy, assigned, reader.
constexpr const char* kFailSql =
    "UPDATE ArchChunkToReplicate SET Status = ?, ErrorCode = ?, streamReaderID = 0"
    " WHERE AdminJobId = ? AND ArchChunkId = ? AND ChunkQuadrelId = ? AND DestCopyId = ? AND Status = ?"
    " AND streamReaderID = ?";

// Inputs: job, chunk, chunk deployment, destination copy.
constexpr const char* kBackupJobsSql =
    "SELECT DISTINCT BackupJobId FROM ArchChunkToReplicate"
    " WHERE AdminJobId = ? AND ArchChunkId = ? AND ChunkQuadrelId = ? AND DestCopyId = ? ORDER BY BackupJobId";

// The names of a side: barcode, library, media type, mount path, policy, copy, media agent.
enum Name { kBarcode, kLibrary, kMediaType, kMountPath, kPolicy, kCopy, kMediaAgent };

// Inputs: job, reader, destination copy.
constexpr const char* kDestinationNamesSql =
    "SELECT '', COALESCE(L.AliasName, ''), 0, '', COALESCE(G.name, ''), C.name, COALESCE(CL.name, '')"
    " FROM archGroupCopy C"
    " LEFT JOIN archGroup G ON G.id = C.archGroupId"
    " LEFT JOIN ArchJobStreamStatus R ON R.JobId = ? AND R.StreamReaderId = ? AND R.DestCopyId = C.id"
    " LEFT JOIN APP_Client CL ON CL.id = R.DestMAId"
    " LEFT JOIN MMDrivePool DP ON DP.DrivePoolId = R.DestDrivePoolId"
    " LEFT JOIN MMMasterPool MAP ON MAP.MasterPoolId = DP.MasterPoolId"
    " LEFT JOIN MMLibrary L ON L.LibraryId = MAP.LibraryId"
    " WHERE C.id = ?";

long long errorCodeOf(ProcCall& call) {
    const long long first = call.intInput(kFailureValue1);
    return first != 0 ? first : call.intInput(kFailureValue2);
}

int recordFailure(ProcCall& call) {
    return call.exec(kFailSql,
                     {DBValue(static_cast<long long>(state::kFailed)), DBValue(errorCodeOf(call)), call.input(kJobId),
                      call.input(kChunkId), call.input(kChunkQuadrelId), call.input(kDestCopyId),
                      DBValue(static_cast<long long>(state::kAssigned)), call.input(kReaderId)});
}

// The names of the failed side; empty names when its copy is unknown.
int failedSideNames(ProcCall& call, DBRowValues& names) {
    const int rc = call.intInput(kFailedOnSource) != 0
                       ? call.queryOne(kChunkSourceNamesSql,
                                       {call.input(kChunkId), call.input(kChunkQuadrelId), call.input(kJobId),
                                        call.input(kReaderId), call.input(kDestCopyId), call.input(kSrcCopyId)},
                                       names)
                       : call.queryOne(kDestinationNamesSql,
                                       {call.input(kJobId), call.input(kReaderId), call.input(kDestCopyId)}, names);
    if (rc == DB_NO_DATA)
        names = {std::string(), std::string(), 0LL, std::string(), std::string(), std::string(), std::string()};
    return rc == DB_NO_DATA ? DB_OK : rc;
}

int backupJobIds(ProcCall& call, std::string& text) {
    std::vector<DBRowValues> jobs;
    const int rc = call.query(
        kBackupJobsSql,
        {call.input(kJobId), call.input(kChunkId), call.input(kChunkQuadrelId), call.input(kDestCopyId)}, jobs);
    for (const DBRowValues& job : jobs) text += (text.empty() ? "" : ",") + std::to_string(asInt64(job[0]));
    return rc;
}

}  // namespace

int recordFailedChunkCopy(ProcCall& call) {
    DBRowValues names;
    std::string jobIds;
    int rc = recordFailure(call);
    if (rc == DB_OK) rc = failedSideNames(call, names);
    if (rc == DB_OK) rc = backupJobIds(call, jobIds);
    if (rc != DB_OK) return rc;
    call.yield({0LL, std::string(), names[kBarcode], names[kLibrary], names[kMediaType], names[kMountPath],
                names[kPolicy], names[kCopy], names[kMediaAgent], jobIds});
    return DB_OK;
}

std::vector<std::string> recordFailedChunkCopyStatements() {
    return {kFailSql, kBackupJobsSql, kChunkSourceNamesSql, kDestinationNamesSql};
}

namespace {
const ProcRegistrar registrar("archChunkToReplicateHandleFailedReportStatus", &recordFailedChunkCopy,
                              recordFailedChunkCopyStatements());
}  // namespace

}  // namespace archmgr::catalog
