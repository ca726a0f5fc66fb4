#pragma once
// The states of a stream reader of an auxiliary-copy job: its rows of
// ArchJobStreamStatus (one per destination copy) carry one of these in Status.
//
// A reader is made created, with its source and destination copies only. The
// job's resource manager reserves its streams and records them on the rows:
// RC ids, reservation ids, media agents, drive pools and stream numbers, and
// Status reserved. A reader holds a reservation while an RC id of a row is
// above 0; one that holds none may be removed. The look-up for the media
// agents marks the readers it hands out initialized.
namespace archmgr::catalog::streamreader {

constexpr int kCreated = 0;      // made; no stream reserved yet
constexpr int kReserved = 1;     // the resource manager recorded its reservations
constexpr int kInitialized = 2;  // its reservations were handed to the media agents

// o_ErrorCode of the creating procedure when the job has readers for all its work.
constexpr int kReaderLimit = 20054;

}  // namespace archmgr::catalog::streamreader
