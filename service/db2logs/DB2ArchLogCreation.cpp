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

// The archive file's row in the local deployment, read on the transaction:
// 0, 100 when there is none (also for an id that no 32-bit id column holds),
// else the database's code with its text in error.
int readLocalArchFile(DBtran& tran, uint64_t archFileId, std::string& error) {
    const auto id = amhx::column32(archFileId);
    if (!id) return zk::db::DB_NO_DATA;
    ArchFile file(&tran);
    file.setWhere("id = %d AND quadrelId = %d", *id, kLocalDeployment);
    const int rc = getOneRow(file, false, -1, 0);
    if (rc != zk::db::DB_OK) error = file.getErrorStr(rc);
    return rc;
}

// 0 when the archive file exists in the local deployment, else the reply's
// status after the log line.
int checkArchFile(ArchiveManagerHX& hx, DBtran& tran, uint64_t archFileId) {
    std::string error;
    const int rc = readLocalArchFile(tran, archFileId, error);
    if (rc == zk::db::DB_OK) return 0;
    if (rc == zk::db::DB_NO_DATA) {
        hx.log().Debug(kTag, "AMHX::createDB2ArchLog: No archFile table entry for archFileId [%lu] quadrelId [%d].",
                       static_cast<unsigned long>(archFileId), kLocalDeployment);
        return amhx::kStatusNothingFound;
    }
    hx.log().Debug(kTag,
                   "AMHX::createDB2ArchLog: Error retrieving from archFile table for archFileId [%lu] "
                   "quadrelId [%d]. %s",
                   static_cast<unsigned long>(archFileId), kLocalDeployment, error.c_str());
    return amhx::kStatusFailed;
}

// The log range's row, on the transaction: false after the log line.
bool insertRange(ArchiveManagerHX& hx, DBtran& tran, const ZKA_CreateDB2ArchLogReq_t& req) {
    const auto archFileId = amhx::column32(req.archFileId);  // found by this id already, so it fits
    if (!archFileId) return false;
    ArchDB2Log_t range;
    range.archFileId = *archFileId;
    range.firstLogTime = static_cast<int>(req.firstLogTime);
    range.lastLogTime = static_cast<int>(req.lastLogTime);
    range.firstLogNumber = static_cast<int>(req.firstLogNumber);
    range.lastLogNumber = static_cast<int>(req.lastLogNumber);
    range.quadrelId = kLocalDeployment;
    ArchDB2Log table(&tran);
    table.setValues(&range);
    const int rc = table.rowInsert(true);
    if (rc == zk::db::DB_OK) return true;
    hx.log().Debug(kTag, "Error creating an archDB2Log entry for archFileId [%lu]: %s",
                   static_cast<unsigned long>(req.archFileId), table.getErrorStr(rc));
    return false;
}

void logCreated(ArchiveManagerHX& hx, const ZKA_CreateDB2ArchLogReq_t& req) {
    if (ArchiveManagerHX::diagnosticLogging <= 0) return;
    hx.log().Debug(kTag,
                   "Created an archDB2Log entry for archFileId [%lu] firstLogTime [%lu] lastLogTime [%lu] "
                   "firstLogNumber [%lu] lastLogNumber [%lu]",
                   static_cast<unsigned long>(req.archFileId), static_cast<unsigned long>(req.firstLogTime),
                   static_cast<unsigned long>(req.lastLogTime), static_cast<unsigned long>(req.firstLogNumber),
                   static_cast<unsigned long>(req.lastLogNumber));
}

}  // namespace

int ArchiveManagerHX::createDB2ArchLog(ZKA_CreateDB2ArchLogReq_t* req) {
    ZKA_CreateDB2ArchLogResp_t reply;
    reply.archFileId = req->archFileId;
    const auto fail = [&](int status) {
        reply.status = static_cast<uint64_t>(status);
        sendRequestReply(&reply, sizeof(reply));
        return amhx::kStatusFailed;
    };
    DBtran tran;
    int rc = tran.startTran();
    if (rc != zk::db::DB_OK) {
        log().Debug(kTag, "Error starting transaction in AMHX::createDB2ArchLog(): %s", tran.getErrorStr(rc));
        return fail(amhx::kStatusFailed);
    }
    if (const int status = checkArchFile(*this, tran, req->archFileId)) {
        tran.rollbackTran();
        return fail(status);
    }
    if (!insertRange(*this, tran, *req)) {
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
    logCreated(*this, *req);
    return 0;
}
