// The archive files of DB2 archived logs that hold a log number.
#include "Db/Proc/archGetDB2LogByLogNumber.h"
#include "catalog/access/CatalogReads.h"
#include "frame/ArchiveManagerHX.h"
#include "frame/records/AgedDataFlags.h"
#include "frame/records/ListQueryArgs.h"
#include "frame/records/Status.h"
#include "platform/db/DBResult.h"
#include "service/afilequeries/DB2QueryRecords.h"

using amhx::kStatusFailed;

using amhx::kAgedDataChoiceGiven;
using amhx::kIncludeAgedData;

namespace {
}  // namespace

// Runs one procedure for the given DB2 backup set, archive name and log number, and appends its
// rows unchanged to the result. Numbers too wide for their inputs end the call early with success
// and no rows.
int ArchiveManagerHX::listDB2LogsByLogNumber(ListDB2LogsByLogNumberHXArgs_t* args, ListDB2LogsByLogNumberHXRet_t* ret) {
    // The include bit counts only when the choice bit is set too; otherwise it is ignored and the
    // configured option decides.
    const int includeAged =
        (args->flags & kAgedDataChoiceGiven) ? ((args->flags & kIncludeAgedData) ? 1 : 0) : getIncludeAgedDataOption();
    const auto ids = amhx::columns32(args->quadrelId, args->clientId, args->instanceId, args->backupsetId,
                                     args->logNumber, args->copyPrecedence);
    if (!ids) return 0;  // numbers wider than their inputs name no archive file
    ArchGetDB2LogByLogNumber proc(nullptr);
    proc.setIsolationType(amhx::kIsolationNoTran);
    proc.setValues((*ids)[0], (*ids)[1], (*ids)[2], (*ids)[3], args->archiveName.c_str(), (*ids)[4], (*ids)[5],
                   includeAged);
    int state = 0;
    int rc;
    while ((rc = getNextRow(proc, &state, -1, 0)) == zk::db::DB_OK) ret->rows.push_back(*proc.getDataPtr());
    // Running out of rows is the normal end, even with none found. On failure, rows already
    // appended remain in ret.
    if (rc == zk::db::DB_NO_DATA) return 0;
    log().Debug("ArMgrHX::listDB2LogsByLogNumber", "%s", proc.getErrorStr(rc));
    return kStatusFailed;
}
