#pragma once
// Status words that several handlers share, typed as the handlers return them;
// other codes belong to their handlers, and procedure status codes pass
// through unchanged.
#include <cstdint>

namespace amhx {
constexpr int kStatusSuccess = 0;
constexpr int kStatusNothingFound = 1;
constexpr int kStatusFailed = 2;  // the catalogue, a file or an argument failed
constexpr int kStatusBadStoragePolicy = 3;
constexpr int kStatusNameTaken = 7;  // a new policy's name is in use
constexpr int kStatusBadCopy = 9;
constexpr int kStatusNoClient = 18;
constexpr int kStatusNoPairs = 20;  // no pipeline pair joins the two ends
constexpr int kStatusNoHostName = 33;  // the caller's or a media agent's host name is missing
constexpr int kStatusBadParameter = 34;
constexpr int kStatusKeyFailed = 35;  // a key could not be read, unwrapped or put in transfer form
constexpr int kStatusNoCopyForPrecedence = 56;
constexpr int kStatusOutOfMemory = 0x1000000A;
constexpr int kStatusReplyNotSent = 0x10000002;

// The group code that every reply carries.
constexpr uint64_t kReplyGroup = 0x0D000000;
}  // namespace amhx
