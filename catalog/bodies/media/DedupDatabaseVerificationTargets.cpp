// Bodies of the two procedures that prepare a dedup-database verification job.
//
// archChunkToVerifyPopulateMAsForDDBDataVerification (job, 0): this catalogue
// keeps no release levels of media agents, so every agent qualifies and the
// readers take the agents that the job's resource manager reserves for them.
// Backups may go on writing to the store meanwhile. One row: retVal 0,
// allowBackup 1, allowDefragmentation 1, pickV11SP20MAs 0.
//
// IsCloudLibraryConfiguredOnStore (job, store): the store writes to a cloud
// library when a data path of one of its copies leads to a master pool with a
// cloud mount path (type 7). Micro pruning and pruner media agents are not
// recorded here: a cloud store is taken to have both. One row: o_retVal 0,
// the cloud answer, micro pruning disabled 0, pruner found 1.
#include "platform/db/DBProcRegistry.h"

namespace archmgr::catalog {
namespace {

using namespace zk::db;

constexpr long long kCloudMountPath = 7;

int populateMediaAgentsBody(ProcCall& call) {
    call.yield({0LL, 1LL, 1LL, 0LL});
    return DB_OK;
}

// ?1 store, ?2 the cloud mount path type.
constexpr const char* kCloudSql =
    "SELECT EXISTS (SELECT 1 FROM archCopySIDBStore S"
    " JOIN MMDataPath P ON P.CopyId = S.CopyId"
    " JOIN MMDrivePool D ON D.DrivePoolId = P.DrivePoolId"
    " JOIN MMMountPath M ON M.MasterPoolId = D.MasterPoolId AND M.MountPathTypeId = ?2"
    " WHERE S.SIDBStoreId = ?1)";

int cloudLibraryBody(ProcCall& call) {
    DBRowValues cloud;
    const int rc = call.queryOne(kCloudSql, {call.input(1), kCloudMountPath}, cloud);
    if (rc != DB_OK) return rc;
    call.yield({0LL, asInt64(cloud[0]), 0LL, 1LL});
    return DB_OK;
}

const ProcRegistrar populateRegistrar("archChunkToVerifyPopulateMAsForDDBDataVerification", &populateMediaAgentsBody);
const ProcRegistrar cloudRegistrar("IsCloudLibraryConfiguredOnStore", &cloudLibraryBody, {kCloudSql});

}  // namespace
}  // namespace archmgr::catalog
