#pragma once
// What a snapshot job validity check makes of the status its procedure hands
// back: one table row per known status, with its log line, its message id and
// the check's return value. The snapshot-to-media check and the deferred
// catalog check keep a table each; a status a table does not list takes the
// table's unknown row.
#include <span>
#include <string>

#include "catalog/access/CatalogReads.h"
#include "frame/ArchiveManagerHX.h"
#include "platform/db/DBResult.h"

namespace amhx::snapchecks {

// What a verdict's log line is filled with.
enum class LineArgs { None, Plain, JobAndDeployment, Flag, Status };

struct Verdict {
    int status;
    const char* line;  // null: no line
    LineArgs args;
    int messageId;     // 0: nothing to report
    int rc;
};

struct VerdictTable {
    std::span<const Verdict> known;
    Verdict unknown;  // statuses the table does not list
    int flag;         // the workflow's property bit, shown by the LineArgs::Flag line
};

// The row of a status; statuses are read unsigned, so negative ones are unknown.
const Verdict& verdictOf(const VerdictTable& table, int status);

// Writes the verdict's line, if any, under the tag.
void logVerdict(EvDebug& log, const char* tag, const VerdictTable& table, const Verdict& verdict, int jobId,
                int quadrelId, int status);

// The policy's name for the messages: empty, after a line at level 1, when the
// look-up fails or finds none.
std::string policyNameForMessages(ArchiveManagerHX& hx, const char* tag, int archGroupId);

// Runs the check's procedure for the job (no transaction, isolation 4) and
// logs its verdict: the verdict with validStatus set, or null with rc the
// fetch result (0 when only o_retCode was non-zero) and validStatus 0 after
// the failed line.
template <class Proc>
const Verdict* runCheck(ArchiveManagerHX& hx, const char* tag, const char* failedLine, const VerdictTable& table,
                        int jobId, int quadrelId, int archGroupId, int& validStatus, int& rc) {
    validStatus = 0;
    Proc check(nullptr);
    check.setIsolationType(amhx::kIsolationNoTran);
    check.setValues(jobId, quadrelId, archGroupId);
    rc = getOneRow(check, false, -1, 0);
    if (rc != zk::db::DB_OK || check.getDataPtr()->o_retCode != 0) {
        hx.log().Debug(tag, failedLine, rc, check.getErrorStr(rc));
        return nullptr;
    }
    validStatus = check.getDataPtr()->o_validStatus;
    const Verdict& verdict = verdictOf(table, validStatus);
    logVerdict(hx.log(), tag, table, verdict, jobId, quadrelId, validStatus);
    rc = verdict.rc;
    return &verdict;
}

}  // namespace amhx::snapchecks
