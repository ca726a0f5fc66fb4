// Deletion of a subclient's pipe configuration rows, on the caller's
// transaction or in one of its own.
#include "Db/Tbl/archPipeConfig.h"
#include "catalog/access/CallerOrOwnTran.h"
#include "catalog/access/CatalogReads.h"
#include "frame/ArchiveManagerHX.h"
#include "frame/records/Status.h"
#include "platform/db/DBResult.h"
#include "service/mediaagents/MediaAgentMsgs.h"
#include "service/policydeletion/PipelineDeletionRecords.h"

namespace {
constexpr const char* kTag = "ArMgrHX::deleteArchConfig";
}  // namespace

// The result record is neither named nor filled, so the return value alone tells the caller the
// outcome, and the details of a failure go only to the log.
int ArchiveManagerHX::deleteArchConfig(GetArchConfigArgs_t* args, DeleteArchConfigRet_t*) {
    // Used for the log text only; the condition below is built from args->appNumber itself.
    const unsigned long appNumber = static_cast<unsigned long>(args->appNumber);
    amhx::CallerOrOwnTran tran(args->tran);
    if (int rc = tran.start(); rc != zk::db::DB_OK) {
        log().Debug(kTag, "Error starting transaction in ArMgrHX::deleteArchConfig(): %s", tran.errorText(rc));
        return amhx::kStatusFailed;
    }
    // Declared after tran, so it is destroyed first and does not outlive the transaction it works
    // on.
    ArchPipeConfig configs(tran.get());
    // An id that the column cannot hold names no subclient.
    configs.setWhere("appNumber = %lld", amhx::idValue(args->appNumber));
    // DB_NO_DATA means that the subclient had no configuration rows, which counts as deleted: the
    // commit below still runs and the result is 0.
    if (int rc = configs.rowDelete(); rc != zk::db::DB_OK && rc != zk::db::DB_NO_DATA) {
        log().Debug(kTag, "Error deleting archPipeConfig entries for app [%lu]: %s", appNumber,
                    configs.getErrorStr(rc));
        return amhx::kStatusFailed;
    }
    if (int rc = tran.commit(); rc != zk::db::DB_OK) {
        log().Debug(kTag, "Error committing transaction ArMgrHX::deleteArchConfig() with error [%d]: %s", rc,
                    tran.errorText(rc));
        return amhx::kStatusFailed;
    }
    return 0;
}
