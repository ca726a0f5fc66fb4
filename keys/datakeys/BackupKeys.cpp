// Backup keys of archive files being written, in backupKeyMap.
#include <climits>
#include <iterator>

#include "keys/providers/KeyLog.h"
#include "keys/wraps/AMEncryption.h"
#include "keys/wraps/KeyCaches.h"

namespace {

using amhx::keys::backupKeyMap;

// The keys of one deployment's archive file, whatever their copy, in map order.
template <class Visit>
void forEachCopyOf(const ArchFileCopyKey_t& key, Visit visit) {
    // Starts at the smallest possible key of this quadrelId and walks until the id changes, so it
    // relies on the map sorting by quadrelId first. Within that range archFileId is compared entry
    // by entry, since the file's copies need not be neighbours.
    auto it = backupKeyMap.lower_bound({INT_MIN, INT_MIN, key.quadrelId});
    while (it != backupKeyMap.end() && it->first.quadrelId == key.quadrelId) {
        // The successor is taken before the visit because the visitor may erase the current entry,
        // which would leave its iterator unusable.
        auto next = std::next(it);
        if (it->first.archFileId == key.archFileId && !visit(it)) return;
        it = next;
    }
}

}  // namespace

void AMEncryption::rememberBackupEncKey(const ArchFileCopyKey_t& key, const AMEncryptionKey_t& value) {
    KeyLog log(0, m_useLocalDebug, m_debug);
    if (key.archFileId == 0) {
        log.write("AMEncryption::rememberBackupEncKey", "Invalid archiveFileId==0 passed.");
        return;
    }
    {
        // The lock covers the map change alone; the log line is written after it is released. A
        // second call for the same key replaces the earlier value.
        ZkCriticalSectionLock hold(&amhx::keys::mapCsec);
        backupKeyMap[key] = value;
    }
    log.write("AMEncryption::rememberBackupEncKey",
              "Stored encKey for archFileId [%d] quadrelId [%d] archCopyId [%d] in memory. encType [%d] keyLen [%d]",
              key.archFileId, key.quadrelId, key.archCopyId, value.encType, value.keyLen);
}

void AMEncryption::forgetBackupEncKey(const ArchFileCopyKey_t& key) {
    KeyLog log(0, m_useLocalDebug, m_debug);
    if (key.archFileId == 0) {
        log.write("AMEncryption::forgetBackupEncKey", "Invalid archiveFileId==0 passed.");
        return;
    }
    {
        ZkCriticalSectionLock hold(&amhx::keys::mapCsec);
        // Copy 0 acts as a wildcard here: with copies 2 and 5 of a file remembered, a request for
        // copy 0 drops both, while one for copy 2 leaves 5 in place.
        if (key.archCopyId != 0) {
            backupKeyMap.erase(key);
        } else {
            // A forget request names no copy, while keys are remembered under their real one.
            forEachCopyOf(key, [](auto it) {
                backupKeyMap.erase(it);
                return true;
            });
        }
    }
    log.write("AMEncryption::forgetBackupEncKey", "Deleted encKey for archFileId [%d] in memory.", key.archFileId);
}

// Tries the exact key first, then, unless exactOnly is set, takes the first entry in map order for
// the same archive file and quadrelId. Returns 0 when a key was found and 1 when not; in the
// latter case out keeps what the caller had in it.
int AMEncryption::getBackupEncKey(int jobId, const ArchFileCopyKey_t& key, AMEncryptionKey_t& out, bool exactOnly) {
    KeyLog log(jobId, m_useLocalDebug, m_debug);
    bool exact = false, found = false;
    {
        ZkCriticalSectionLock hold(&amhx::keys::mapCsec);
        auto it = backupKeyMap.find(key);
        if (it != backupKeyMap.end()) {
            // Copied while the lock is held, since another thread could erase the entry as soon as
            // it is released.
            out = it->second;
            exact = found = true;
        } else if (!exactOnly) {
            // Another copy's key of the same archive file will do, never another deployment's.
            forEachCopyOf(key, [&](auto match) {
                out = match->second;
                found = true;
                return false;
            });
        }
    }
    if (exact)
        log.write("AMEncryption::getBackupEncKey",
                  "Data encryption key was found in memory for archFileId [%d] quadrelId [%d] archCopyId [%d] "
                  "encType [%d] keyLen [%d]",
                  key.archFileId, key.quadrelId, key.archCopyId, out.encType, out.keyLen);
    else if (found)
        log.write("AMEncryption::getBackupEncKey",
                  "Backup encKey was found in memory for archFileId [%d] encType [%d] keyLen [%d]", key.archFileId,
                  out.encType, out.keyLen);
    else
        log.write("AMEncryption::getBackupEncKey",
                  "Backup encKey is not found in memory for archFileId [%d] quadrelId [%d] archCopyId [%d]",
                  key.archFileId, key.quadrelId, key.archCopyId);
    return found ? 0 : 1;
}
