// Body of the procedure archViewDRJobsByCopy: the disaster-recovery backups
// (admin jobs with database, destination and media) kept on a policy copy, one
// row per job data statistics row there, the rows of a job one after another,
// newest job first; of the aged selector and inside the start-time window. The
// retention days are the copy's aging rule's (-1 without one), the pinned end
// the row's manual retention end. With the to-be-copied switch set, a job that
// another copy of the policy still waits for says so in o_toBeCopied.
//
// Inputs: copy, to-be-copied switch, aged selector, window begin and end.
#include <string>

#include "catalog/bodies/copies/CopyJobSelection.h"
#include "catalog/bodies/rows/YieldQueryRows.h"

namespace archmgr::catalog {
namespace {

using namespace zk::db;
using namespace copyjobs;

enum Input { kCopy, kToBeCopied, kAged, kTimeBegin, kTimeEnd };

// Parameter ?8: the to-be-copied switch (the level and client parameters are
// left at their neutral values).
const std::string kSql =
    std::string(
        "SELECT J.quadrelId, J.jobId, J.status, J.disabled, ") +
        kWaitedForElsewhere + std::string(","
        " AJ.uncompBytes, AJ.totalBackupSize, J.sizeOnMedia, AJ.servStart, AJ.servEnd, AJ.opType, AJ.ER_BkpLevel,"
        " AJ.ER_SendCount, AJ.archGrpID, AJ.archGrpName, AJ.ER_DbName, AJ.ER_Destination, AJ.ER_MediasUsed,"
        " AJ.initFrom, AJ.username, J.flags, J.archCheckEndTime, J.archCheckStatus, J.retentionFlags,"
        " COALESCE((SELECT R.retentionDays FROM archAgingRule R WHERE R.copyId = J.archGrpCopyId), -1),"
        " J.manualRetentionEndTime, J.copiedTime, J.agedTime, AJ.failureErrorCode, 0"
        " FROM JMJobDataStats J"
        " CROSS JOIN JMAdminJobStatsTable AJ ON AJ.jobId = J.jobId AND AJ.quadrelId = J.quadrelId"
        " WHERE J.archGrpCopyId = ?1 AND ") +
    kAgedFilter + " AND " + kWindowFilter +
    " ORDER BY J.jobId DESC, J.quadrelId, J.dataType";

int archViewDRJobsByCopyBody(ProcCall& call) {
    Selection selection;
    selection.copy = call.intInput(kCopy);
    selection.aged = call.intInput(kAged);
    selection.timeBegin = call.intInput(kTimeBegin);
    selection.timeEnd = call.intInput(kTimeEnd);
    DBRowValues params;
    if (const int rc = selectionParams(call, selection, params); rc != DB_OK) return rc;
    params.emplace_back(call.intInput(kToBeCopied));
    return yieldQueryRows(call, kSql.c_str(), params);
}

const ProcRegistrar registrar("archViewDRJobsByCopy", &archViewDRJobsByCopyBody, {kSql});

}  // namespace
}  // namespace archmgr::catalog
