// The log range of a DB2 log archive file: one archDB2Log row, written once
// the archive file exists in the local deployment.
#include <string>

#include "Db/Tbl/archDB2Log.h"
#include "Db/Tbl/archFile.h"
#include "catalog/access/CatalogReads.h"
#include "frame/ArchiveManagerHX.h"
#include "frame/records/Status.h"
#include "platform/base/LocalDeployment.h"
#include "platform/db/DBResult.h"
#include "platform/db/DBtran.h"
#include "service/db2logs/DB2LogMsgs.h"

namespace {

constexpr const char* kTag = "AMHX::createDB2ArchLog";

}  // namespace

// The archive file's row in the local deployment, read on the transaction:
// 0, 100 when there is none (also for an id that no 32-bit id column holds),
// else the database's code with its text in error.
static int readLocalArchFile(DBtran& tran, uint64_t archFileId, std::string& error) {
    const auto id = amhx::column32(archFileId);
    if (!id) return zk::db::DB_NO_DATA;
    ArchFile file(&tran);
    file.setWhere("id = %d AND quadrelId = %d", *id, kLocalDeployment);
    const int rc = getOneRow(file, false, -1, 0);
    if (rc != zk::db::DB_OK) error = file.getErrorStr(rc);
    return rc;
}

int ArchiveManagerHX::createDB2ArchLog(ZKA_CreateDB2ArchLogReq_t* req) {
    ZKA_CreateDB2ArchLogResp_t reply;
    reply.archFileId = req->archFileId;
    const auto fail = [&](int status) {
        reply.status = static_cast<uint64_t>(status);
        sendRequestReply(&reply, sizeof(reply));
        return amhx::kStatusFailed;
    };
    const unsigned long archFileId = req->archFileId;
    DBtran tran;
    int rc = tran.startTran();
    if (rc != zk::db::DB_OK) {
        log().Debug(kTag, "Error starting transaction in AMHX::createDB2ArchLog(): %s", tran.getErrorStr(rc));
        return fail(amhx::kStatusFailed);
    }
    std::string error;
    rc = readLocalArchFile(tran, req->archFileId, error);
    if (rc != zk::db::DB_OK) {
        if (rc == zk::db::DB_NO_DATA)
            log().Debug(kTag, "AMHX::createDB2ArchLog: No archFile table entry for archFileId [%lu] quadrelId [%d].",
                        archFileId, kLocalDeployment);
        else
            log().Debug(kTag,
                        "AMHX::createDB2ArchLog: Error retrieving from archFile table for archFileId [%lu] "
                        "quadrelId [%d]. %s",
                        archFileId, kLocalDeployment, error.c_str());
        tran.rollbackTran();
        return fail(rc == zk::db::DB_NO_DATA ? amhx::kStatusNothingFound : amhx::kStatusFailed);
    }
    ArchDB2Log_t range;
    range.archFileId = static_cast<int>(req->archFileId);
    range.firstLogTime = static_cast<int>(req->firstLogTime);
    range.lastLogTime = static_cast<int>(req->lastLogTime);
    range.firstLogNumber = static_cast<int>(req->firstLogNumber);
    range.lastLogNumber = static_cast<int>(req->lastLogNumber);
    range.quadrelId = kLocalDeployment;
    ArchDB2Log table(&tran);
    table.setValues(&range);
    rc = table.rowInsert(true);
    if (rc != zk::db::DB_OK) {
        log().Debug(kTag, "Error creating an archDB2Log entry for archFileId [%lu]: %s", archFileId,
                    table.getErrorStr(rc));
        tran.rollbackTran();
        return fail(amhx::kStatusFailed);
    }
    rc = tran.commitTran();
    if (rc != zk::db::DB_OK) {
        log().Debug(kTag, "Error committing transaction in AMHX::createDB2ArchLog(): [%d, %s]", rc,
                    tran.getErrorStr(rc));
        tran.rollbackTran();  // a failed commit leaves the transaction open
        return fail(amhx::kStatusFailed);
    }
    sendRequestReply(&reply, sizeof(reply));
    if (diagnosticLogging > 0)
        log().Debug(kTag,
                    "Created an archDB2Log entry for archFileId [%lu] firstLogTime [%lu] lastLogTime [%lu] "
                    "firstLogNumber [%lu] lastLogNumber [%lu]",
                    archFileId, static_cast<unsigned long>(req->firstLogTime),
                    static_cast<unsigned long>(req->lastLogTime), static_cast<unsigned long>(req->firstLogNumber),
                    static_cast<unsigned long>(req->lastLogNumber));
    return 0;
}
