// The copy from which an archive file is to be read for a copy precedence, as
// in-process callers (the restore media-agent chooser among them) and peers
// (the version-50 request) ask for it.
#include "Db/Proc/archFileCopyByPrecedence.h"
#include "catalog/access/CatalogReads.h"
#include "frame/ArchiveManagerHX.h"
#include "frame/records/Status.h"
#include "platform/db/DBResult.h"
#include "service/archfiles/CopyPrecedenceMsgs.h"

using zk::db::DB_NO_DATA;
using zk::db::DB_OK;

namespace {
// A stored procedure chooses the copy, and two overloads pass its answer on: one fills the
// caller's result and returns a status, the other sends a reply and returns the outcome of the
// send. Both build a PrecedenceQuery, run it through fetchCopy and then look at two separate
// results, first that of the fetch and then the error code inside the fetched row. A row can
// arrive and still carry an error code, so a successful fetch alone does not mean that a copy was
// found.
constexpr const char* kTag = "AMHX::getCopyIdByAfileCopyPrec";
constexpr int kFirstNotFoundCode = 51;
constexpr int kLastNotFoundCode = 54;

// Both ends are included: 51 and 54 count as not found, 50 and 55 do not.
bool meansNotFound(int errorCode) { return errorCode >= kFirstNotFoundCode && errorCode <= kLastNotFoundCode; }

// One look-up: the archive file, the precedence and the settings read once for it.
struct PrecedenceQuery {
    uint64_t archFileId;
    uint64_t quadrelId;
    uint64_t copyPrecedence;
    // The callers brace only the three ids, so these initialisers run for each new query. Keeping
    // the values here makes the log lines show the same settings that the procedure was given.
    int includeAged = ArchiveManagerHX::getIncludeAgedDataOption();
    int preferMagnetic = ArchiveManagerHX::getPreferMagneticOption();
    int preferAccessible = ArchiveManagerHX::getPreferAccessibleOption();
};

// Runs the procedure and fetches its row: the fetch's result. Ids too wide for
// their inputs name no archive file.
int fetchCopy(ArchFileCopyByPrecedence& proc, const PrecedenceQuery& q) {
    // Without this check an id such as 4294967301 would be cut to its low 32 bits and look up
    // archive file 5. The procedure is not run in that case, and the callers treat it like an
    // empty result.
    const auto ids = amhx::columns32(q.archFileId, q.quadrelId, q.copyPrecedence);
    if (!ids) return DB_NO_DATA;
    proc.setValues((*ids)[0], (*ids)[1], (*ids)[2], q.includeAged, q.preferMagnetic, q.preferAccessible);
    int state = 0;
    return getNextRow(proc, &state, -1, 0);
}

void logNotFound(ArchiveManagerHX& hx, const PrecedenceQuery& q) {
    hx.log().Debug(kTag, "Archive file [%lu] quadrel [%lu] copy precedence [%lu] was not found.",
                   static_cast<unsigned long>(q.archFileId), static_cast<unsigned long>(q.quadrelId),
                   static_cast<unsigned long>(q.copyPrecedence));
}

void logNoCopyQualifies(ArchiveManagerHX& hx, const PrecedenceQuery& q, int errorCode) {
    hx.log().Debug(kTag,
                   "Archive file [%lu] quadrel [%lu] copy precedence [%lu] includeAgedData [%d] preferMagnetic [%d] "
                   "preferAccessible [%d] was not found. errorCode [%d]",
                   static_cast<unsigned long>(q.archFileId), static_cast<unsigned long>(q.quadrelId),
                   static_cast<unsigned long>(q.copyPrecedence), q.includeAged, q.preferMagnetic,
                   q.preferAccessible, errorCode);
}

void logFound(ArchiveManagerHX& hx, const PrecedenceQuery& q, int copyId) {
    if (ArchiveManagerHX::diagnosticLogging > 0)
        hx.log().Debug(kTag, "Found archFileId [%lu] quadrelId [%lu] archCopyId [%d] using copy precedence [%lu].",
                       static_cast<unsigned long>(q.archFileId), static_cast<unsigned long>(q.quadrelId), copyId,
                       static_cast<unsigned long>(q.copyPrecedence));
}

void fill(GetCopyIdByAfileCopyPrecRet_t& ret, const ArchFileCopyByPrecedence_t& row) {
    ret.copyId = row.r_copyId;
    ret.afcFlags = row.r_AFC_flags;
    ret.afcIsValid = row.r_AFC_isValid;
    ret.fileType = row.r_fileType;
    ret.appId = row.r_appId;
    ret.appType = row.r_appType;
    ret.clientId = row.r_clientId;
}

// Neither errorCode nor status is set here: the caller derives both from the fetch and the row's
// error code.
void fill(ZKA_GetCopyIdByAfileCopyPrec50Resp_t& reply, const ArchFileCopyByPrecedence_t& row) {
    reply.copyId = row.r_copyId;
    reply.afcFlags = row.r_AFC_flags;
    reply.fileType = row.r_fileType;
    reply.appId = row.r_appId;
    reply.appType = row.r_appType;
    reply.clientId = row.r_clientId;
}
}  // namespace

