// Where a replication copy of a subclient's data goes: the copy, the client
// that receives the data, its folder and whether the copy uses hardware
// snapshots.
#include "Db/Proc/archReplcationDataPathInfo.h"
#include "catalog/access/CatalogReads.h"
#include "frame/ArchiveManagerHX.h"
#include "frame/records/Status.h"
#include "platform/clients/ZKClient.h"
#include "platform/db/DBResult.h"
#include "service/mediaagents/MediaAgentMsgs.h"

namespace {
constexpr int kStatusNoDataPath = 96;
constexpr int kHardwareSnapshotFlag = 0x4000000;
}  // namespace

int ArchiveManagerHX::GetReplicationDataPathInfo(GetReplicationDataPathInfoHXArgs_t* args,
                                                 GetReplicationDataPathInfoHXRet_t* ret) {
    ArchReplcationDataPathInfo proc(nullptr);
    proc.setIsolationType(amhx::kIsolationNoTran);
    proc.setValues(args->appId, args->archGroupId, args->copyId);
    const int rc = getOneRow(proc, false, -1, 0);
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
                    args->appId, args->archGroupId, args->copyId, proc.getErrorStr(rc));
        return amhx::kStatusFailed;
    }
    const ArchReplcationDataPathInfo_t& row = *proc.getDataPtr();
    ZKClient host(static_cast<unsigned long>(static_cast<unsigned int>(row.o_HostClientId)));
    host.getNetworkHostnameMangled(ret->mangledClientName, nullptr);
    ret->copyId = row.o_CopyId;
    ret->copyFlags = row.o_CopyFlags;
    ret->useHardwareSnapshot = (row.o_CopyFlags & kHardwareSnapshotFlag) != 0;
    ret->hostClientId = row.o_HostClientId;
    ret->destFolder = row.o_MountPathName;
    if (diagnosticLogging > 0)
        log().Debug("ArMgrHX::GetReplicationDataPathInfo",
                    "ArMgrHX::GetReplicationDataPathInfo() Returned copyId [%d] useHardwareSnapshot [%d] hostClientId "
                    "[%d] mangledClientName [%s] destFolder [%s] for appId [%d] archGroupId [%d] copyId [%d]",
                    ret->copyId, ret->useHardwareSnapshot ? 1 : 0, ret->hostClientId, ret->mangledClientName.c_str(),
                    ret->destFolder.c_str(), args->appId, args->archGroupId, args->copyId);
    return 0;
}
