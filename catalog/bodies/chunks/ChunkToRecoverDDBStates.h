#pragma once
// The states of a work row of archChunkToRecoverDDB (one chunk of a volume of
// the copy that feeds a dedup store whose database a recovery job rebuilds).
// Every body that writes or reads the work table takes its values from here.
//
// A row is populated waiting, in a batch (BatchNumber) and a segment of its
// copy (segmentId). A reader's next chunks assign the rows of a volume range
// to the reader (streamReaderID); its volume report then marks each chunk
// done, or failed (ErrorCode, SkippedReason), after which it waits for a
// reader again. A row that will not be read is skipped, with its reason. The
// job's readers are its rows of ArchJobStreamStatus with DestCopyId 0 (a
// recovery reader has a source side only), in the reader states of
// StreamReaderStates.h.
namespace archmgr::catalog::chunktorecoverddb {

// Status.
constexpr int kWaiting = 0;   // populated; no reader holds it
constexpr int kAssigned = 1;  // handed to the reader in streamReaderID
constexpr int kDone = 2;      // read back into the dedup database
constexpr int kFailed = 3;    // the last read failed with ErrorCode; it waits for a reader again
constexpr int kSkipped = 4;   // not read, for SkippedReason

// SkippedReason.
constexpr int kAgedOnCopy = 1;  // its data aged on the copy meanwhile

// The most volumes that one population batch (BatchNumber) lists.
constexpr int kVolumesPerBatch = 256;

// The destination copy id of a recovery reader's ArchJobStreamStatus rows.
constexpr int kNoDestination = 0;

}  // namespace archmgr::catalog::chunktorecoverddb
