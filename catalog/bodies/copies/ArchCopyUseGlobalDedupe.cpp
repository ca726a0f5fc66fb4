// Body of the procedure archCopyUseGlobalDedupe: the copy writes its
// deduplicated data to the media of the global deduplication policy's primary
// copy, which the copy keeps as its destMediaCopyId. o_retVal is 0 when tied,
// 1 when the policy is no global deduplication policy with a primary copy, 2
// when there is no such copy.
#include "catalog/values/PolicyFlags.h"
#include "platform/db/DBProcRegistry.h"

namespace archmgr::catalog {
namespace {

constexpr long long kTied = 0, kNoGlobalDedupPolicy = 1, kNoSuchCopy = 2;
using archmgr::catalog::values::kGlobalDedupPolicyFlag;

constexpr const char* kPrimaryCopySql =
    "SELECT defaultCopy FROM archGroup WHERE id = ?1 AND (flags & ?2) <> 0 AND defaultCopy > 0";
constexpr const char* kTieSql = "UPDATE archGroupCopy SET destMediaCopyId = ?2 WHERE id = ?1";

int useGlobalDedupeBody(zk::db::ProcCall& call) {
    zk::db::DBRowValues primary;
    int rc = call.queryOne(kPrimaryCopySql, {call.intInput(1), kGlobalDedupPolicyFlag}, primary);
    if (rc == zk::db::DB_NO_DATA) {
        call.yield({kNoGlobalDedupPolicy});
        return zk::db::DB_OK;
    }
    if (rc != zk::db::DB_OK) return rc;
    if (rc = call.exec(kTieSql, {call.intInput(0), primary[0]}); rc != zk::db::DB_OK) return rc;
    call.yield({call.changes() > 0 ? kTied : kNoSuchCopy});
    return zk::db::DB_OK;
}

const zk::db::ProcRegistrar registrar("archCopyUseGlobalDedupe", &useGlobalDedupeBody, {kPrimaryCopySql, kTieSql});

}  // namespace
}  // namespace archmgr::catalog
