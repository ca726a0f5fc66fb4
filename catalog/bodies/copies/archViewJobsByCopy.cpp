// Body of the procedure archViewJobsByCopy: the backup jobs on a policy copy,
// one row per job data statistics row there (one per data type), the rows of
// a job one after another, newest job first. It selects as the side-list
// cursors do: the aged selector, the level selector and the start-time window
// over the job's statistics, and the clients of a client-list document (an
// empty text: every client). With the to-be-copied switch set, a job that
// another copy of the policy still waits for says so in o_toBeCopied.
//
// Inputs: copy, to-be-copied switch, aged selector, level selector, window
// begin and end, four inputs that callers pass through and the view does not
// read, client-list document.
#include <string>

#include "catalog/bodies/copies/CopyJobSelection.h"
#include "catalog/bodies/rows/YieldQueryRows.h"

namespace archmgr::catalog {
namespace {

using namespace zk::db;
using namespace copyjobs;

enum Input { kCopy, kToBeCopied, kAged, kLevel, kTimeBegin, kTimeEnd, kClientList = 10 };

// Parameter ?8: the to-be-copied switch. Columns the catalogue keeps nowhere
// (retained by, dedup saving, description, display flags, index backup job,
// owners, requiring jobs, refresh time) come as 0 or no text.
const std::string kSql =
    std::string(
        "SELECT J.jobId, J.quadrelId, J.appId, B.totalUncompBytes, B.totalCompBytes, B.totalBackupSize,"
        " B.nwTransBytes, B.servStartDate, B.servEndDate, B.opType, B.bkpLevel, B.status, B.fullCycleNum,"
        " B.cycleSequence, B.duration, B.numStreams, B.totalNumOfFiles, B.initFrom, B.bkpattributes,"
        " B.bkpAttributesEx, B.username, B.totalWriteTime, B.scanFileFailures, B.scanFolderFailures,"
        " B.backupFileFailures, B.backupFolderFailures, J.appId, A.clientId, A.appTypeId, A.instance, A.backupSet,"
        " C.name, T.name, I.name, S.name, A.subclientName, Q.aliasName, J.status, J.disabled, ") +
        kWaitedForElsewhere + std::string(","
        " J.flags, J.sizeOnMedia, J.archCheckEndTime, J.archCheckStatus, J.retentionFlags,"
        " J.manualRetentionEndTime, J.copiedTime, J.agedTime, B.failureErrorCode, 0, J.archGrpCopyId, 0,"
        " J.auxCopyStatus, NULL, 0, 0, NULL, NULL, 0, C.displayName"
        " FROM JMJobDataStats J"
        " JOIN JMBkpStats B ON B.jobId = J.jobId AND B.quadrelId = J.quadrelId"
        " LEFT JOIN APP_Application A ON A.id = J.appId"
        " LEFT JOIN APP_Client C ON C.id = A.clientId"
        " LEFT JOIN APP_uAGType T ON T.type = A.appTypeId"
        " LEFT JOIN APP_InstanceName I ON I.id = A.instance"
        " LEFT JOIN APP_BackupSetName S ON S.id = A.backupSet"
        " LEFT JOIN APP_Quadrel Q ON Q.id = J.quadrelId"
        " WHERE J.archGrpCopyId = ?1 AND ") +
    kAgedFilter + " AND " + kClientFilter + " AND " + kWindowFilter +
    " ORDER BY J.jobId DESC, J.quadrelId, J.dataType";

int archViewJobsByCopyBody(ProcCall& call) {
    Selection selection;
    selection.copy = call.intInput(kCopy);
    selection.aged = call.intInput(kAged);
    selection.level = call.intInput(kLevel);
    selection.timeBegin = call.intInput(kTimeBegin);
    selection.timeEnd = call.intInput(kTimeEnd);
    selection.clientList = call.textInput(kClientList);
    selection.allClients = selection.clientList.empty();
    DBRowValues params;
    if (const int rc = selectionParams(call, selection, params); rc != DB_OK) return rc;
    params.emplace_back(call.intInput(kToBeCopied));
    return yieldQueryRows(call, kSql.c_str(), params);
}

const ProcRegistrar registrar("archViewJobsByCopy", &archViewJobsByCopyBody, {kSql});

}  // namespace
}  // namespace archmgr::catalog
