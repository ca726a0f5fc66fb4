// The pipe configuration of an application: where its data is compressed, how
// many network agents a DataPipe uses and the network write speed. An existing
// row is updated, a missing one inserted; the write runs on the caller's
// transaction, or in one of our own that is committed here and rolled back on
// every failure.
#include "Db/Tbl/archPipeConfig.h"
#include "frame/ArchiveManagerHX.h"
#include "platform/db/DBResult.h"
#include "platform/db/DBtran.h"
#include "service/common/CatalogReads.h"
#include "service/mediaagents/MediaAgentMsgs.h"

namespace {
constexpr const char* kTag = "ArMgrHX::updateArchConfig";

// Writes the row on the given transaction: 0 or 2 (logged).
int writeConfig(ArchiveManagerHX& hx, const CreateArchConfigArgs_t& args, DBtran* tran) {
    const unsigned long appNumber = static_cast<unsigned long>(args.appNumber);
    const auto app32 = amhx::column32(args.appNumber);
    if (!app32) {  // an id too wide for its column would write another application's row
        hx.log().Debug(kTag, "Error updating archPipeConfig entry for app [%lu]: no such application", appNumber);
        return 2;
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
        return 2;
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
    return 2;
}
}  // namespace

// A numNWAgents of 0 takes the application's default count, which is written
// back into the caller's record.
int ArchiveManagerHX::createArchConfig(CreateArchConfigArgs_t* args, CreateArchConfigRet_t*) {
    if (args->numNWAgents == 0)
        args->numNWAgents = GetNumDefaultNetworkAgents(static_cast<unsigned long>(args->appNumber), args->tran);
    if (args->tran) return writeConfig(*this, *args, args->tran);
    DBtran own;
    int rc = own.startTran();
    if (rc != zk::db::DB_OK) {
        log().Debug(kTag, "Error starting transaction in ArMgrHX::updateArchConfig(): %s", own.getErrorStr(rc));
        return 2;
    }
    if (writeConfig(*this, *args, &own) != 0) {
        own.rollbackTran();
        return 2;
    }
    rc = own.commitTran();
    if (rc != zk::db::DB_OK) {
        log().Debug(kTag, "Error committing transaction in ArMgrHX::updateArchConfig(): [%d, %s]", rc,
                    own.getErrorStr(rc));
    }
    return rc;
}
