#pragma once
// The operations and answers of the procedures that keep the RSA key pairs of
// policy copies and companies under a master key (archCopyEncryptionInfo,
// archCompanyEncryptionInfo) and that move the deployment's keys to another
// provider.
namespace archmgr::catalog::values {

constexpr int kCreatePair = 1;   // a copy's operation: make its key row with the provider it is to use
constexpr int kSetProvider = 1;  // a company's operation: may a key provider be set on it

constexpr int kInvalidProvider = 167;            // the provider name names no provider
constexpr int kPairAlreadySet = 172;             // the copy or company has its pair (or provider) already
constexpr int kSnapshotCopy = 179;               // a snapshot copy takes no pair of its own
constexpr int kDisasterRecoveryCopy = 196;       // nor does a copy of the disaster-recovery policy
constexpr int kGlobalPolicyDependentCopy = 197;  // nor a copy that takes its global policy's pair
constexpr int kClientsTooOld = 218;              // a company's clients are too old for a provider of its own

}  // namespace archmgr::catalog::values
