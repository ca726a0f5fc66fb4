// Where a replication copy of a subclient's data goes: the copy, the client
// that receives the data, its folder and whether the copy uses hardware
// snapshots.
#include "service/mediaagents/ReplicationDataPath.h"

#include <string>

#include "Db/Proc/archReplcationDataPathInfo.h"
#include "catalog/access/CatalogReads.h"
#include "frame/ArchiveManagerHX.h"
#include "frame/records/Status.h"
#include "platform/clients/ZKClient.h"
#include "platform/db/DBResult.h"
#include "service/mediaagents/MediaAgentMsgs.h"

namespace {
constexpr int kStatusNoDataPath = 96;
// A single bit, number 26 counted from zero, tested as a mask on the copy's flags.
constexpr int kHardwareSnapshotFlag = 0x4000000;
}  // namespace

namespace amhx::mediaagents {

int readReplicationDataPath(const GetReplicationDataPathInfoHXArgs_t& args, GetReplicationDataPathInfoHXRet_t& path,
                            std::string& error) {
    ArchReplcationDataPathInfo proc(nullptr);
    // Isolation and the three key values have to be set before getOneRow runs the procedure.
    proc.setIsolationType(amhx::kIsolationNoTran);
    proc.setValues(args.appId, args.archGroupId, args.copyId);
    // A missing row leaves here too, as DB_NO_DATA, so the code below can rely on having a row.
    // The caller tells the two cases apart by the code returned.
    if (const int rc = getOneRow(proc, false, -1, 0); rc != zk::db::DB_OK) {
        error = proc.getErrorStr(rc);
        return rc;
    }
    const ArchReplcationDataPathInfo_t& row = *proc.getDataPtr();
    // Going through unsigned int keeps a negative 32-bit id from being sign-extended where
    // unsigned long has 64 bits: -1 becomes 4294967295, not 18446744073709551615.
    ZKClient host(static_cast<unsigned long>(static_cast<unsigned int>(row.o_HostClientId)));
    host.getNetworkHostnameMangled(path.mangledClientName, nullptr);
    path.copyId = row.o_CopyId;
    path.copyFlags = row.o_CopyFlags;
    // Flags 0x4000001 leave 0x4000000 after the mask, giving true; flags 0x1 leave 0, giving
    // false.
    path.useHardwareSnapshot = (row.o_CopyFlags & kHardwareSnapshotFlag) != 0;
    path.hostClientId = row.o_HostClientId;
    path.destFolder = row.o_MountPathName;
    return 0;
}

}  // namespace amhx::mediaagents

// Translates the database result of readReplicationDataPath into a status for the caller, and logs
// the outcome. Both pointers are dereferenced at once, so neither may be null.
int ArchiveManagerHX::GetReplicationDataPathInfo(GetReplicationDataPathInfoHXArgs_t* args,
                                                 GetReplicationDataPathInfoHXRet_t* ret) {
    std::string error;
    const int rc = amhx::mediaagents::readReplicationDataPath(*args, *ret, error);
    // Tested before the general check: DB_NO_DATA also differs from DB_OK and would otherwise be
    // reported as a database error with kStatusFailed.
    if (rc == zk::db::DB_NO_DATA) {
        log().Debug("ArMgrHX::GetReplicationDataPathInfo",
                    "ArMgrHX::GetReplicationDataPathInfo()returned NODATA for appId [%d] archGroupId [%d] copyId [%d]",
                    args->appId, args->archGroupId, args->copyId);
        return kStatusNoDataPath;
    }
    if (rc != zk::db::DB_OK) {
        log().Debug("ArMgrHX::GetReplicationDataPathInfo",
                    "ArMgrHX::GetReplicationDataPathInfo()returned db error for appId [%d] archGroupId [%d] copyId "
                    "[%d]: %s",
                    args->appId, args->archGroupId, args->copyId, error.c_str());
        return amhx::kStatusFailed;
    }
    // Only the success line depends on the logging level; both failures above are logged
    // regardless of it.
    if (diagnosticLogging > 0)
        log().Debug("ArMgrHX::GetReplicationDataPathInfo",
                    "ArMgrHX::GetReplicationDataPathInfo() Returned copyId [%d] useHardwareSnapshot [%d] hostClientId "
                    "[%d] mangledClientName [%s] destFolder [%s] for appId [%d] archGroupId [%d] copyId [%d]",
                    ret->copyId, ret->useHardwareSnapshot ? 1 : 0, ret->hostClientId, ret->mangledClientName.c_str(),
                    ret->destFolder.c_str(), args->appId, args->archGroupId, args->copyId);
    return 0;
}
