// Body of the procedure archDataMoverType: who moves the data of an archive
// file on a copy, and the drive pool type of that copy's data path.
// - The copy is the given one, or with copy 0 the primary copy of the archive
//   file's storage policy.
// - The data path is the copy's default one (Flag bit 1 first, then the lowest
//   id), the same one the media-agent look-ups take.
// - o_DrivePoolType is the type of the data path's drive pool (0 without one).
// - o_DataMoverType: 2 when the drive pool is served by an NDMP host (its
//   NDMPHostId is set), the file server then moving the data; 1 when the
//   media agent of the data path moves it itself.
// - o_MMErrorCode: 0, or kNoDataPath when the catalogue cannot tell: no copy
//   (copy 0 and an archive file without a policy) or a copy without a data
//   path. The row is then all zeros but the code.
// The job id is accepted and not read.
#include "Db/Proc/archDataMoverType.h"
#include "platform/db/DBProcRegistry.h"

namespace archmgr::catalog {
namespace {

using namespace zk::db;
namespace col = zkfam::ArchDataMoverType_col;

// Inputs: archive file, deployment.
constexpr const char* kPrimaryCopySql =
    "SELECT G.defaultCopy FROM archFile F JOIN archGroup G ON G.id = F.archGroupId WHERE F.id = ? AND F.quadrelId = ?";
// Input: copy.
constexpr const char* kDataPathSql =
    "SELECT COALESCE(P.DrivePoolType, 0), COALESCE(P.NDMPHostId, 0) FROM MMDataPath DP"
    " LEFT JOIN MMDrivePool P ON P.DrivePoolId = DP.DrivePoolId"
    " WHERE DP.CopyId = ? ORDER BY (DP.Flag & 1) DESC, DP.DataPathId LIMIT 1";

constexpr long long kMediaAgentMover = 1;
constexpr long long kNdmpHostMover = 2;
// The media manager's code for a copy that has no data path.
constexpr long long kNoDataPath = 28;

void yieldRow(ProcCall& call, long long dataMoverType, long long drivePoolType, long long errorCode) {
    DBRowValues row(zkfam::ArchDataMoverType_columnCount, DBValue(0LL));
    row[col::o_DataMoverType] = dataMoverType;
    row[col::o_DrivePoolType] = drivePoolType;
    row[col::o_MMErrorCode] = errorCode;
    call.yield(std::move(row));
}

int dataMoverTypeBody(ProcCall& call) {
    long long copyId = call.intInput(2);
    int rc = DB_OK;
    if (copyId <= 0) {
        DBRowValues primary;
        rc = call.queryOne(kPrimaryCopySql, {call.input(0), call.input(1)}, primary);
        if (rc != DB_OK && rc != DB_NO_DATA) return rc;
        copyId = rc == DB_OK ? asInt64(primary[0]) : 0;
    }
    DBRowValues path;
    rc = copyId > 0 ? call.queryOne(kDataPathSql, {DBValue(copyId)}, path) : DB_NO_DATA;
    if (rc == DB_NO_DATA) {
        yieldRow(call, 0, 0, kNoDataPath);
        return DB_OK;
    }
    if (rc != DB_OK) return rc;
    yieldRow(call, asInt64(path[1]) != 0 ? kNdmpHostMover : kMediaAgentMover, asInt64(path[0]), 0);
    return DB_OK;
}

const ProcRegistrar registrar("archDataMoverType", &dataMoverTypeBody, {kPrimaryCopySql, kDataPathSql});

}  // namespace
}  // namespace archmgr::catalog
