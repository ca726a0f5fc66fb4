// Body of archAgeDataSetMembers: ages the data-set members that wait, the job
// copies recorded for aging in archJobCopyToBeAged (by the extended-retention
// pass of data aging). Each member's row of the job data statistics gets the
// aged bit (256) and the aging time, and the member leaves the list. Input: the
// copy whose members are aged, 0 for every copy. Output: retVal 0 and the
// number of members processed (also those whose statistics row is gone).
#include "platform/db/DBProcRegistry.h"
#include "platform/seams/Seams.h"

namespace archmgr::catalog {
namespace {
using namespace zk::db;

constexpr long long kAged = 256;

// Parameters of each statement: the copy twice.
constexpr const char* kCountSql = "SELECT COUNT(*) FROM archJobCopyToBeAged WHERE ? = 0 OR copyId = ?";
// Parameters: aged bit, time, then the copy twice.
constexpr const char* kAgeSql =
    "UPDATE JMJobDataStats SET disabled = disabled | ?, agedTime = ?"
    " WHERE (jobId, archGrpCopyId, dataType, quadrelId) IN"
    " (SELECT jobId, copyId, dataType, quadrelId FROM archJobCopyToBeAged WHERE ? = 0 OR copyId = ?)";
constexpr const char* kDoneSql = "DELETE FROM archJobCopyToBeAged WHERE ? = 0 OR copyId = ?";

int archAgeDataSetMembersBody(ProcCall& call) {
    const DBValue& copy = call.input(0);
    DBRowValues counted;
    int rc = call.queryOne(kCountSql, {copy, copy}, counted);
    if (rc == DB_OK) rc = call.exec(kAgeSql, {kAged, static_cast<long long>(zk::seams::nowSeconds()), copy, copy});
    if (rc == DB_OK) rc = call.exec(kDoneSql, {copy, copy});
    if (rc != DB_OK) return rc;
    call.yield({0LL, asInt64(counted.at(0))});
    return DB_OK;
}

const ProcRegistrar registrar("archAgeDataSetMembers", &archAgeDataSetMembersBody, {kCountSql, kAgeSql, kDoneSql});

}  // namespace
}  // namespace archmgr::catalog
