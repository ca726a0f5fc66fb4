// Body of the procedure archCheckSourceCopyHasPartialJobs: whether a copy holds
// jobs whose copying began and has not finished (job copy states 102 and 103).
// Their remaining archive files would be read from the new source, which may
// be encrypted differently from what is already on the copy.
//
// Inputs: copy, source copy as stored, new source copy (the sources are not
// read: any such job stands in the way of either change). Output: one row,
// archErrorCode 1 when such jobs exist, else 0.
#include "platform/db/DBProcRegistry.h"

namespace archmgr::catalog {
namespace {
using namespace zk::db;

constexpr const char* kPartialSql =
    "SELECT EXISTS (SELECT 1 FROM JMJobDataStats WHERE archGrpCopyId = ? AND status IN (102, 103))";

int archCheckSourceCopyHasPartialJobsBody(ProcCall& call) {
    DBRowValues row;
    if (int rc = call.queryOne(kPartialSql, {call.input(0)}, row); rc != DB_OK) return rc;
    call.yield({asInt64(row[0]) != 0 ? 1LL : 0LL});
    return DB_OK;
}

const ProcRegistrar registrar("archCheckSourceCopyHasPartialJobs", &archCheckSourceCopyHasPartialJobsBody,
                              {kPartialSql});

}  // namespace
}  // namespace archmgr::catalog
