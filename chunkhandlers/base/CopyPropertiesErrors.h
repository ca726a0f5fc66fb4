#pragma once
// Why a chunk handler's copy-properties procedure says the job cannot run:
// each handler gives, as a table of rules, which line an errorCode logs and
// which pending reason it sets.
#include <span>
#include <string>

class EvDebug;

namespace amhx::chunkhandlers {

enum class CopyErrorLine {
    CopyInactive,             // the job's copy (or, for copy 0, the policy's copies) not active
    CopyGone,                 // the job's copy no longer exists
    DefaultSnapCopy,          // the job is for the default snapshot copy
    DefaultSnapCopyUntagged,  // the same, logged without tag and job
    NoActiveCopy,             // the policy has no active copy
    WrapperText,              // the wrapper's error text
};

struct CopyErrorRule {
    int errorCode;
    CopyErrorLine line;
    int message;  // the pending reason; 0: none
};

// What the lines name: the job, its policy and copy, and the row's texts.
struct CopyErrorFacts {
    const std::string& tag;
    int jobId, policyId, copyId;
    const char* policyName;
    const char* copyName;
    const char* wrapperText;
};

// Logs the line of errorCode's rule: its pending reason, 0 when it has none
// or errorCode has no rule (nothing logged).
int reportCopyError(EvDebug* log, std::span<const CopyErrorRule> rules, int errorCode, const CopyErrorFacts& facts);

}  // namespace amhx::chunkhandlers
