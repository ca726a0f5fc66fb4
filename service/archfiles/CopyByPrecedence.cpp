// The copy from which an archive file is to be read for a copy precedence, as
// in-process callers (the restore media-agent chooser among them) ask for it.
#include "Db/Proc/archFileCopyByPrecedence.h"
#include "frame/ArchiveManagerHX.h"
#include "platform/db/DBResult.h"
#include "service/archfiles/CopyPrecedenceMsgs.h"
#include "service/common/CatalogReads.h"

namespace {
constexpr const char* kTag = "AMHX::getCopyIdByAfileCopyPrec";
constexpr int kFirstNotFoundCode = 51;
constexpr int kLastNotFoundCode = 54;

void fill(GetCopyIdByAfileCopyPrecRet_t& ret, const ArchFileCopyByPrecedence_t& row) {
    ret.copyId = row.r_copyId;
    ret.afcFlags = row.r_AFC_flags;
    ret.afcIsValid = row.r_AFC_isValid;
    ret.fileType = row.r_fileType;
    ret.appId = row.r_appId;
    ret.appType = row.r_appType;
    ret.clientId = row.r_clientId;
}
}  // namespace

int ArchiveManagerHX::getCopyIdByAfileCopyPrec(GetCopyIdByAfileCopyPrecArgs_t* args,
                                               GetCopyIdByAfileCopyPrecRet_t* ret) {
    const int includeAged = getIncludeAgedDataOption();
    const int preferMagnetic = getPreferMagneticOption();
    const int preferAccessible = getPreferAccessibleOption();
    ArchFileCopyByPrecedence proc(nullptr);
    const auto ids = amhx::columns32(args->archFileId, args->quadrelId, args->copyPrecedence);
    int state = 0;
    int rc = zk::db::DB_NO_DATA;  // ids too wide for their columns name no archive file
    if (ids) {
        proc.setValues((*ids)[0], (*ids)[1], (*ids)[2], includeAged, preferMagnetic, preferAccessible);
        rc = getNextRow(proc, &state, -1, 0);
    }
    if (rc == zk::db::DB_NO_DATA) {
        log().Debug(kTag, "Archive file [%lu] quadrel [%lu] copy precedence [%lu] was not found.",
                    static_cast<unsigned long>(args->archFileId), static_cast<unsigned long>(args->quadrelId),
                    static_cast<unsigned long>(args->copyPrecedence));
        return 1;
    }
    if (rc != zk::db::DB_OK) {
        log().Debug(kTag, "Error [%d]: %s", rc, proc.getErrorStr(rc));
        return 2;
    }
    proc.closeCursor();
    const ArchFileCopyByPrecedence_t& row = *proc.getDataPtr();
    int status = row.r_errorCode;
    if (status != 0) {
        log().Debug(kTag,
                    "Archive file [%lu] quadrel [%lu] copy precedence [%lu] includeAgedData [%d] preferMagnetic [%d] "
                    "preferAccessible [%d] was not found. errorCode [%d]",
                    static_cast<unsigned long>(args->archFileId), static_cast<unsigned long>(args->quadrelId),
                    static_cast<unsigned long>(args->copyPrecedence), includeAged, preferMagnetic, preferAccessible,
                    row.r_errorCode);
        if (status >= kFirstNotFoundCode && status <= kLastNotFoundCode) status = 1;
    }
    fill(*ret, row);
    if (diagnosticLogging > 0)
        log().Debug(kTag, "Found archFileId [%lu] quadrelId [%lu] archCopyId [%d] using copy precedence [%lu].",
                    static_cast<unsigned long>(args->archFileId), static_cast<unsigned long>(args->quadrelId),
                    row.r_copyId, static_cast<unsigned long>(args->copyPrecedence));
    return status;
}
