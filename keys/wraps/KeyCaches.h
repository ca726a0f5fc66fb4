#pragma once
// The process-wide key caches of the archive manager, each map behind one of
// two re-entrant critical sections that no operation holds together:
// mapCsec guards backupKeyMap, restoreKeyMap and passPhraseMap; copyMapCsec
// guards copyPriKeyMap. Each process keeps its own.
//
// Hold a section only to read or publish an entry: catalogue reads and
// key-provider calls run outside it, so that a slow provider for one copy or
// job does not stall look-ups of the others. Where such a fetch must not run
// twice at once for one entry (a copy's unlock), it runs under that entry's
// own gate (refreshCopyPriKey).
#include <functional>
#include <map>
#include <string>

#include "keys/wraps/EncryptionKeyRecords.h"
#include "platform/sync/ZkCriticalSection.h"

namespace amhx::keys {

extern std::map<ArchFileCopyKey_t, AMEncryptionKey_t> backupKeyMap;  // keys of archive files being written
extern std::map<int32_t, RestoreKeys> restoreKeyMap;                 // by restore job
extern std::map<unsigned long long, std::string> passPhraseMap;      // restore pass-phrases by task
extern std::map<int32_t, CopyPriKey> copyPriKeyMap;                  // unlocked private keys by copy
extern ZkCriticalSection mapCsec;
extern ZkCriticalSection copyMapCsec;

// A copy of the copy's cached private key: false (out untouched) when there is none.
bool findCopyPriKey(int32_t copyId, CopyPriKey& out);

// Brings a copy's cached private key up to date. Under the copy's own gate
// (one unlock per copy at a time; other copies and readers go on), it asks
// needsUnlock about the current entry (null when there is none); when it says
// so, unlock runs outside copyMapCsec on the current entry (a new one when
// there is none) and its result replaces the entry. Returns the entry as it
// then stands. A caller that waited at the gate thus sees the entry the other
// unlock stored, and needsUnlock decides whether that is fresh enough.
CopyPriKey refreshCopyPriKey(int32_t copyId, const std::function<bool(const CopyPriKey*)>& needsUnlock,
                             const std::function<CopyPriKey(const CopyPriKey&)>& unlock);

}  // namespace amhx::keys
