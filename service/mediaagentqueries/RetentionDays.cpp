// How long a copy keeps its data, as media agents ask for it: its retention
// days and, where the archiver retention applies to the copy, its archiver
// retention days; a negative stored value means no limit.
#include <climits>

#include "Db/Proc/ArchIsArchiverRetentionApplicable.h"
#include "Db/Tbl/archAgingRule.h"
#include "catalog/access/CatalogReads.h"
#include "frame/ArchiveManagerHX.h"
#include "frame/records/Status.h"
#include "platform/db/DBResult.h"
#include "service/mediaagentqueries/CopyRetentionMsgs.h"

namespace {

constexpr const char* kTag = "AMHX::getRetentionDays";

int64_t daysOrNoLimit(int days) { return days < 0 ? INT_MAX : days; }

}  // namespace

int ArchiveManagerHX::getRetentionDays(ZKA_GetAgingRule70Req_t* req) {
    ZKA_GetAgingRule70Resp_t reply;
    // A copy id too wide for its column names no rule.
    ArchAgingRule rule(nullptr);
    rule.setIsolationType(amhx::kIsolationNoTran);
    rule.setWhere("copyId = %lld", amhx::idValue(req->copyId));
    const int rc = getOneRow(&rule, false, -1, 0);
    if (rc != zk::db::DB_OK) {
        log().Debug(kTag, "%s", rule.getErrorStr(rc));
        reply.status = amhx::kStatusFailed;
        sendRequestReply(&reply, sizeof(reply));
        return amhx::kStatusFailed;
    }
    const ArchAgingRule_t stored = *rule.getDataPtr();
    ArchIsArchiverRetentionApplicable applicable(nullptr);
    applicable.setValues(stored.copyId);
    const int applicableRc = getOneRow(&applicable, false, -1, 0);
    if (applicableRc != zk::db::DB_OK)
        log().Debug(kTag,
                    "Error [%d-%s] return from ArchIsArchiverRetentionApplicable procedure for ArchGroupCopyId [%lu].",
                    applicableRc, applicable.getErrorStr(applicableRc), static_cast<unsigned long>(req->copyId));
    const bool archiverApplies = applicableRc == zk::db::DB_OK && applicable.getDataPtr()->flag > 0;
    reply.retentionDays = daysOrNoLimit(stored.retentionDays);
    reply.archiverRetentionDays = archiverApplies ? daysOrNoLimit(stored.archiverRetDays) : 0;
    if (diagnosticLogging > 0)
        log().Debug(kTag, "Got retentionDays [%ld] archiverRetentionDays [%ld] for copyId [%lu]",
                    static_cast<long>(reply.retentionDays), static_cast<long>(reply.archiverRetentionDays),
                    static_cast<unsigned long>(req->copyId));
    sendRequestReply(&reply, sizeof(reply));
    return 0;
}
