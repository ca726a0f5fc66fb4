// The newer report of a recovery job's entry counts, one entry per sub-store:
// each entry's counts go to its own history row, made on its first report.
// Entries are independent writes: those before a failure stay; a row that
// could not be made leaves the next entries to go on, a failed read or
// addition to an existing row ends the list.
#include <string>

#include "frame/ArchiveManagerHX.h"
#include "frame/records/Status.h"
#include "platform/db/DBResult.h"
#include "service/recoverystats/RecoveryHistory.h"
#include "service/recoverystats/RecoveryStatsMsgs.h"

namespace {

constexpr const char* kTag = "AMHX::setDDBRecoveryStatsForSubStores";

enum class EntryOutcome { Added, NotMade, Stop };

EntryOutcome addEntry(EvDebug& log, const ZKA_SetDDBRecoverySubStoreStatsReq_t& req, int adminJobId,
                      const DDBSubStoreStatsMsg_t& entry) {
    const amhx::recoverystats::RecoveryReport report{req.SIDBStoreId,         adminJobId,
                                                     req.quadrelId,           entry.subStoreId,
                                                     entry.allPrimaryEntries, entry.allSecondaryEntries,
                                                     entry.newPrimaryEntries, entry.newSecondaryEntries};
    const auto stop = [&](const std::string& error) {
        log.DebugJob(kTag, adminJobId, "Encountered a DB error for AdminJobId [%d] QuadrelId [%d] SubStoreId[%d]: %s",
                     adminJobId, req.quadrelId, entry.subStoreId, error.c_str());
        return EntryOutcome::Stop;
    };
    int rowSubStoreId = 0;
    const amhx::recoverystats::HistoryResult read =
        amhx::recoverystats::readHistoryRow(adminJobId, req.quadrelId, entry.subStoreId, rowSubStoreId);
    if (read.code != zk::db::DB_OK && read.code != zk::db::DB_NO_DATA) return stop(read.error);
    const amhx::recoverystats::HistoryResult added = amhx::recoverystats::addToHistory(report);
    if (added.code == zk::db::DB_OK) return EntryOutcome::Added;
    if (read.code == zk::db::DB_OK) return stop(added.error);
    log.DebugJob(kTag, adminJobId, "Encountered a DB error for AdminJobId [%d] QuadrelId [%d]: %s", adminJobId,
                 req.quadrelId, added.error.c_str());
    return EntryOutcome::NotMade;
}

int recordReports(EvDebug& log, const ZKA_SetDDBRecoverySubStoreStatsReq_t& req) {
    std::optional<int> adminJobId = req.adminJobId;
    if (req.adminJobId <= 0)
        adminJobId = amhx::recoverystats::findRecoveryJob(log, kTag, req.adminJobId, req.SIDBStoreId);
    if (!adminJobId) return amhx::kStatusFailed;
    // A count without its list would read entries that are not there.
    if (req.numOfSubStores > 0 && !req.subStores) {
        log.DebugJob(kTag, *adminJobId, "Refused a report of [%d] substores without their list", req.numOfSubStores);
        return amhx::kStatusFailed;
    }
    int status = amhx::kStatusSuccess;
    for (int i = 0; i < req.numOfSubStores; ++i) {
        const EntryOutcome outcome = addEntry(log, req, *adminJobId, req.subStores[i]);
        if (outcome != EntryOutcome::Added) status = amhx::kStatusFailed;
        if (outcome == EntryOutcome::Stop) break;
    }
    return status;
}

}  // namespace

int ArchiveManagerHX::setDDBRecoveryStatsForSubStores(ZKA_SetDDBRecoverySubStoreStatsReq_t* req) {
    ZKA_SetDDBRecoverySubStoreStatsResp_t reply;
    reply.status = static_cast<uint32_t>(recordReports(log(), *req));
    return sendRequestReply(&reply, sizeof(reply));
}
