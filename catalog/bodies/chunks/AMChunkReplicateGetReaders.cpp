// Body of the procedure AMChunkReplicateGetReaders: the stream readers of an
// auxiliary-copy job, one row per reader and destination copy, with the
// copies, media agents, drive pools and reservations of both sides, by reader
// id and destination copy. The filters: a storage policy (of the source copy),
// a destination copy and a reader (0: any), and the reader status (0: every
// reader; otherwise the rows that hold a reservation, an RC id above 0). A
// drive pool's media group is its first. With markInitialized 1 the rows
// handed out that were created or reserved become initialized.
//
// Inputs: job, storage policy, copy, reader, reader status, markInitialized.
#include "catalog/bodies/streams/ReplicationReaderBodies.h"
#include "catalog/values/StreamReaderStates.h"
#include "platform/db/DBProcRegistry.h"

namespace archmgr::catalog::replicationreaders {
namespace {

using namespace zk::db;
namespace reader = streamreader;

enum Input { kJobId, kPolicyId, kCopyId, kReaderId, kReaderStatus, kMarkInitialized };

// The rows of the filters: ?1 job, ?2 policy, ?3 copy, ?4 reader, ?5 status.
#define READER_ROWS_FILTER                                                                               \
    " S.JobId = ?1 AND (?2 = 0 OR S.SrcCopyId IN (SELECT id FROM archGroupCopy WHERE archGroupId = ?2))" \
    " AND (?3 = 0 OR S.DestCopyId = ?3) AND (?4 = 0 OR S.StreamReaderId = ?4)"                           \
    " AND (?5 = 0 OR S.SrcRCId > 0 OR S.DestRCId > 0)"

constexpr const char* kReadersSql =
    "SELECT S.StreamReaderId, S.Status, COALESCE(G.id, 0), COALESCE(G.name, ''),"
    " S.SrcCopyId, COALESCE(SC.name, ''), COALESCE(SC.flags, 0), COALESCE(SC.dedupeFlags, 0), S.SrcStreamNum,"
    " S.SrcMAId, COALESCE(SM.name, ''), S.SrcDrivePoolId, COALESCE(SP.DrivePoolType, 0),"
    " COALESCE((SELECT MIN(MediaGroupId) FROM MMMediaGroup WHERE DrivePoolId = S.SrcDrivePoolId), 0),"
    " S.SrcReservationId, S.SrcRCId, COALESCE(SC.maxMultiplex, 0),"
    " S.DestCopyId, COALESCE(DC.name, ''), COALESCE(DC.flags, 0), COALESCE(DC.dedupeFlags, 0),"
    " S.DestMAId, COALESCE(DM.name, ''), S.DestDrivePoolId, COALESCE(DP.DrivePoolType, 0), S.DestStreamNum,"
    " COALESCE((SELECT MIN(MediaGroupId) FROM MMMediaGroup WHERE DrivePoolId = S.DestDrivePoolId), 0),"
    " S.DestReservationId, S.DestRCId, S.SegmentId, S.FirstVolumeId, S.FirstChunkId, S.QuadrelId,"
    " COALESCE(DC.encType, 0), COALESCE(DC.encKeyLen, 0), COALESCE(DC.maxMultiplex, 0)"
    " FROM ArchJobStreamStatus S"
    " LEFT JOIN archGroupCopy SC ON SC.id = S.SrcCopyId LEFT JOIN archGroup G ON G.id = SC.archGroupId"
    " LEFT JOIN archGroupCopy DC ON DC.id = S.DestCopyId"
    " LEFT JOIN APP_Client SM ON SM.id = S.SrcMAId LEFT JOIN APP_Client DM ON DM.id = S.DestMAId"
    " LEFT JOIN MMDrivePool SP ON SP.DrivePoolId = S.SrcDrivePoolId"
    " LEFT JOIN MMDrivePool DP ON DP.DrivePoolId = S.DestDrivePoolId"
    " WHERE" READER_ROWS_FILTER " ORDER BY S.StreamReaderId, S.DestCopyId";

// ?6 initialized, ?7 created, ?8 reserved.
constexpr const char* kMarkSql =
    "UPDATE ArchJobStreamStatus AS S SET Status = ?6 WHERE" READER_ROWS_FILTER " AND S.Status IN (?7, ?8)";

#undef READER_ROWS_FILTER

int getReadersBody(ProcCall& call) { return lookUpReaders(call, {}); }

const ProcRegistrar registrar("AMChunkReplicateGetReaders", &getReadersBody, lookUpStatements());

}  // namespace

int lookUpReaders(ProcCall& call, const std::vector<size_t>& droppedColumns) {
    const DBRowValues filters(call.inputs().begin(), call.inputs().begin() + kMarkInitialized);
    std::vector<DBRowValues> rows;
    int rc = call.query(kReadersSql, filters, rows);
    if (rc != DB_OK) return rc;
    for (DBRowValues& row : rows) {
        for (auto column = droppedColumns.rbegin(); column != droppedColumns.rend(); ++column)
            row.erase(row.begin() + static_cast<std::ptrdiff_t>(*column));
        call.yield(std::move(row));
    }
    if (call.intInput(kMarkInitialized) == 0) return DB_OK;
    DBRowValues mark = filters;
    for (int status : {reader::kInitialized, reader::kCreated, reader::kReserved})
        mark.push_back(DBValue(static_cast<long long>(status)));
    return call.exec(kMarkSql, mark);
}

std::vector<std::string> lookUpStatements() { return {kReadersSql, kMarkSql}; }

}  // namespace archmgr::catalog::replicationreaders
