#pragma once
// Status words that every handler shares in its replies; other codes belong to
// their handlers, and procedure status codes pass through unchanged.
#include <cstdint>

namespace amhx {
constexpr int64_t kStatusSuccess = 0;
constexpr int64_t kStatusNothingFound = 1;
constexpr int64_t kStatusDatabaseError = 2;
constexpr int64_t kStatusBadStoragePolicy = 3;
constexpr int64_t kStatusBadCopy = 9;
constexpr int64_t kStatusBadParameter = 34;
constexpr int64_t kStatusOutOfMemory = 0x1000000A;
constexpr int64_t kStatusReplyNotSent = 0x10000002;

// The group code that every reply carries.
constexpr uint64_t kReplyGroup = 0x0D000000;
}  // namespace amhx
