// The content-indexing clouds of a subclient, in process and as request
// 0x0D00010E.
#include <vector>

#include "Db/Proc/archContentIndexEngineList.h"
#include "catalog/access/CatalogReads.h"
#include "catalog/access/RowVisit.h"
#include "frame/ArchiveManagerHX.h"
#include "frame/records/Status.h"
#include "platform/db/DBResult.h"
#include "service/snapchecks/ContentIndexMsgs.h"

// Lists the content-indexing clouds of a subclient, once for callers in the process and once as a
// request handler built on the first. The in-process method runs the procedure and appends a cloud
// id per row to ret without clearing it, so ids read before a failure stay there. The handler
// narrows the request's 64-bit ids, calls that method, and replies with the ids only if it
// succeeded.
int ArchiveManagerHX::getContentIndexEngineList(GetContentIndexEngineListArgs_t* args,
                                                GetContentIndexEngineListRet_t* ret) {
    ArchContentIndexEngineList engines(nullptr);
    engines.setIsolationType(amhx::kIsolationNoTran);
    engines.setValues(args->clientId, args->appType, args->appId);
    const int rc = amhx::visitRows(engines, [ret](const ArchContentIndexEngineList_t& row) {
        ret->cloudIds.push_back(row.o_cloudId);
        return true;
    });
    // Running out of rows is the normal end, also when there were none; another code is a database
    // error.
    if (rc == zk::db::DB_NO_DATA) return amhx::kStatusSuccess;
    log().Debug("ArMgrHX::getContentIndexEngineList", "clientId [%d] appType [%d] appId [%d]: [%s]", args->clientId,
                args->appType, args->appId, engines.getErrorStr(rc));
    return amhx::kStatusFailed;
}

int ArchiveManagerHX::getContentIndexEngineList(ZKA_GetContentIndexEnginesReq_t* req) {
    // Ids too wide for their columns name no subclient: no clouds, as for a
    // subclient that does not exist.
    GetContentIndexEngineListRet_t ret;
    int rc = amhx::kStatusSuccess;
    if (const auto ids = amhx::columns32(req->clientId, req->appType, req->appId)) {
        GetContentIndexEngineListArgs_t args{(*ids)[0], (*ids)[1], (*ids)[2]};
        rc = getContentIndexEngineList(&args, &ret);
    }
    std::vector<int64_t> cloudIds;
    // The reply carries 64-bit words, so each id is widened with its sign: -1 stays -1. After a
    // failure the ids already in ret are left out.
    if (rc == amhx::kStatusSuccess) cloudIds.assign(ret.cloudIds.begin(), ret.cloudIds.end());
    ZKA_GetContentIndexEnginesResp_t reply;
    reply.count = static_cast<uint32_t>(cloudIds.size());
    reply.cloudIds = cloudIds.empty() ? nullptr : cloudIds.data();
    reply.status = rc;
    sendRequestReply(&reply, sizeof(reply));
    if (diagnosticLogging > 0)
        log().Debug("AMHX::getContentIndexEngineList", "Succeeded for clientId [%lu] appType [%lu] appId [%lu]",
                    static_cast<unsigned long>(req->clientId), static_cast<unsigned long>(req->appType),
                    static_cast<unsigned long>(req->appId));
    // The outcome travels in the reply's status; the handler itself returns success either way.
    return amhx::kStatusSuccess;
}
