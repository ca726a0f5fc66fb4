/*
 * Turns a procedure's numeric status into a table row and writes that row's log line; a separate
 * helper fetches the policy name used in messages. The runCheck template calls verdictOf first and
 * hands the row found to logVerdict. The row returned is a reference into the table, so the table
 * must outlive it.
 */
#include "service/snapchecks/SnapJobVerdicts.h"

#include "frame/ArchiveManagerHX.h"
#include "platform/log/DebugLevels.h"

namespace amhx::snapchecks {

const Verdict& verdictOf(const VerdictTable& table, int status) {
    for (const Verdict& verdict : table.known)
        if (static_cast<unsigned>(verdict.status) == static_cast<unsigned>(status)) return verdict;
    return table.unknown;
}

void logVerdict(EvDebug& log, const char* tag, const VerdictTable& table, const Verdict& verdict, int jobId,
                int quadrelId, int status) {
    // A line serves as the format string except under Plain, so its placeholders must match its
    // LineArgs value; None returns before a null line is used.
    switch (verdict.args) {
        case LineArgs::None: return;
        case LineArgs::Plain: log.Debug(tag, "%s", verdict.line); return;
        case LineArgs::JobAndDeployment: log.Debug(tag, verdict.line, jobId, quadrelId); return;
        case LineArgs::Flag: log.Debug(tag, verdict.line, table.flag); return;
        case LineArgs::Status: log.Debug(tag, verdict.line, status); return;
    }
}

std::string policyNameForMessages(ArchiveManagerHX& hx, const char* tag, int archGroupId) {
    std::string name;
    if (const int rc = hx.getArchGroupNameById(name, archGroupId, nullptr)) {
        hx.log().DebugLvl(tag, kDebugNotable, "getArchGroupNameById failed for archGroupId [%d], retCode = [%d]",
                          archGroupId, rc);
        return {};
    }
    if (name.empty())
        hx.log().DebugLvl(tag, kDebugNotable, "getArchGroupNameById returned empty string for archGroupId [%d]",
                          archGroupId);
    return name;
}

}  // namespace amhx::snapchecks
