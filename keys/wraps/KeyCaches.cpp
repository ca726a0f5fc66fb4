/*
 * Defines the shared maps with their two locks, and looks up or renews a copy's private key. A
 * renewal holds the copy's gate from start to end but takes copyMapCsec twice, briefly: inside
 * findCopyPriKey and again to publish, with the slow unlock between them. The gate is always taken
 * before copyMapCsec.
 */
#include "keys/wraps/KeyCaches.h"

#include <memory>
#include <mutex>

namespace amhx::keys {

// Built in this order at load, destroyed in the reverse order at unload.
std::map<ArchFileCopyKey_t, AMEncryptionKey_t> backupKeyMap;
std::map<int32_t, RestoreKeys> restoreKeyMap;
std::map<unsigned long long, std::string> passPhraseMap;
std::map<int32_t, CopyPriKey> copyPriKeyMap;
ZkCriticalSection mapCsec;
ZkCriticalSection copyMapCsec;

namespace {

// One gate per copy that was ever unlocked; like copyPriKeyMap, never shrinks.
std::mutex& copyUnlockGate(int32_t copyId) {
    static std::mutex gatesLock;
    static std::map<int32_t, std::unique_ptr<std::mutex>> gates;
    std::lock_guard<std::mutex> hold(gatesLock);
    // The map owns each mutex through a pointer and never erases one, so the returned reference
    // stays valid after gatesLock is released.
    std::unique_ptr<std::mutex>& gate = gates[copyId];
    if (!gate) gate = std::make_unique<std::mutex>();
    return *gate;
}

}  // namespace

bool findCopyPriKey(int32_t copyId, CopyPriKey& out) {
    ZkCriticalSectionLock hold(&copyMapCsec);
    auto it = copyPriKeyMap.find(copyId);
    if (it == copyPriKeyMap.end()) return false;
    out = it->second;
    return true;
}

CopyPriKey refreshCopyPriKey(int32_t copyId, const std::function<bool(const CopyPriKey*)>& needsUnlock,
                             const std::function<CopyPriKey(const CopyPriKey&)>& unlock) {
    std::lock_guard<std::mutex> gate(copyUnlockGate(copyId));
    CopyPriKey current;
    const bool found = findCopyPriKey(copyId, current);
    if (!needsUnlock(found ? &current : nullptr)) return current;
    // An exception here leaves the old entry in place and frees the gate.
    CopyPriKey next = unlock(current);
    ZkCriticalSectionLock hold(&copyMapCsec);
    copyPriKeyMap[copyId] = next;
    return next;
}

}  // namespace amhx::keys
