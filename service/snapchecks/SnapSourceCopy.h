#pragma once
// The source copy of a snapshot workflow of a storage policy (backup copy or
// deferred catalog), read from the workflow's property row: whether the
// workflow is on, the copy it reads from (the policy's default snapshot copy
// when the row names none) and whether that copy's retention keeps nothing
// (0 days and 0 cycles).
#include "Db/Tbl/archAgingRule.h"
#include "catalog/access/CatalogReads.h"
#include "frame/ArchiveManagerHX.h"
#include "platform/db/DBResult.h"

namespace amhx::snapchecks {

// Names of one workflow's lines.
struct SourceCopyTexts {
    const char* tag;
    const char* propFailed;  // "Failed to query <table> : [%d/%s]"
};

// 0, or the code of the first failed step; the outs keep what the steps
// before it set. No property row, or a workflow turned off, is 0 with the
// outs false, 0, false.
template <class Prop>
int workflowSourceCopy(ArchiveManagerHX& hx, const SourceCopyTexts& texts, int archGroupId, bool& enabled,
                       int& copyId, bool& zeroRetention) {
    enabled = false;
    copyId = 0;
    zeroRetention = false;
    Prop prop(nullptr);
    prop.setIsolationType(amhx::kIsolationNoTran);
    prop.setWhere("archGroupId = %d", archGroupId);
    int rc = getOneRow(prop, false, -1, 0);
    if (rc == zk::db::DB_NO_DATA) return 0;
    if (rc != zk::db::DB_OK) {
        hx.log().Debug(texts.tag, texts.propFailed, rc, prop.getErrorStr(rc));
        return rc;
    }
    if (prop.getDataPtr()->enabled == 0) return 0;
    copyId = prop.getDataPtr()->sourceCopyId;
    if (copyId == 0) {
        if ((rc = hx.getDefaultSnapCopy(archGroupId, copyId)) != 0) {
            hx.log().Debug(texts.tag, "getDefaultSnapCopy failed: RetCode [%d]", rc);
            return rc;
        }
    }
    enabled = true;
    ArchAgingRule rule(nullptr);
    rule.setIsolationType(amhx::kIsolationNoTran);
    rule.setWhere("copyId = %d", copyId);
    if ((rc = getOneRow(rule, false, -1, 0)) != zk::db::DB_OK) {
        hx.log().Debug(texts.tag, "Failed to query ArchAgingRule: [%d/%s]", rc, rule.getErrorStr(rc));
        return rc;
    }
    zeroRetention = rule.getDataPtr()->retentionDays == 0 && rule.getDataPtr()->fullCycles == 0;
    return 0;
}

}  // namespace amhx::snapchecks
