// Bodies of the procedures that hand out the streams reserved for a backup
// job and give them back: archGetAllocatedStream takes one stream of the job's
// reservations on a copy that is not in use, archResetAllocatedStream sets a
// stream not in use again by its resource id.
//
// The reservations are the media manager's MMResourceToJob rows (with their
// MMResource); a stream is in use while its row's InUse is 1.
#include <string>
#include <vector>

#include "platform/db/DBProcRegistry.h"

namespace archmgr::catalog {
namespace {

using zk::db::DBRowValues;
using zk::db::DBValue;

// Taking the stream is one statement, so that two sessions (of this process
// or another) never take the same one: it holds the write lock from the read
// of the free streams to the mark. Of the job's free streams for the client's
// token on the copy, the earliest reservation goes first.
const std::string kTakeSql =
    "UPDATE MMResourceToJob SET InUse = 1 WHERE ReservationId = ("
    "SELECT a.ReservationId FROM MMResourceToJob a JOIN MMResource b ON b.ReservationId = a.ReservationId"
    " WHERE a.JobId_l = ?1 AND a.ClientTokenId = ?2 AND a.InUse = 0 AND a.RCID > 0 AND b.CopyId = ?3"
    " ORDER BY a.ReservationId LIMIT 1) RETURNING ReservationId";

const std::string kStreamSql =
    "SELECT COALESCE(g.archGroupId, 0), b.CopyId, b.StreamId, a.RCID, a.ReservationId, b.VolumeId, b.MediaId,"
    " b.DriveId, b.ClientId, b.DrivePoolId, COALESCE(p.DrivePoolType, 0), b.MasterPoolId, b.MediaGroupId,"
    " COALESCE(m.LibraryId, 0), 0, COALESCE(h.Attribute, 0), COALESCE(c.name, ''), COALESCE(l.AliasName, ''),"
    " COALESCE((SELECT s.SIDBStoreId FROM archCopySIDBStore s WHERE s.CopyId = b.CopyId ORDER BY s.SIDBStoreId"
    " LIMIT 1), 0)"
    " FROM MMResourceToJob a JOIN MMResource b ON b.ReservationId = a.ReservationId"
    " LEFT JOIN archGroupCopy g ON g.id = b.CopyId LEFT JOIN MMDrivePool p ON p.DrivePoolId = b.DrivePoolId"
    " LEFT JOIN MMMasterPool m ON m.MasterPoolId = b.MasterPoolId LEFT JOIN MMLibrary l ON l.LibraryId = m.LibraryId"
    " LEFT JOIN MMHost h ON h.ClientId = b.ClientId LEFT JOIN APP_Client c ON c.id = b.ClientId"
    " WHERE a.ReservationId = ?1";

// The row of an exhausted reservation: every number 0 (o_RCID 0 says so).
DBRowValues noStream() {
    DBRowValues row(19, DBValue(0LL));
    row[16] = DBValue(std::string());
    row[17] = DBValue(std::string());
    return row;
}

int getAllocatedStreamBody(zk::db::ProcCall& call) {
    DBRowValues taken;
    int rc = call.queryOne(kTakeSql, {call.intInput(0), call.intInput(2), call.intInput(1)}, taken);
    if (rc == zk::db::DB_NO_DATA) {
        call.yield(noStream());
        return zk::db::DB_OK;
    }
    if (rc != zk::db::DB_OK) return rc;
    DBRowValues stream;
    if ((rc = call.queryOne(kStreamSql, {taken[0]}, stream)) != zk::db::DB_OK) return rc;
    call.yield(std::move(stream));
    return zk::db::DB_OK;
}

// The stream of the job with the resource id in the media group.
const std::string kResetSql =
    "UPDATE MMResourceToJob SET InUse = 0 WHERE JobId_l = ?1 AND RCID = ?3 AND EXISTS ("
    "SELECT 1 FROM MMResource b WHERE b.ReservationId = MMResourceToJob.ReservationId AND b.MediaGroupId = ?2)";

// o_errorCode of a reset that found no such stream of the job.
constexpr long long kNoSuchStream = 1;

int resetAllocatedStreamBody(zk::db::ProcCall& call) {
    const long long rcid = call.intInput(2);
    if (int rc = call.exec(kResetSql, {call.intInput(0), call.intInput(1), rcid})) return rc;
    const long long rows = call.changes();
    call.yield({DBValue(rcid), DBValue(rows > 0 ? 0LL : kNoSuchStream), DBValue(rows)});
    return zk::db::DB_OK;
}

const zk::db::ProcRegistrar allocation("archGetAllocatedStream", &getAllocatedStreamBody, {kTakeSql, kStreamSql});
const zk::db::ProcRegistrar reset("archResetAllocatedStream", &resetAllocatedStreamBody, {kResetSql});

}  // namespace
}  // namespace archmgr::catalog
