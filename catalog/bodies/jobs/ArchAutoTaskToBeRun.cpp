// Bodies of the checks whether an automatic task has work: the auxiliary-copy
// task (one row, or one row per copy) and the dedup-database verification task
// (one row per copy and dedup store).
//
// A task is a row of TM_Task; the copies it runs for are the copies put on the
// default schedule whose kind is the task's type (copy creation puts a new copy
// on the default auto-copy schedule). A copy has work while it holds jobs to be
// copied (states 101 to 103) that are not taken out of play (disabled bit 1).
// The second input, the time of the check, is accepted and ignored: the caller
// brings the to-be-copied marks up to date before it asks.
#include <string>

#include "Db/Proc/archAutoCopyTaskToBeRun.h"
#include "platform/db/DBProcRegistry.h"

namespace archmgr::catalog {
namespace {

using namespace zk::db;

constexpr long long kNoCopy = 9;          // the task runs for no copy
constexpr long long kNothingToCopy = 26;  // none of the copy's jobs waits to be copied

// Inputs ?1 the task id, ?2 the code of a copy without work.
const std::string kTaskCopies =
    " FROM TM_Task T JOIN TM_DefaultScheduleEntity E ON E.scheduleKind = T.taskType AND E.copyId > 0"
    " JOIN archGroupCopy C ON C.id = E.copyId";
const std::string kErrorCode =
    "CASE WHEN EXISTS (SELECT 1 FROM JMJobDataStats S WHERE S.archGrpCopyId = C.id AND S.status BETWEEN 101 AND 103"
    " AND (S.disabled & 1) = 0) THEN 0 ELSE ?2 END";
const std::string kCopyColumns =
    "SELECT C.archGroupId, C.id, " + kErrorCode +
    " AS errorCode, COALESCE(G.name, ''), C.name" + kTaskCopies + " LEFT JOIN archGroup G ON G.id = C.archGroupId"
    " WHERE T.taskId = ?1";
const std::string kCopiesSql = kCopyColumns + " ORDER BY C.id";
// The first copy with work, else the first copy.
const std::string kFirstCopySql = kCopyColumns + " ORDER BY errorCode, C.id LIMIT 1";
const std::string kStoresSql = "SELECT C.archGroupId, C.id, D.SIDBStoreId, " + kErrorCode + kTaskCopies +
                               " JOIN archCopySIDBStore D ON D.CopyId = C.id WHERE T.taskId = ?1"
                               " ORDER BY C.id, D.SIDBStoreId";

DBRowValues taskInputs(ProcCall& call) { return {call.input(0), DBValue(kNothingToCopy)}; }

int autoCopyTaskToBeRunBody(ProcCall& call) {
    DBRowValues row;
    const int rc = call.queryOne(kFirstCopySql, taskInputs(call), row);
    if (rc == DB_NO_DATA) {
        namespace Col = zkfam::ArchAutoCopyTaskToBeRun_col;
        row.assign(zkfam::ArchAutoCopyTaskToBeRun_columnCount, DBValue(0LL));
        row[Col::o_errorCode] = DBValue(kNoCopy);
        row[Col::o_archGroupName] = row[Col::o_archGroupCopyName] = DBValue(std::string());
    } else if (rc != DB_OK) {
        return rc;
    }
    call.yield(std::move(row));
    return DB_OK;
}

int autoCopyTaskToBeRunExBody(ProcCall& call) { return call.yieldQuery(kCopiesSql, taskInputs(call)); }

int autoDDBVerifyTaskToBeRunExBody(ProcCall& call) { return call.yieldQuery(kStoresSql, taskInputs(call)); }

const ProcRegistrar singleRegistrar("archAutoCopyTaskToBeRun", &autoCopyTaskToBeRunBody, {kFirstCopySql});
const ProcRegistrar listRegistrar("archAutoCopyTaskToBeRunEx", &autoCopyTaskToBeRunExBody, {kCopiesSql});
const ProcRegistrar verifyRegistrar("archAutoDDBVerifyTaskToBeRunEx", &autoDDBVerifyTaskToBeRunExBody, {kStoresSql});

}  // namespace
}  // namespace archmgr::catalog
