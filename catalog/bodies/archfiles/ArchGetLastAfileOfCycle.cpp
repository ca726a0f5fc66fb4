// Body of the procedure ArchGetLastAfileOfCycle: the last archive file of the
// backup cycle that an archive file belongs to.
//
// Inputs: archive file id, deployment id, file type to return (0 any type).
// The cycle runs on from the given archive file until the first valid full
// archive file (backup level 1) of another job of the same subclient; the
// answer is the newest valid archive file of the subclient and file type in
// that stretch, the given one included. Exactly one row, its first column the
// return code: 0 found, 1 the given archive file does not exist, 2 the cycle
// holds no archive file of the type (the other columns then 0 and "").
#include <utility>

#include "Db/Proc/ArchGetLastAfileOfCycle.h"
#include "platform/db/DBProcRegistry.h"

namespace archmgr::catalog {
namespace {

using namespace zk::db;

enum Input { kArchFileId, kQuadrelId, kFileType };

constexpr long long kNoArchiveFile = 1;
constexpr long long kNoneOfType = 2;

constexpr const char* kStartSql = "SELECT appId, cTime, jobId FROM archFile WHERE id = ? AND quadrelId = ?";
// Parameters: subclient, start time, job and deployment of the start.
constexpr const char* kNextFullSql =
    "SELECT COALESCE(MIN(cTime), 2147483647) FROM archFile WHERE appId = ? AND cTime > ? AND backupLevel = 1"
    " AND isValid = 1 AND NOT (jobId = ? AND quadrelId = ?)";
// Parameters: subclient, file type twice, start time, end time. Its first column is
// the answer code of a found archive file, 0.
constexpr const char* kLastSql =
    "SELECT 0, id, quadrelId, fileType, jobId, name, archGroupId, appId, cTime, backupLevel FROM archFile"
    " WHERE appId = ? AND (? = 0 OR fileType = ?) AND isValid = 1 AND cTime >= ? AND cTime < ?"
    " ORDER BY cTime DESC, id DESC LIMIT 1";

int answerCode(ProcCall& call, long long code) {
    DBRowValues row(10, DBValue(0LL));
    row[0] = DBValue(code);
    row[5] = DBValue(std::string());
    call.yield(std::move(row));
    return DB_OK;
}

int archGetLastAfileOfCycleBody(ProcCall& call) {
    DBRowValues start;
    int rc = call.queryOne(kStartSql, {call.input(kArchFileId), call.input(kQuadrelId)}, start);
    if (rc == DB_NO_DATA) return answerCode(call, kNoArchiveFile);
    if (rc != DB_OK) return rc;
    const DBValue& appId = start[0];
    const DBValue& startTime = start[1];
    DBRowValues end;
    if ((rc = call.queryOne(kNextFullSql, {appId, startTime, start[2], call.input(kQuadrelId)}, end)) != DB_OK)
        return rc;
    const DBValue& fileType = call.input(kFileType);
    DBRowValues last;
    rc = call.queryOne(kLastSql, {appId, fileType, fileType, startTime, end[0]}, last);
    if (rc == DB_NO_DATA) return answerCode(call, kNoneOfType);
    if (rc != DB_OK) return rc;
    call.yield(std::move(last));
    return DB_OK;
}

const ProcRegistrar registrar("ArchGetLastAfileOfCycle", &archGetLastAfileOfCycleBody,
                              {kStartSql, kNextFullSql, kLastSql});

}  // namespace
}  // namespace archmgr::catalog
