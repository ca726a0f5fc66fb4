// Body of the procedure SelectJobForAuxCopy: the secondary copies that receive
// a finished backup, chosen when the job ends.
//
// The candidates are the active, non-snapshot copies of the storage policy
// whose primary copy holds the job, that copy straight from the primary copy
// and started by the job's start. Every synchronous copy (type 1) takes the
// job. A selective copy (type 2) takes a full backup (level 1) at once when it
// takes the first full of each period of its calendar, the job started in its
// current period and the subclient has no job on the copy from that period;
// every other selective pick is left to the to-be-copied marking. The job's
// rows are added to each chosen copy as to be copied (status 101), and the body
// answers one row per added row (copy and data type), telling selective
// copies apart. Copies that have the job already are not chosen again.
#include <utility>
#include <vector>

#include "Db/Proc/SelectJobForAuxCopy.h"
#include "platform/db/DBProcRegistry.h"

namespace archmgr::catalog {
namespace {

using namespace zk::db;

enum Input { kJob, kAppId, kAppType, kStartDate, kBackupLevel, kFullCycle, kNextFull, kToday, kStamp };
enum Choice { kJobId, kQuadrel, kCopyId, kDataType, kOpType, kChoiceAppId, kPolicy, kSelective };

// Inputs: job, start date, backup level, start date twice.
constexpr const char* kChoiceSql =
    "SELECT S.jobId, S.quadrelId, C.id, S.dataType, S.opType, S.appId, C.archGroupId, C.type = 2"
    " FROM JMJobDataStats S JOIN archGroup G ON G.defaultCopy = S.archGrpCopyId"
    " JOIN archGroupCopy C ON C.archGroupId = G.id AND C.id <> G.defaultCopy"
    " LEFT JOIN archSelectiveCopy SC ON SC.copyId = C.id"
    " WHERE S.jobId = ? AND C.isActive <> 0 AND C.isSnapCopy = 0 AND C.startTime <= ?"
    " AND (C.sourceCopyId <= 0 OR C.sourceCopyId = G.defaultCopy)"
    " AND (C.type = 1 OR (C.type = 2 AND ? = 1 AND (C.flags & 4096) = 0 AND SC.type IN (1, 2, 3, 4, 6, 10)"
    "  AND ? >= SC.startPeriod AND ? < SC.nextPeriod"
    "  AND NOT EXISTS (SELECT 1 FROM JMJobDataStats D JOIN JMBkpStats B ON B.jobId = D.jobId"
    "   AND B.quadrelId = D.quadrelId WHERE D.archGrpCopyId = C.id AND D.appId = S.appId"
    "   AND B.servStartDate >= SC.startPeriod AND B.servStartDate < SC.nextPeriod)))"
    " AND NOT EXISTS (SELECT 1 FROM JMJobDataStats D WHERE D.jobId = S.jobId AND D.archGrpCopyId = C.id"
    "  AND D.dataType = S.dataType AND D.quadrelId = S.quadrelId)"
    " ORDER BY C.id, S.dataType, S.quadrelId";

constexpr const char* kAddSql =
    "INSERT INTO JMJobDataStats (jobId, archGrpId, archGrpCopyId, dataType, opType, status, appId, quadrelId,"
    " modifiedTime, jobSelectionTime) VALUES (?, ?, ?, ?, ?, 101, ?, ?, ?, ?)";

int selectJobForAuxCopyBody(ProcCall& call) {
    const DBValue& start = call.input(kStartDate);
    std::vector<DBRowValues> choices;
    int rc = call.query(kChoiceSql, {call.input(kJob), start, call.input(kBackupLevel), start, start}, choices);
    if (rc != DB_OK) return rc;
    for (const DBRowValues& c : choices) {
        rc = call.exec(kAddSql, {c[kJobId], c[kPolicy], c[kCopyId], c[kDataType], c[kOpType], c[kChoiceAppId],
                                 c[kQuadrel], call.input(kStamp), call.input(kToday)});
        if (rc != DB_OK) return rc;
        call.yield({0LL, c[kJobId], c[kQuadrel], c[kCopyId], c[kDataType], c[kSelective]});
    }
    return DB_OK;
}

const ProcRegistrar registrar("SelectJobForAuxCopy", &selectJobForAuxCopyBody, {kChoiceSql, kAddSql});

}  // namespace
}  // namespace archmgr::catalog
