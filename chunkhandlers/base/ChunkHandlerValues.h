#pragma once
// Values that every chunk handler shares: the failures of a chunk hand-out
// (error code and pending reason), the population procedure's answer for a
// row it inserted, and the reader look-up's choice of readers.
#include "frame/records/EventIds.h"

namespace amhx::chunkhandlers {

// The hand-out could not lock the job.
constexpr int kHandOutLockError = 102;
constexpr int kHandOutLockMessage = amhx::kEventHandOutLockFailed;
// The hand-out's procedure failed.
constexpr int kHandOutProcError = 106;
constexpr int kHandOutProcMessage = amhx::kEventHandOutFailed;
// The job has readers for all its work: the pending reason.
constexpr int kReaderLimitMessage = amhx::kEventReaderLimit;

constexpr int kInserted = 0;  // retVal of a population row that went in

constexpr int kReadersHoldingResources = 1;  // the reader look-up's mode: readers that hold reservations

}  // namespace amhx::chunkhandlers
