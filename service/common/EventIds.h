#pragma once
// Event ids that handlers of several areas raise.
namespace amhx::common {
constexpr int kEventPolicyListFailed = 0x0D00000B;
constexpr int kEventPolicyReadFailed = 0x0D00000E;
constexpr int kEventRestoreDbError = 0x50000012;
constexpr int kEventMediaAgentNotEnabled = 0x3E0000AC;
constexpr int kEventMediaAgentOffline = 0x3E000079;
constexpr int kEventNoMediaAgent = 0x3E00045D;
}  // namespace amhx::common
