#pragma once
// The states of a work row of ArchChunkToReplicate (one chunk of an archive
// file that an auxiliary-copy job copies to a destination copy). Every body
// that writes or reads the work table takes its values from here.
//
// A row is populated waiting. A stream reader's next chunks assign it to the
// reader (streamReaderID); the close of the copied chunk on the destination
// copy then marks it copied, or the reader's failure report marks it failed
// (ErrorCode), after which it is handed out again. A row that will not be
// copied is skipped, with its reason. Population that resets partial chunks
// puts the assigned rows of the job and destination copy back to waiting.
#include "platform/base/LocalDeployment.h"

namespace archmgr::catalog::chunktoreplicate {

// Status.
constexpr int kWaiting = 0;   // populated; no reader holds it
constexpr int kAssigned = 1;  // handed to the reader in streamReaderID; its copy is under way
constexpr int kCopied = 2;    // copied to the destination copy
constexpr int kFailed = 3;    // the last copy failed with ErrorCode; it waits for a reader again
constexpr int kSkipped = 4;   // not copied, for SkippedReason

// SkippedReason of a skipped row (0 for every other status).
constexpr int kAgedOnDestination = 1;    // its backup job is aged on the destination copy
constexpr int kDoNotCopy = 2;            // its backup job is marked not to be copied
constexpr int kMediaOutsideLibrary = 3;  // its source media are outside the library

}  // namespace archmgr::catalog::chunktoreplicate
