// Body of the procedure archFreePipeUseCount: gives back one use of the
// interface pair named by its two interfaces (stored in either direction), as
// counted when the pair was taken for a job. A count already at 0 stays 0.
// The job id and the mode input do not change what is freed.
#include <string>

#include "platform/db/DBProcRegistry.h"

namespace archmgr::catalog {
namespace {

const std::string kFreeSql =
    "UPDATE archPipeline SET useCount_h = useCount_h - 1 WHERE id = (SELECT id FROM archPipeline"
    " WHERE useCount_h > 0 AND ((srcInterface = ?1 AND destInterface = ?2) OR (srcInterface = ?2 AND destInterface = ?1))"
    " ORDER BY id LIMIT 1)";

int freePipeUseCountBody(zk::db::ProcCall& call) {
    if (int rc = call.exec(kFreeSql, {call.textInput(0), call.textInput(1)})) return rc;
    call.yield({zk::db::DBValue(0LL)});
    return zk::db::DB_OK;
}

const zk::db::ProcRegistrar registrar("archFreePipeUseCount", &freePipeUseCountBody, {kFreeSql});

}  // namespace
}  // namespace archmgr::catalog
