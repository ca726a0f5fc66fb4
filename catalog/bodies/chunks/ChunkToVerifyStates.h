#pragma once
// The states of a work row of archChunkToVerify2 (one piece of an archive
// file in a chunk of a copy that a data-verification job verifies). Every body
// that writes or reads the work table takes its values from here.
//
// A row is populated waiting, in a segment of its copy (segmentId). A stream
// reader's next chunks assign it to the reader (streamReaderID); the reader's
// report then marks it verified, or failed (ErrorCode, SkippedReason), after
// which it waits for a reader again. A row that will not be verified is
// skipped, with its reason. The job's readers are its rows of
// ArchJobStreamStatus with DestCopyId 0 (a verification reader has a source
// side only), in the reader states of StreamReaderStates.h.
namespace archmgr::catalog::chunktoverify {

// Status.
constexpr int kWaiting = 0;   // populated; no reader holds it
constexpr int kAssigned = 1;  // handed to the reader in streamReaderID
constexpr int kVerified = 2;  // read back and found good (VerifiedTime)
constexpr int kFailed = 3;    // the last read failed with ErrorCode; it waits for a reader again
constexpr int kSkipped = 4;   // not verified, for SkippedReason

// SkippedReason of a skipped row (0 for every other status).
constexpr int kAgedOnCopy = 1;  // its backup job aged on the copy meanwhile

// The destination copy id of a verification reader's ArchJobStreamStatus rows.
constexpr int kNoDestination = 0;

}  // namespace archmgr::catalog::chunktoverify
