// The pipe configuration of an application: where its data is compressed, how
// many network agents a DataPipe uses and the network write speed. An existing
// row is updated, a missing one inserted; the write runs on the caller's
// transaction, or in one of our own that is committed here and rolled back on
// every failure.
#include "Db/Tbl/archPipeConfig.h"
#include "catalog/access/CatalogReads.h"
#include "catalog/access/OwnTransaction.h"
#include "frame/ArchiveManagerHX.h"
#include "frame/records/Status.h"
#include "platform/db/DBResult.h"
#include "platform/db/DBtran.h"
#include "service/mediaagents/MediaAgentMsgs.h"

namespace {
constexpr const char* kTag = "ArMgrHX::updateArchConfig";

// Writes the row on the given transaction: 0 or 2 (logged).
int writeConfig(ArchiveManagerHX& hx, const CreateArchConfigArgs_t& args, DBtran* tran) {
    const unsigned long appNumber = static_cast<unsigned long>(args.appNumber);
    const auto app32 = amhx::column32(args.appNumber);
    if (!app32) {  // an id too wide for its column would write another application's row
        hx.log().Debug(kTag, "Error updating archPipeConfig entry for app [%lu]: no such application", appNumber);
        return amhx::kStatusFailed;
    }
    const int app = *app32;
    ArchPipeConfig config(tran);
    config.setWhere("appNumber = %d", app);
    int rc = config.rowUpdate("compressWhere = %d, numNWAgents = %d, NWWriteSpeed = %d", args.compressWhere,
                              args.numNWAgents, args.NWWriteSpeed);
    if (rc == zk::db::DB_OK) return 0;
    if (rc != zk::db::DB_NO_DATA) {
        hx.log().Debug(kTag, "Error updating archPipeConfig entry for app [%lu]: %s", appNumber,
                       config.getErrorStr(rc));
        return amhx::kStatusFailed;
    }
    ArchPipeConfig_t row;
    row.appNumber = app;
    row.compressWhere = args.compressWhere;
    row.numNWAgents = args.numNWAgents;
    row.NWWriteSpeed = args.NWWriteSpeed;
    ArchPipeConfig insert(tran);
    insert.setValues(&row);
    rc = insert.rowInsert(true);
    if (rc == zk::db::DB_OK) return 0;
    hx.log().Debug(kTag, "Error creating new archPipeConfig entry for app [%lu]: %s", appNumber,
                   insert.getErrorStr(rc));
    return amhx::kStatusFailed;
}
}  // namespace

// A numNWAgents of 0 takes the application's default count, which is written
// back into the caller's record.
int ArchiveManagerHX::updateArchConfig(CreateArchConfigArgs_t* args, CreateArchConfigRet_t*) {
    if (args->numNWAgents == 0)
        args->numNWAgents = GetNumDefaultNetworkAgents(static_cast<unsigned long>(args->appNumber), args->tran);
    return amhx::onCallerOrOwnTran(args->tran, log(), kTag, "updateArchConfig",
                                   [&](DBtran* tran) { return writeConfig(*this, *args, tran); });
}

// Creating an application's pipe configuration is writing it: an existing row
// is updated rather than refused.
int ArchiveManagerHX::createArchConfig(CreateArchConfigArgs_t* args, CreateArchConfigRet_t* ret) {
    return updateArchConfig(args, ret);
}
