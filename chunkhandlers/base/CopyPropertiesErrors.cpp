/*
 * Maps a copy error code to the message id its caller should use, and logs the matching line on
 * the way. The caller's rule table decides both, so handlers can differ in their rules while
 * sharing the wording in logLine.
 */
#include "chunkhandlers/base/CopyPropertiesErrors.h"

#include "platform/log/EvDebug.h"

namespace amhx::chunkhandlers {

namespace {

void logLine(EvDebug* log, CopyErrorLine line, const CopyErrorFacts& f) {
    const char* tag = f.tag.c_str();
    switch (line) {
        case CopyErrorLine::CopyInactive:
            // A copy id of 0 means the job is not tied to one copy, so the line names the policy
            // instead.
            if (f.copyId != 0)
                log->DebugJob(tag, f.jobId, "Job [%d] is for copy [%d][%s] only but this copy is not active.", f.jobId,
                              f.copyId, f.copyName);
            else
                log->DebugJob(tag, f.jobId, "No active copy for storage policy [%s]", f.policyName);
            return;
        case CopyErrorLine::CopyGone:
            log->DebugJob(tag, f.jobId,
                          "Job [%d] is for Storage Policy [%d] copy [%d] only but this copy no longer exists.", f.jobId,
                          f.policyId, f.copyId);
            return;
        case CopyErrorLine::DefaultSnapCopy:
            log->DebugJob(tag, f.jobId,
                          "Job [%d] is for a default snap copy [%d][%s] and auxiliary copy can not run for a default "
                          "snapshot copy.",
                          f.jobId, f.copyId, f.copyName);
            return;
        case CopyErrorLine::DefaultSnapCopyUntagged:
            // Same wording as the case above, but written through debug, without the tag and job
            // id as separate arguments.
            log->debug("Job [%d] is for a default snap copy [%d][%s] and auxiliary copy can not run for a default "
                       "snapshot copy.",
                       f.jobId, f.copyId, f.copyName);
            return;
        case CopyErrorLine::NoActiveCopy:
            log->DebugJob(tag, f.jobId, "No active copy for storage policy [%s]", f.policyName);
            return;
        case CopyErrorLine::WrapperText:
            // The text goes in as an argument, so a percent sign in it is not read as a format.
            log->DebugJob(tag, f.jobId, "%s", f.wrapperText);
            return;
    }
}

}  // namespace

// The first rule with the code wins, so the order of the table matters when a code appears twice.
// A code without a rule logs nothing and gives 0, which a caller can't tell from a rule whose
// message is 0.
int reportCopyError(EvDebug* log, std::span<const CopyErrorRule> rules, int errorCode, const CopyErrorFacts& facts) {
    for (const CopyErrorRule& rule : rules) {
        if (rule.errorCode != errorCode) continue;
        logLine(log, rule.line, facts);
        return rule.message;
    }
    return 0;
}

}  // namespace amhx::chunkhandlers
