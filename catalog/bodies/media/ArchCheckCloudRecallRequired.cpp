// Body of the procedure ArchCheckCloudRecallRequired: a restore must first
// recall its data when the volume lies on cloud storage (mount path type 7) of
// an archive storage class, reached through the volume's media group, drive
// pool and master pool. It answers with one row: error code 0 when a recall is
// needed, else the reason none can be processed (1 no archive storage class,
// 2 an unknown volume) with its text. No workflow or user is preset, and the
// whole volume is recalled, not the index alone. The job, archive file,
// subclient, copy and deployment inputs do not change the answer.
#include <string>

#include "Db/Proc/ArchCheckCloudRecallRequired.h"
#include "platform/db/DBProcRegistry.h"

namespace archmgr::catalog {
namespace {

constexpr const char* kVolumeTierSql =
    "SELECT COALESCE((SELECT MAX(M.IsArchiveStorageClass) FROM MMMediaGroup MG"
    " JOIN MMDrivePool D ON D.DrivePoolId = MG.DrivePoolId"
    " JOIN MMMountPath M ON M.MasterPoolId = D.MasterPoolId AND M.MountPathTypeId = 7"
    " WHERE MG.MediaGroupId = V.MediaGroupId), 0) FROM MMVolume V WHERE V.VolumeId = ?1";

constexpr long long kNotArchiveTier = 1;
constexpr long long kUnknownVolume = 2;

zk::db::DBRowValues answer(long long errorCode, std::string message) {
    namespace out = zkfam::ArchCheckCloudRecallRequired_col;
    zk::db::DBRowValues row(zkfam::ArchCheckCloudRecallRequired_columnCount, 0LL);
    row[out::o_errorCode] = errorCode;
    row[out::o_errorMessage] = std::move(message);
    return row;
}

int cloudRecallRequiredBody(zk::db::ProcCall& call) {
    const long long volumeId = call.intInput(5);
    zk::db::DBRowValues row;
    int rc = call.queryOne(kVolumeTierSql, {volumeId}, row);
    if (rc == zk::db::DB_NO_DATA) {
        call.yield(answer(kUnknownVolume, "Volume [" + std::to_string(volumeId) + "] is not known"));
        return zk::db::DB_OK;
    }
    if (rc != zk::db::DB_OK) return rc;
    if (zk::db::asInt64(row[0]) == 0) {
        call.yield(answer(kNotArchiveTier, "Volume [" + std::to_string(volumeId) +
                                               "] is not on an archive storage class of cloud storage"));
        return zk::db::DB_OK;
    }
    call.yield(answer(0, ""));
    return zk::db::DB_OK;
}

const zk::db::ProcRegistrar registrar("ArchCheckCloudRecallRequired", &cloudRecallRequiredBody, {kVolumeTierSql});

}  // namespace
}  // namespace archmgr::catalog
