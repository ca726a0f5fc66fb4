// Body of the procedure archChunkToSFCopyProperties: the source copies of a
// synthetic-full job with their properties. Input: the job. The sources are
// the active copies of the storage policy of the job's running-backup row
// that hold valid archive files of its subclient, in copy id order; each row
// pairs its copy with the job's destination copy, read from the row as the
// handler reads it. A job without a running-backup row has no rows.
// copyLevel is the copy's number in the policy; markCopiedTime and isNasCopy
// are 0, as the catalogue keeps neither. errorCode is always 0.
#include "Db/Proc/archChunkToSFCopyProperties.h"

#include <string>
#include <vector>

#include "catalog/access/TargetCopyList.h"
#include "platform/db/DBProcRegistry.h"

namespace archmgr::catalog {
namespace {

using namespace zk::db;
namespace col = zkfam::ArchChunkToSFCopyProperties_col;

enum JobField { kTargetCopyList, kDefaultCopy };

constexpr const char* kJobSql =
    "SELECT J.targetCopyList, COALESCE(G.defaultCopy, 0) FROM JMBkpJobInfo J"
    " LEFT JOIN archGroup G ON G.id = J.dataPolicy WHERE J.jobId = ? AND J.quadrelId = 2";

// Rows in the output's columns, the destination copy 0.
constexpr const char* kCopiesSql =
    "SELECT 0, C.id, G.name, C.name, C.archGroupId, 0, C.startTime, C.type, G.flags, C.flags, C.extendedFlags,"
    " C.copy, C.delayedDays, 0, C.maxMultiplex, C.dedupeFlags, C.encType, C.encKeyLen, C.isSnapCopy, C.isMirrorCopy,"
    " 0, C.isActive"
    " FROM JMBkpJobInfo J JOIN archGroup G ON G.id = J.dataPolicy"
    " JOIN archGroupCopy C ON C.archGroupId = G.id AND C.isActive = 1"
    " WHERE J.jobId = ? AND J.quadrelId = 2 AND EXISTS (SELECT 1 FROM archFile F"
    " JOIN archFileCopy FC ON FC.archFileId = F.id AND FC.quadrelId = F.quadrelId AND FC.archCopyId = C.id"
    " AND FC.isValid = 1 WHERE F.appId = J.applicationId AND F.isValid = 1)"
    " ORDER BY C.id";

int archChunkToSFCopyPropertiesBody(ProcCall& call) {
    DBRowValues job;
    int rc = call.queryOne(kJobSql, {call.input(0)}, job);
    if (rc == DB_NO_DATA) return DB_OK;
    if (rc != DB_OK) return rc;
    const std::string targets = isNull(job[kTargetCopyList]) ? std::string() : asText(job[kTargetCopyList]);
    const long long destCopyId = firstTargetCopy(isNull(job[kTargetCopyList]) ? nullptr : targets.c_str())
                                     .value_or(static_cast<int>(asInt64(job[kDefaultCopy])));
    std::vector<DBRowValues> copies;
    if ((rc = call.query(kCopiesSql, {call.input(0)}, copies)) != DB_OK) return rc;
    for (DBRowValues& copy : copies) {
        copy[col::destCopyId] = destCopyId;
        call.yield(std::move(copy));
    }
    return DB_OK;
}

const ProcRegistrar registrar("archChunkToSFCopyProperties", &archChunkToSFCopyPropertiesBody, {kJobSql, kCopiesSql});

}  // namespace
}  // namespace archmgr::catalog
