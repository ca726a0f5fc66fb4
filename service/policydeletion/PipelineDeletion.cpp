// Deletion of data interface pairs by row id and by client, on the caller's
// transaction or in one of its own. The work queue hears of each deleted
// pair, or of the deleted client, on the same transaction.
#include <string>
#include <vector>

#include "Db/Tbl/archPipeline.h"
#include "catalog/access/CallerOrOwnTran.h"
#include "catalog/access/CatalogReads.h"
#include "frame/ArchiveManagerHX.h"
#include "frame/records/Status.h"
#include "platform/db/DBResult.h"
#include "service/policycreation/WildcardDIPWorkqueueParams.h"
#include "service/policydeletion/PairDeletionSteps.h"
#include "service/policydeletion/PipelineDeletionRecords.h"

namespace {

constexpr const char* kTagById = "ArMgrHX::deleteArchPipeLine";
constexpr const char* kTagByClient = "ArMgrHX::deleteArchPipeLineByClient";
constexpr const char* kGatherFailed = "the work-queue requests of the pair could not be gathered";

}  // namespace

int ArchiveManagerHX::deleteArchPipeLine(DeleteArchPipeLineArgs_t* args, DeleteArchPipeLineRet_t*) {
    const unsigned long id = static_cast<unsigned long>(args->id);
    amhx::CallerOrOwnTran tran(args->tran);
    if (int rc = tran.start(); rc != zk::db::DB_OK) {
        log().Debug(kTagById, "Error starting transaction in ArMgrHX::deleteArchPipeLine(). - %s", tran.errorText(rc));
        return amhx::kStatusFailed;
    }
    ArchPipeline pipes(tran.get());
    // An id that the id column cannot hold names no pair.
    pipes.setWhere("id = %lld", amhx::idValue(args->id));
    std::vector<std::string> params;
    if (amhx::policydeletion::fillWildCardDIPsDeleteParams(params, pipes) != 0) {
        log().Debug(kTagById, "Error deleting interface pair [%lu] in archPipeline table. - %s", id, kGatherFailed);
        return amhx::kStatusFailed;
    }
    if (int rc = amhx::policydeletion::deleteMatchingPairs(pipes); rc != zk::db::DB_OK) {
        log().Debug(kTagById, "Error deleting interface pair [%lu] in archPipeline table. - %s", id,
                    pipes.getErrorStr(rc));
        return amhx::kStatusFailed;
    }
    if (amhx::policydeletion::submitDIPDeleteRequests(log(), kTagById, params, tran.get()) != 0)
        return amhx::kStatusFailed;
    if (int rc = tran.commit(); rc != zk::db::DB_OK) {
        log().Debug(kTagById, "Error committing transaction in ArMgrHX::deleteArchPipeLine(). - [%d, %s]", rc,
                    tran.errorText(rc));
        return amhx::kStatusFailed;
    }
    return 0;
}

// The work queue hears of the deleted client before its pairs go, whether or
// not it has any.
int ArchiveManagerHX::deleteArchPipeLineByClient(int clientId, DBtran* callerTran) {
    amhx::CallerOrOwnTran tran(callerTran);
    if (int rc = tran.start(); rc != zk::db::DB_OK) {
        log().Debug(kTagByClient, "Error starting transaction with error [%d]: %s", rc, tran.errorText(rc));
        return amhx::kStatusFailed;
    }
    if (SubmitWorkQueueRequestForDIPClientUpdate(clientId, App::WILDCARD_DIP_CLIENT_DELETED, tran.get()) != 0) {
        log().Debug(kTagByClient, "Error updating archPipelineFirewall entries for client [%d]", clientId);
        return amhx::kStatusFailed;
    }
    ArchPipeline pipes(tran.get());
    pipes.setWhere("srcClientId = %d or destClientId = %d", clientId, clientId);
    if (int rc = amhx::policydeletion::deleteMatchingPairs(pipes); rc != zk::db::DB_OK) {
        log().Debug(kTagByClient, "Error deleting interface pair for client [%d] with error [%d]: %s", clientId, rc,
                    pipes.getErrorStr(rc));
        return amhx::kStatusFailed;
    }
    if (int rc = tran.commit(); rc != zk::db::DB_OK) {
        log().Debug(kTagByClient, "Error committing transaction with error [%d]: %s", rc, tran.errorText(rc));
        return amhx::kStatusFailed;
    }
    return 0;
}
