#include "platform/mm/ZKMMDBIdxSIDBStoreInfo.h"

#include <string>

#include "platform/db/DBQuery.h"

int ZKMMDBIdxSIDBStoreInfo::getSIDBStoreInfo(MMGetSIDBStoreInfoResp& resp, int, int, int copyId, int, int) {
    clearError();
    zk::db::DBRowValues row;
    std::string error;
    const int rc = zk::db::queryOneRow(
        nullptr, "SELECT SIDBStoreId FROM archCopySIDBStore WHERE CopyId = ? ORDER BY SIDBStoreId LIMIT 1",
        {static_cast<long long>(copyId)}, row, &error);
    if (rc != 0) {
        setError(rc, rc == 100 ? "the copy has no dedup store" : error);
        return rc;
    }
    resp.storeInfo.SIDBStoreId = static_cast<int32_t>(zk::db::asInt64(row[0]));
    return 0;
}

int ZKMMDBIdxSIDBStoreInfo::getSIDBSubStoreList(const MMGetSIDBSubStoreListReq& req, MMGetSIDBSubStoreListResp& resp) {
    clearError();
    zk::db::DBRowValues row;
    std::string error;
    const int rc = zk::db::queryOneRow(nullptr, "SELECT SIDBStoreId FROM IdxSIDBStore WHERE SIDBStoreId = ?",
                                       {static_cast<long long>(req.SIDBStoreId)}, row, &error);
    if (rc != 0) {
        setError(rc, rc == 100 ? "no such dedup store" : error);
        return rc;
    }
    resp.storeInfo.SIDBStoreId = static_cast<int32_t>(zk::db::asInt64(row[0]));
    return 0;
}
