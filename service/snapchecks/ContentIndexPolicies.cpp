// The storage policies whose backup content indexing goes into a cloud.
#include "Db/Tbl/archContentIndexingRules.h"
#include "catalog/values/ContentIndexOperations.h"
#include "frame/ArchiveManagerHX.h"
#include "frame/records/Status.h"
#include "platform/db/DBResult.h"
#include "service/joblookups/RowReader.h"
#include "service/snapchecks/ContentIndexMsgs.h"

namespace {
using archmgr::catalog::values::kBackupContentIndexing;
}

// Collects the storage policies that have an enabled backup content-indexing rule for the given
// cloud. Each matching rule row appends its archGroupId to ret, which is neither cleared first nor
// checked for repeats.
int ArchiveManagerHX::getArchGroupListByCloudId(GetArchGroupListByCloudIdArgs_t* args,
                                                GetArchGroupListByCloudIdRet_t* ret) {
    ArchContentIndexingRules rules(nullptr);
    rules.setWhere("cloudId = %d AND enabled =1 AND operationType = %d", args->cloudId, kBackupContentIndexing);
    const int rc = amhx::joblookups::readEveryRow(rules, [ret](const ArchContentIndexingRules_t& rule) {
        ret->archGroupIds.push_back(rule.archGroupId);
        return true;
    });
    // The reader ends with DB_NO_DATA once the rows run out, so a cloud without rules succeeds
    // with nothing added.
    if (rc == zk::db::DB_NO_DATA) return amhx::kStatusSuccess;
    log().Debug("ArMgrHX::getArchGroupListByCloudId", "cloudId [%d]: [%s]", args->cloudId, rules.getErrorStr(rc));
    return amhx::kStatusFailed;
}
