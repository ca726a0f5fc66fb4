// Body of the procedure IdxSIDBRecoveryHistoryAddCounts: one report of a
// dedup-database recovery's entry counts, added to the history row of its job,
// deployment and sub-store. The processes that rebuild one database report at
// the same time, so the addition happens inside the one statement that also
// makes the row on the first report: no report reads counts that another is
// about to change. The report's store becomes the row's store; the columns
// that the recovery job keeps (times, status, reason, flags) are left alone.
//
// Inputs: store, admin job, deployment, sub-store, then the all-primary,
// all-secondary, new-primary and new-secondary counts. No output rows.
#include "platform/db/DBProcRegistry.h"

namespace archmgr::catalog {
namespace {

using namespace zk::db;

constexpr const char* kAddCountsSql =
    "INSERT INTO IdxSIDBRecoveryHistory (SIDBStoreId, AdminJobId, QuadrelId, SubStoreId, AllPrimaryEntries,"
    " AllSecondaryEntries, NewPrimaryEntries, NewSecondaryEntries) VALUES (?, ?, ?, ?, ?, ?, ?, ?)"
    " ON CONFLICT (AdminJobId, QuadrelId, SubStoreId) DO UPDATE SET SIDBStoreId = excluded.SIDBStoreId,"
    " AllPrimaryEntries = AllPrimaryEntries + excluded.AllPrimaryEntries,"
    " AllSecondaryEntries = AllSecondaryEntries + excluded.AllSecondaryEntries,"
    " NewPrimaryEntries = NewPrimaryEntries + excluded.NewPrimaryEntries,"
    " NewSecondaryEntries = NewSecondaryEntries + excluded.NewSecondaryEntries";

int addCountsBody(ProcCall& call) { return call.exec(kAddCountsSql, call.inputs()); }

const ProcRegistrar registrar("IdxSIDBRecoveryHistoryAddCounts", &addCountsBody, {kAddCountsSql});

}  // namespace
}  // namespace archmgr::catalog
