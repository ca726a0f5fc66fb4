#pragma once
// Event ids that handlers of several areas raise or give as a job's pending
// reason, and the values that go with them; an id that one unit alone raises
// stays in that unit.
namespace amhx {
constexpr int kEventPolicyListFailed = 0x0D00000B;
constexpr int kEventPolicyReadFailed = 0x0D00000E;
constexpr int kEventDatabaseError = 0x0D00003F;
constexpr int kEventSkippedAgedData = 0x0D0000B1;  // a chunk handler's job skipped data that aged meanwhile
constexpr int kEventScheduleNotCreated = 0x23000F28;
constexpr int kEventScheduleNotEnabled = 0x23000F2B;
constexpr int kEventHandOutLockFailed = 0x3E000003;
constexpr int kEventHandOutFailed = 0x3E000007;
constexpr int kEventMediaAgentOffline = 0x3E000079;
constexpr int kEventMediaAgentNotEnabled = 0x3E0000AC;
constexpr int kEventNoMediaAgent = 0x3E00045D;
constexpr int kEventReaderLimit = 0x3E0005DA;
// A request failed in the catalogue or a platform call it made.
constexpr int kEventRequestFailed = 0x50000012;
constexpr int kEventInvalidPolicy = 0x50000107;

// The flags of a critical event a job raises.
constexpr int kCriticalEventFlags = 256;
// The message type of a job's pending cause.
constexpr int kPendingCauseMessageType = 300;
}  // namespace amhx
