// The interface pair of a transfer between two clients: the catalogue's
// procedure takes the configured pairs in turn; without one, the clients'
// network host names.
#include "Db/Proc/archPipePairRoundRobin.h"
#include "catalog/access/CatalogReads.h"
#include "frame/ArchiveManagerHX.h"
#include "frame/records/Status.h"
#include "platform/clients/ZKClient.h"
#include "platform/db/DBResult.h"
#include "service/mediaagents/MediaAgentMsgs.h"

using amhx::columns32;

int ArchiveManagerHX::getPipePairByRoundRobin(GetPipePairByRoundRobinArgs_t* args, GetPipePairByRoundRobinRet_t* ret) {
    ArchPipePairRoundRobin proc(nullptr);
    const auto ids = columns32(args->srcClientId, args->destClientId, args->jobId, args->reserved, args->configLookup);
    int state = 0;
    int rc = zk::db::DB_NO_DATA;  // ids too wide for their columns name no pair
    if (ids) {
        const auto [src, dest, job, reserved, configLookup] = *ids;
        proc.setValues(src, dest, job, reserved, configLookup);
        rc = getNextRow(proc, &state, -1, 0);
    }
    if (rc == zk::db::DB_OK) {
        const ArchPipePairRoundRobin_t& row = *proc.getDataPtr();
        // The pair may be stored from the destination's side.
        const bool asStored = row.srcClientId == (*ids)[0];
        ret->srcInterface = asStored ? row.srcInterface : row.destInterface;
        ret->destInterface = asStored ? row.destInterface : row.srcInterface;
        proc.closeCursor();
        return 0;
    }
    if (rc == zk::db::DB_NO_DATA) {
        ZKClient src(static_cast<unsigned long>(args->srcClientId));
        ZKClient dest(static_cast<unsigned long>(args->destClientId));
        if (src.getNetworkHostname(ret->srcInterface, nullptr) != 0 ||
            dest.getNetworkHostname(ret->destInterface, nullptr) != 0) {
            log().Debug("ArMgrHX::getPipePairByRoundRobin",
                        "ArMgrHX::getPipePairByRoundRobin(): ZKClient::getNetworkHostname() failed.");
            return amhx::kStatusNoHostName;
        }
        return 0;
    }
    log().Debug("ArMgrHX::getPipePairByRoundRobin", "Error retrieving interface pairs for Src [%lu] Dest [%lu]: %s",
                static_cast<unsigned long>(args->srcClientId), static_cast<unsigned long>(args->destClientId),
                proc.getErrorStr(rc));
    return amhx::kStatusNoPairs;
}
