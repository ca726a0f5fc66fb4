// An archive file by name for one client and instance, with the copy of a
// copy precedence to read it from: for peers and in-process callers.
#include "frame/ArchiveManagerHX.h"
#include "frame/records/InProcessArgs.h"
#include "frame/records/Status.h"
#include "platform/db/DBReadSnapshot.h"
#include "platform/db/DBResult.h"
#include "service/archfiles/ArchFileByNameQuery.h"
#include "service/archfiles/CopyPrecedenceMsgs.h"

using namespace amhx::archfiles;

namespace {
constexpr const char* kTag = "AMHX::getAfileIdByNameDBCopyPrec";

// Ids are widened with their sign, so a column holding -1 arrives as the 64-bit word with every
// bit set. The same copy serves both outputs: the in-process result and the record inside the
// peer's reply.
void fill(GetAfileIdByNameDBCopyPrecRet_t& found, const ArchFileByName_t& row) {
    found.afile.quadrelId = widen(row.r_quadrelId);
    found.afile.archGroupId = widen(row.r_archGroupId);
    found.afile.archFileId = widen(row.r_archFileId);
    found.appId = row.r_appId;
    found.streamNum = row.r_streamNum;
    found.appType = row.r_appType;
    found.archCopyId = row.r_archCopyId;
}
}  // namespace

int ArchiveManagerHX::getAfileIdByNameDBCopyPrec(GetAfileIdByNameDBCopyPrecArgs_t* args,
                                                 GetAfileIdByNameDBCopyPrecRet_t* ret) {
    ZKA_GetAfileIdByNameDBCopyPrecResp_t reply;
    // The option and the look-up are read in one read transaction.
    zk::db::DBReadSnapshot snapshot;
    // A negative value means the caller left the choice open. The resolved option is stored back
    // into args, so the query and the log lines below show the same value.
    if (args->includeAgedData < 0) args->includeAgedData = getIncludeAgedDataOption();
    if (args->copyPrecedence == -1) args->copyPrecedence = 0;
    const char* name = args->fileName.c_str();
    // Only the fields set here restrict the look-up. The application id, the flags and both
    // options keep their defaults of 0.
    NameQuery query;
    query.name = name;
    query.instanceId = args->instanceId;
    query.clientId = args->clientId;
    query.copyPrecedence = args->copyPrecedence;
    query.includeAgedData = args->includeAgedData;
    ArchFileByName proc(nullptr);
    const int rc = fetchFirstByName(proc, query);
    // This refers to the row inside proc, not to a copy, so proc has to stay in scope until the
    // last fill below.
    const ArchFileByName_t& row = *proc.getDataPtr();
    int result = 0;
    if (rc == zk::db::DB_NO_DATA) {
        log().Debug(kTag,
                    "Archive file name [%s] was not found for clientId [%lu] instanceId [%lu] copy precedence [%lu] "
                    "includeAgedData [%d]",
                    name, static_cast<unsigned long>(args->clientId), static_cast<unsigned long>(args->instanceId),
                    static_cast<unsigned long>(args->copyPrecedence), args->includeAgedData);
        // Ids too wide for their columns also end here, because fetchFirstByName reports them as
        // no row. Peer and in-process caller both get 50.
        reply.status = result = kNoRow;
    } else if (rc != zk::db::DB_OK) {
        log().Debug(kTag, "%s", proc.getErrorStr(rc));
        // The two kinds of caller see different codes here: a peer gets the general failure
        // status, an in-process caller the database result itself.
        reply.status = amhx::kStatusFailed;
        result = rc;
    } else {
        proc.closeCursor();
        // A fetched row can still be a refusal, so this test must come before any field is used as
        // an archive file. The status is then 49, 149 or 2.
        if (isRefusal(row)) reply.status = result = refusalStatus(*this, kTag, 0, row, name);
    }
    if (result != 0) {
        if (!inProcess()) sendRequestReply(&reply, sizeof(reply));
        return result;
    }
    log().Debug(kTag,
                "Found archFileId [%d] quadrelId [%d] archCopyId [%d] for archive file name [%s] clientId [%lu] "
                "instanceId [%lu] copy precedence [%lu] includeAgedData [%d]",
                row.r_archFileId, row.r_quadrelId, row.r_archCopyId, name,
                static_cast<unsigned long>(args->clientId), static_cast<unsigned long>(args->instanceId),
                static_cast<unsigned long>(args->copyPrecedence), args->includeAgedData);
    if (inProcess()) {
        // The missing result record is noticed only after the look-up, so a failed look-up returns
        // its own code even when ret is null.
        if (!ret) return -1;
        fill(*ret, row);
        return 0;
    }
    fill(reply.found, row);
    // The result of the send is not passed on; 0 tells the caller that the archive file was found.
    sendRequestReply(&reply, sizeof(reply));
    return 0;
}
