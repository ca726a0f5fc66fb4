// The streams of a policy copy, made by the catalogue's stream procedure, on
// the caller's transaction or in one of the creation's own.
#include "Db/Proc/archStreamCreate.h"
#include "catalog/access/CallerOrOwnTran.h"
#include "catalog/values/StreamCreateAnswers.h"
#include "frame/ArchiveManagerHX.h"
#include "frame/records/Status.h"
#include "platform/db/DBResult.h"
#include "service/policycreation/CopyStreamRecords.h"

using amhx::kStatusFailed;

namespace {

using archmgr::catalog::values::kMoreStreamsThanGlobalCopy;

// The procedure's retVal, or the call's code when it gave no row.
int runStreamProcedure(const CreateArchStreamArgs_t& args, ArchStreamCreate& proc) {
    proc.setValues(args.archGroupId, args.copyId, args.isDefaultCopy, args.maxStream, 0, args.drivePoolId,
                   args.spareMediaGroupId, args.desiredMediaTypeId, args.recordingFormatId,
                   static_cast<long long>(args.flags), args.gacpCopyId);
    // The call's own code and the procedure's retVal leave through the same int, so the caller
    // tests one value against both the database codes and the procedure's answers.
    const int rc = getOneRow(proc, false, -1, 0);
    return rc == zk::db::DB_OK ? proc.getDataPtr()->retVal : rc;
}

}  // namespace

// The result record is left unnamed because nothing is written to it; the return code is all the
// caller learns.
int ArchiveManagerHX::createArchStream(CreateArchStreamArgs_t* args, CreateArchStreamRet_t*) {
    amhx::CallerOrOwnTran tran(args->tran);
    if (int rc = tran.start(); rc != zk::db::DB_OK) {
        log().debug("Error starting transaction in ArMgrHX::createArchStream: %s", tran.errorText(rc));
        tran.rollback();
        return kStatusFailed;
    }
    ArchStreamCreate proc(tran.get());
    const int status = runStreamProcedure(*args, proc);
    // DB_NO_DATA counts as success here, so a call ending with that code is committed just like
    // one whose retVal is DB_OK.
    if (status == zk::db::DB_OK || status == zk::db::DB_NO_DATA) {
        const int rc = tran.commit();
        if (rc != zk::db::DB_OK)
            log().debug("Error committing transaction in ArMgrHX::createArchStream: [%d, %s]", rc, tran.errorText(rc));
        // A failed commit hands back its own database code, whereas a failed start is reported as
        // kStatusFailed.
        return rc;
    }
    // This answer keeps its own code so that a caller can tell the stream limit of the global copy
    // from the other procedure failures, which are folded into kStatusFailed below.
    if (status == kMoreStreamsThanGlobalCopy) {
        log().debug("ArMgrHX::createArchStream() error while creating copy streams. The no. of streams for storage "
                    "policy/copy [%d, %d] exceeds streams on GACP copy[%d], flags[%llu].",
                    args->archGroupId, args->copyId, args->gacpCopyId, static_cast<unsigned long long>(args->flags));
        tran.rollback();
        return kMoreStreamsThanGlobalCopy;
    }
    log().debug("ArMgrHX::createArchStream() error for copy [%d] maxStream [%d] drivePoolId [%d] spareMediaGroupId "
                "[%d] desiredMediaTypeId [%d] recordingFormatId [%d]: %s",
                args->copyId, args->maxStream, args->drivePoolId, args->spareMediaGroupId, args->desiredMediaTypeId,
                args->recordingFormatId, proc.getErrorStr(status));
    tran.rollback();
    // The precise status survives only in the log line above.
    return kStatusFailed;
}
