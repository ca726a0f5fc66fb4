// The older report of a recovery job's entry counts, for one store: the counts
// go to the job's first history row, or make the row of the named sub-store or
// of the store's only one.
#include "Db/Tbl/IdxSIDBSubStore.h"
#include "catalog/access/IDXSIDBSubStoreDB.h"
#include "frame/ArchiveManagerHX.h"
#include "frame/records/Status.h"
#include "platform/db/DBResult.h"
#include "platform/mm/MMDebug.h"
#include "service/recoverystats/RecoveryHistory.h"
#include "service/recoverystats/RecoveryStatsMsgs.h"

namespace {

constexpr const char* kTag = "AMHX::setDDBRecoveryStats";

// The sub-store of a new row: the one the report names, else the store's only
// one; nothing, after a log line, when the store's list fails or holds other
// than one.
std::optional<int> subStoreOfNewRow(EvDebug& log, const ZKA_SetDDBRecoveryStatsReq_t& req, int adminJobId) {
    if (req.subStoreId > 0) return req.subStoreId;
    MMDebug debug;
    IDXSIDBSubStoreDB subStores(debug);
    IdxSIDBSubStore_t* list = nullptr;
    int count = 0;
    if (subStores.getListBySIDBStoreId(req.SIDBStoreId, req.quadrelId, list, count, nullptr) != 0) {
        log.DebugJob(kTag, adminJobId,
                     "Error occurred while getting the substoreList for StoreId[%d] qdId[%d] Error[%d] dbErr[%d]",
                     req.SIDBStoreId, req.quadrelId, subStores.getErrorCode(), subStores.getDBError());
        IDXSIDBSubStoreDB::DeleteList(list, __FILE__, __LINE__);
        return std::nullopt;
    }
    std::optional<int> only;
    if (count == 1 && list) only = list[0].SubStoreId;
    IDXSIDBSubStoreDB::DeleteList(list, __FILE__, __LINE__);
    if (!only)
        log.DebugJob(kTag, adminJobId, "Multiple substores received for SIDBStoreId[%d] howMany[%d]", req.SIDBStoreId,
                     count);
    return only;
}

int recordReport(EvDebug& log, const ZKA_SetDDBRecoveryStatsReq_t& req) {
    const std::optional<int> adminJobId = amhx::recoverystats::findRecoveryJob(log, kTag, req.jobId, req.SIDBStoreId);
    if (!adminJobId) return amhx::kStatusFailed;
    amhx::recoverystats::RecoveryReport report{
        req.SIDBStoreId,         *adminJobId,           req.quadrelId,          0, req.allPrimaryEntries,
        req.allSecondaryEntries, req.newPrimaryEntries, req.newSecondaryEntries};
    amhx::recoverystats::HistoryResult result =
        amhx::recoverystats::readHistoryRow(*adminJobId, req.quadrelId, std::nullopt, report.subStoreId);
    if (result.code == zk::db::DB_NO_DATA) {
        const std::optional<int> subStoreId = subStoreOfNewRow(log, req, *adminJobId);
        if (!subStoreId) return amhx::kStatusFailed;
        report.subStoreId = *subStoreId;
        result.code = zk::db::DB_OK;
    }
    if (result.code == zk::db::DB_OK) result = amhx::recoverystats::addToHistory(report);
    if (result.code == zk::db::DB_OK) return amhx::kStatusSuccess;
    log.DebugJob(kTag, *adminJobId, "Encountered a DB error for AdminJobId [%d] QuadrelId [%d]: %s", *adminJobId,
                 req.quadrelId, result.error.c_str());
    return amhx::kStatusFailed;
}

}  // namespace

int ArchiveManagerHX::setDDBRecoveryStats(ZKA_SetDDBRecoveryStatsReq_t* req) {
    ZKA_SetDDBRecoveryStatsResp_t reply;
    reply.status = static_cast<uint32_t>(recordReport(log(), *req));
    return sendRequestReply(&reply, sizeof(reply));
}
