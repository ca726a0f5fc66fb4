// Body of the procedures AMChunkVerifyGetReaders and
// AMChunkRecoverDDBGetReaders: the stream readers of a data-verification or
// dedup-database recovery job (readers with a source side only), one row per
// reader (its row of ArchJobStreamStatus with destination copy 0), with the
// copy it reads, its media agent, drive pool and reservation, by reader id. The
// destination columns are 0 and empty. The filters: a storage policy and a copy
// (of the copy read) and a reader (0: any), and the reader status (0: every
// reader; otherwise the readers that hold a reservation, an RC id above 0). A
// drive pool's media group is its first. With markInitialized 1 the readers
// handed out that were created or reserved become initialized.
//
// Inputs: job, storage policy, copy, reader, reader status, markInitialized.
#include "catalog/bodies/chunks/ChunkToVerifyStates.h"
#include "catalog/values/StreamReaderStates.h"
#include "platform/db/DBProcRegistry.h"

namespace archmgr::catalog {
namespace {

using namespace zk::db;
namespace reader = streamreader;

enum Input { kJobId, kPolicyId, kCopyId, kReaderId, kReaderStatus, kMarkInitialized };

// The rows of the filters: ?1 job, ?2 policy, ?3 copy, ?4 reader, ?5 status, ?6 no destination.
#define VERIFY_READERS_FILTER                                                                            \
    " S.JobId = ?1 AND S.DestCopyId = ?6"                                                                \
    " AND (?2 = 0 OR S.SrcCopyId IN (SELECT id FROM archGroupCopy WHERE archGroupId = ?2))"               \
    " AND (?3 = 0 OR S.SrcCopyId = ?3) AND (?4 = 0 OR S.StreamReaderId = ?4) AND (?5 = 0 OR S.SrcRCId > 0)"

constexpr const char* kReadersSql =
    "SELECT S.StreamReaderId, S.Status, COALESCE(G.id, 0), COALESCE(G.name, ''),"
    " S.SrcCopyId, COALESCE(SC.name, ''), COALESCE(SC.flags, 0), COALESCE(SC.dedupeFlags, 0), S.SrcStreamNum,"
    " S.SrcMAId, COALESCE(SM.name, ''), S.SrcDrivePoolId, COALESCE(SP.DrivePoolType, 0),"
    " COALESCE((SELECT MIN(MediaGroupId) FROM MMMediaGroup WHERE DrivePoolId = S.SrcDrivePoolId), 0),"
    " S.SrcReservationId, S.SrcRCId, 0, '', 0, 0, 0, '', 0, 0, 0, 0, 0, S.DestRCId,"
    " S.SegmentId, S.FirstVolumeId, S.FirstChunkId, S.QuadrelId, 0, 0"
    " FROM ArchJobStreamStatus S"
    " LEFT JOIN archGroupCopy SC ON SC.id = S.SrcCopyId LEFT JOIN archGroup G ON G.id = SC.archGroupId"
    " LEFT JOIN APP_Client SM ON SM.id = S.SrcMAId LEFT JOIN MMDrivePool SP ON SP.DrivePoolId = S.SrcDrivePoolId"
    " WHERE" VERIFY_READERS_FILTER " ORDER BY S.StreamReaderId";

// ?7 initialized, ?8 created, ?9 reserved.
constexpr const char* kMarkSql =
    "UPDATE ArchJobStreamStatus AS S SET Status = ?7 WHERE" VERIFY_READERS_FILTER " AND S.Status IN (?8, ?9)";

#undef VERIFY_READERS_FILTER

int getReadersBody(ProcCall& call) {
    DBRowValues filters(call.inputs().begin(), call.inputs().begin() + kMarkInitialized);
    filters.push_back(DBValue(static_cast<long long>(chunktoverify::kNoDestination)));
    std::vector<DBRowValues> rows;
    int rc = call.query(kReadersSql, filters, rows);
    if (rc != DB_OK) return rc;
    for (DBRowValues& row : rows) call.yield(std::move(row));
    if (call.intInput(kMarkInitialized) == 0) return DB_OK;
    DBRowValues mark = filters;
    for (int status : {reader::kInitialized, reader::kCreated, reader::kReserved})
        mark.push_back(DBValue(static_cast<long long>(status)));
    return call.exec(kMarkSql, mark);
}

const ProcRegistrar verification("AMChunkVerifyGetReaders", &getReadersBody, {kReadersSql, kMarkSql});
const ProcRegistrar recovery("AMChunkRecoverDDBGetReaders", &getReadersBody, {kReadersSql, kMarkSql});

}  // namespace
}  // namespace archmgr::catalog