int ArchiveManagerHX::getCopyIdByAfileCopyPrec(GetCopyIdByAfileCopyPrecArgs_t* args,
                                               GetCopyIdByAfileCopyPrecRet_t* ret) {
    const PrecedenceQuery q{args->archFileId, args->quadrelId, args->copyPrecedence};
    ArchFileCopyByPrecedence proc(nullptr);
    const int rc = fetchCopy(proc, q);
    if (rc == DB_NO_DATA) {
        logNotFound(*this, q);
        return amhx::kStatusNothingFound;
    }
    if (rc != DB_OK) {
        log().Debug(kTag, "Error [%d]: %s", rc, proc.getErrorStr(rc));
        return amhx::kStatusFailed;
    }
    proc.closeCursor();
    const ArchFileCopyByPrecedence_t& row = *proc.getDataPtr();
    // Codes 51 to 54 become kStatusNothingFound, while another nonzero code is returned unchanged:
    // 52 is reduced, 60 comes back as 60.
    int status = row.r_errorCode;
    if (status != 0) {
        logNoCopyQualifies(*this, q, row.r_errorCode);
        if (meansNotFound(status)) status = amhx::kStatusNothingFound;
    }
    // The result is filled even when the row carries an error code, so callers must go by the
    // returned status. After a failed or empty fetch it is left untouched.
    fill(*ret, row);
    logFound(*this, q, row.r_copyId);
    return status;
}

int ArchiveManagerHX::getCopyIdByAfileCopyPrec(ZKA_GetCopyIdByAfileCopyPrec50Req_t* req) {
    ZKA_GetCopyIdByAfileCopyPrec50Resp_t reply;
    const PrecedenceQuery q{req->archFileId, req->quadrelId, req->copyPrecedence};
    ArchFileCopyByPrecedence proc(nullptr);
    const int rc = fetchCopy(proc, q);
    const ArchFileCopyByPrecedence_t& row = *proc.getDataPtr();
    reply.errorCode = row.r_errorCode;  // 0 when no row came
    if (rc != DB_OK) {
        if (rc == DB_NO_DATA) {
            logNotFound(*this, q);
            reply.status = amhx::kStatusNothingFound;
        } else {
            log().Debug(kTag, "Error [%d]: %s", rc, proc.getErrorStr(rc));
            // A database failure has no code from the procedure, so both fields report the
            // failure.
            reply.errorCode = reply.status = amhx::kStatusFailed;
        }
        const int sent = sendRequestReply(&reply, sizeof(reply));
        if (sent != 1) log().Debug(kTag, "Error sending failure response message.");
        return sent;
    }
    proc.closeCursor();
    // Unlike the in-process overload, other nonzero codes leave the status alone: 52 gives status
    // 1 with errorCode 52, 60 gives status 0 with errorCode 60. A peer has to read both fields.
    if (meansNotFound(row.r_errorCode)) {
        reply.status = amhx::kStatusNothingFound;
        logNoCopyQualifies(*this, q, row.r_errorCode);
    }
    fill(reply, row);
    // The return value is the send's, where 1 means sent, so a delivered "not found" reply also
    // returns 1.
    const int sent = sendRequestReply(&reply, sizeof(reply));
    if (sent != 1) log().Debug(kTag, "Error sending successful response message.");
    logFound(*this, q, row.r_copyId);
    return sent;
}
