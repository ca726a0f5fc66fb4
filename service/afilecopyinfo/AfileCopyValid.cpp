// Marks an archive-file copy valid, in the caller's transaction or in one of
// its own. A failed commit rolls its own transaction back, so that a failure
// never leaves it open.
#include "Db/Tbl/archFileCopy.h"
#include "catalog/access/CatalogReads.h"
#include "frame/ArchiveManagerHX.h"
#include "frame/records/Status.h"
#include "platform/db/DBResult.h"
#include "platform/db/DBtran.h"
#include "platform/log/EvDebug.h"
#include "service/afilecopyinfo/CopyInfoMsgs.h"

namespace {

// Sets isValid on the copy row picked by archive file, quadrel and copy id, and turns the outcome
// into a status. The helper does the database work and chooses the transaction. The member
// function runs it and, outside in-process use, also sends the status as a reply.
constexpr const char* kTag = "AMHX::markAfileCopyValid";
constexpr uint64_t kMarkAfileCopyValidReply = 0x0D000046;

int setAfileCopyValid(EvDebug& log, const MarkAfileCopyValidArgs_t& args) {
    DBtran own;
    // The local transaction is started, committed or rolled back only when args.tran is null. A
    // caller's transaction is merely used here, and ending it stays with the caller.
    DBtran* tran = args.tran ? args.tran : &own;
    if (!args.tran) {
        if (const int rc = own.startTran(); rc != zk::db::DB_OK) {
            log.Debug(kTag, "Error starting transaction in AMHX::markAfileCopyValid(): %s", own.getErrorStr(rc));
            return amhx::kStatusFailed;
        }
    }
    ArchFileCopy copy(tran);
    copy.setWhere("archFileId = %lld and quadrelId = %lld and archCopyId = %lld", amhx::idValue(args.archFileId),
                  amhx::idValue(args.quadrelId), amhx::idValue(args.copyId));
    // Any result but DB_OK is a failure, including the DB_NO_DATA that SetTransDedupDataSize reads
    // as a missing row.
    if (const int rc = copy.rowUpdate("isValid = 1"); rc != zk::db::DB_OK) {
        log.Debug(kTag, "Error setting afile [%lu] AGC [%lu] QuadrelId [%lu] valid: %s",
                    static_cast<unsigned long>(args.archFileId), static_cast<unsigned long>(args.copyId),
                    static_cast<unsigned long>(args.quadrelId), copy.getErrorStr(rc));
        if (!args.tran) own.rollbackTran();
        return amhx::kStatusFailed;
    }
    // In a caller's transaction, 0 means updated but not yet committed.
    if (args.tran) return 0;
    if (const int rc = own.commitTran(); rc != zk::db::DB_OK) {
        log.Debug(kTag, "Error committing transaction in AMHX::markAfileCopyValid(): [%d, %s]", rc,
                    own.getErrorStr(rc));
        own.rollbackTran();
        return amhx::kStatusFailed;
    }
    return 0;
}

}  // namespace

int ArchiveManagerHX::markAfileCopyValid(MarkAfileCopyValidArgs_t* args, MarkAfileCopyValidRet_t*) {
    const int result = setAfileCopyValid(log(), *args);
    // An in-process caller learns the result from the return value alone.
    if (!inProcess()) {
        ZKA_MarkAfileCopyValidResp_t reply;
        reply.status = static_cast<uint64_t>(result);
        sendReply(kMarkAfileCopyValidReply, &reply, sizeof(reply));
    }
    return result;
}
