// Body of the procedure archSourceCopyList: the chain of copies that a copy's
// data comes from, one row per copy, starting with the given copy and following
// each copy's source up to the head of the chain, the copy whose source is
// itself (a stored source of 0 counts as the copy itself). The walk also ends at
// a source copy that no longer exists and at a copy met before, so a damaged
// chain cannot loop.
#include <set>

#include "Db/Proc/archSourceCopyList.h"
#include "platform/db/DBProcRegistry.h"

namespace archmgr::catalog {
namespace {

constexpr const char* kCopyRowSql =
    "SELECT C.id, CASE WHEN C.sourceCopyId = 0 THEN C.id ELSE C.sourceCopyId END, "
    "COALESCE(G.defaultCopy, 0), C.archGroupId, C.flags, C.dedupeFlags, C.maxMultiplex, "
    "C.isSnapCopy, C.isMirrorCopy, COALESCE(G.SIBlockSizeKB, 0) "
    "FROM archGroupCopy C LEFT JOIN archGroup G ON G.id = C.archGroupId WHERE C.id = ?";

int archSourceCopyListBody(zk::db::ProcCall& call) {
    std::set<long long> listed;
    long long copyId = call.intInput(0);
    while (listed.insert(copyId).second) {
        zk::db::DBRowValues row;
        int rc = call.queryOne(kCopyRowSql, {copyId}, row);
        if (rc == zk::db::DB_NO_DATA) break;
        if (rc != zk::db::DB_OK) return rc;
        // the head names itself: the walk ends
        copyId = zk::db::asInt64(row[zkfam::ArchSourceCopyList_col::o_sourceCopyId]);
        call.yield(std::move(row));
    }
    return zk::db::DB_OK;
}

const zk::db::ProcRegistrar registrar("archSourceCopyList", &archSourceCopyListBody, {kCopyRowSql});

}  // namespace
}  // namespace archmgr::catalog
