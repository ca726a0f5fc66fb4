// Data keys shared by client (or kept per archive file) and copy, in the
// catalogue's shared key store: look-up, save of a first key and update of an
// entry's stored form. An entry's key text is the key-wrapped hex of its bytes.
#include <memory>
#include <string>
#include <system_error>

#include "Db/Proc/ArchGetEncKeyByClientAndCopy.h"
#include "Db/Proc/ArchSaveEncKeyByClientAndCopy.h"
#include "Db/Proc/ArchUpdateEncKeyByClientAndCopy.h"
#include "catalog/values/SharedKeyStoreAnswers.h"
#include "keys/datakeys/StoredKeyText.h"
#include "keys/providers/KeyLog.h"
#include "keys/wraps/AMEncryption.h"
#include "platform/base/ZkException.h"
#include "platform/crypto/Zkc.h"
#include "platform/db/DBtran.h"
#include "platform/sync/ZkNamedMutex.h"

namespace {

// Finds, creates and updates catalogue entries for data keys, one procedure call for each of the
// three jobs. Saving is the longest path: it makes the key's text, opens a transaction when the
// caller has none, takes a named lock, looks for an existing entry through the look-up method and
// inserts only when there is none. The entry in the catalogue wins over the key passed in. Key,
// RSA flags and id are therefore in-out arguments, and a caller must go on with the values that
// come back.
constexpr const char* kGetTag = "getEncKeyByClientAndCopy";
constexpr const char* kSaveTag = "saveEncKeyByClientAndCopy";
constexpr const char* kUpdateTag = "updateEncKeyByClientAndCopy";
constexpr const char* kInsertLockName = "ArchEncKeysInsert";
constexpr int64_t kInsertLockWaitMs = 60 * 1000;
using archmgr::catalog::values::kEntryExisted;

// The insert lock, released when this goes out of scope.
class InsertLock {
public:
    // False covers both a mutex that could not be made and a lock not obtained within 60 * 1000 =
    // 60000 ms. The mutex is made here and not in a constructor, so that its exception becomes a
    // plain false.
    bool take() {
        try {
            m_mutex = std::make_unique<ZkNamedMutex>(kInsertLockName);
        } catch (const std::exception&) {
            return false;
        }
        return m_mutex->lock(kInsertLockWaitMs);
    }
    // The pointer is still null when take() was not called or making the mutex threw.
    ~InsertLock() {
        if (m_mutex) m_mutex->unlock();
    }

private:
    std::unique_ptr<ZkNamedMutex> m_mutex;
};

}  // namespace

// True says that the look-up worked, not that an entry exists: "no entry" is true with encKeyId 0,
// and key and encRSA then keep what the caller put in. An encKeyType of 0 is worked out from
// encType and keyLen first, because the procedure searches by it.
bool AMEncryption::getEncKeyByClientAndCopy(long jobId, int quadrelId, int archCopyId, int clientId, int archFileId,
                                            int encType, int keyLen, int& encKeyType, int& encRSA, ZkcBucket& key,
                                            int& encKeyId, DBtran* tran) {
    KeyLog log(jobId, m_useLocalDebug, m_debug);
    if (encKeyType == 0) EncTypeAndKeyLenToEncKeyType(encType, keyLen, encKeyType);
    ArchGetEncKeyByClientAndCopy proc(tran);
    proc.setValues(archFileId, quadrelId, archCopyId, 0, clientId, encKeyType, encRSA);
    const int rc = getOneRow(&proc, false, -1, 0);
    if (rc != 0) {
        log.write(kGetTag, "Error: Failed to get encrypiton info for copyId [%d] clientId [%d], ErrorCode[%d].",
                  archCopyId, clientId, rc);
        return false;
    }
    const ArchGetEncKeyByClientAndCopy_t& row = *proc.getDataPtr();
    // An error code in the row counts as "no entry", just like an id of 0 or below.
    if (row.o_errorCode != 0 || row.o_encKeyId <= 0) {
        encKeyId = 0;
        return true;
    }
    try {
        // Unwrapping comes before the other outputs are set, so a stored text that is no key
        // leaves key, encRSA and encKeyId as they were.
        key = Zkc::unWrapKey(row.o_encKey);
    } catch (const ZkException& e) {
        log.write(kGetTag, "Error: The stored text of key [%d] is not a key. Error[%s].", row.o_encKeyId,
                  e.getMessage().c_str());
        return false;
    }
    encRSA = row.o_encRSA;
    encKeyId = row.o_encKeyId;
    return true;
}

bool AMEncryption::saveEncKeyByClientAndCopy(long jobId, int quadrelId, int archCopyId, int clientId, int archFileId,
                                             int encType, int keyLen, int& encKeyType, int& encRSA, ZkcBucket& key,
                                             int& encKeyId, DBtran* tran) {
    // An id above 0 means the key already has its entry, so calling again with the id returned
    // earlier changes nothing.
    if (encKeyId > 0) return true;
    KeyLog log(jobId, m_useLocalDebug, m_debug);
    if (key.getSize() == 0) {  // an empty key would become every later backup's key
        log.write(kSaveTag, "Error: No key to save for quadrelId[%d] copyId[%d] clientId[%d] archFileId[%d].",
                  quadrelId, archCopyId, clientId, archFileId);
        return false;
    }
    std::string text;
    // Made before the transaction and the lock, so a key whose text cannot be stored fails without
    // touching the database.
    if (!storedKeyText(log, kSaveTag, key, text)) return false;
    DBtran own;
    DBtran* work = tran;
    // With a caller's transaction, own is never started, and commit or rollback stays with the
    // caller.
    if (!work) {
        const int rc = own.startTran();
        if (rc != 0) {
            log.write(kSaveTag, "Error starting transaction : %s", own.getErrorStr(rc));
            return false;
        }
        work = &own;
    }
    InsertLock lock;  // released after the commit below; own rolls back unless committed
    // The lock spans the look-up and the insert. An entry that still appears between the two is
    // reported by the insert as kEntryExisted and handled below.
    if (!lock.take()) {
        log.write(kSaveTag,
                  "Failed to lock table ArchEncKeys for insert new key for quadrelId[%d] copyId[%d] clientId[%d] "
                  "archFileId[%d].",
                  quadrelId, archCopyId, clientId, archFileId);
        return false;
    }
    // A non-zero encKeyType decides and overwrites encType and keyLen; otherwise the two decide
    // it. The look-up and the insert below use all three, so they have to agree by then.
    if (encKeyType != 0) EncKeyTypeToEncTypeAndKeyLen(encKeyType, encType, keyLen);
    else EncTypeAndKeyLenToEncKeyType(encType, keyLen, encKeyType);

    // The identity's entry when it has one (found, or made by a save that won the race), else ours.
    int entryRSA = encRSA, entryId = 0, entryType = encKeyType;
    ZkcBucket entryKey;
    // Fills the entry variables and not the caller's arguments, so key, encRSA and encKeyId stay
    // as passed if a later step fails. It reads through work, inside the same transaction as the
    // insert.
    auto lookUp = [&] {
        return getEncKeyByClientAndCopy(jobId, quadrelId, archCopyId, clientId, archFileId, encType, keyLen,
                                        entryType, entryRSA, entryKey, entryId, work);
    };
    if (!lookUp()) {
        log.write(kSaveTag, "Failed to save encryption key info for quadrelId[%d] copyId[%d] clientId[%d] archFileId[%d].",
                  quadrelId, archCopyId, clientId, archFileId);
        return false;
    }
    // Noted now because the insert sets entryId too, after which the id no longer tells a found
    // entry from a new one.
    const bool hadEntry = entryId != 0;
    bool lostRace = false;
    if (!hadEntry) {
        ArchSaveEncKeyByClientAndCopy proc(work);
        proc.setValues(quadrelId, archCopyId, clientId, encRSA, encType, keyLen, encKeyType, text.c_str(), encKeyId,
                       archFileId, 1);
        const int rc = getOneRow(&proc, false, -1, 0);
        if (rc != 0) {
            log.write(kSaveTag,
                      "Error: Failed to save encrypiton info for quadrelId[%d] copyId[%d] clientId[%d] archFileId[%d], "
                      "ERRORCODE[%d, %s].",
                      quadrelId, archCopyId, clientId, archFileId, rc, proc.getErrorStr(rc));
            return false;
        }
        entryId = proc.getDataPtr()->o_encKeyId;
        lostRace = proc.getDataPtr()->errorCode == kEntryExisted;
        // After a lost race the look-up runs again to fetch the winner's key, RSA flags and id. It
        // must come before the test of entryId, which it overwrites; 0 then means that the
        // reported entry cannot be found.
        if (lostRace && (!lookUp() || entryId == 0)) {
            log.write(kSaveTag,
                      "Failed to save encryption key info for quadrelId[%d] copyId[%d] clientId[%d] archFileId[%d].",
                      quadrelId, archCopyId, clientId, archFileId);
            return false;
        }
    }
    if (work == &own) {
        const int rc = own.commitTran();
        if (rc != 0) {
            log.write(kSaveTag, "Error committing transaction in ArMgrHX::saveEncKeyByClientAndCopy() - [%d, %s]", rc,
                      own.getErrorStr(rc));
            return false;
        }
    }
    // For example, one save stores key K1 as entry 7 and a second arrives with K2: the second
    // caller leaves with K1 and id 7. Data encrypted with K2 under id 7 could not be opened with
    // the stored key.
    if (hadEntry || lostRace) {
        key = entryKey;
        encRSA = entryRSA;
    }
    encKeyId = entryId;
    return true;
}

// Takes no lock and starts no transaction: the change belongs to tran when the caller gives one.
// The key must already be in the form that encRSA describes, since both are stored as passed.
bool AMEncryption::updateEncKeyByClientAndCopy(long jobId, int quadrelId, int archCopyId, int clientId,
                                               int archFileId, int lastInput, int encType, int keyLen,
                                               int& encKeyType, int& encRSA, ZkcBucket& key, int& encKeyId,
                                               DBtran* tran) {
    KeyLog log(jobId, m_useLocalDebug, m_debug);
    if (encKeyType == 0) EncTypeAndKeyLenToEncKeyType(encType, keyLen, encKeyType);
    std::string text;
    if (!storedKeyText(log, kUpdateTag, key, text)) return false;
    ArchUpdateEncKeyByClientAndCopy proc(tran);
    proc.setValues(quadrelId, archCopyId, clientId, archFileId, encRSA, encKeyType, text.c_str(), encKeyId, lastInput);
    const int rc = getOneRow(&proc, false, -1, 0);
    if (rc != 0) {
        log.write(kUpdateTag,
                  "Error: Failed to update encrypiton info for copyId [%d] clientId [%d] archFileId[%d], ErrorCode[%d].",
                  archCopyId, clientId, archFileId, rc);
        return false;
    }
    // An answer without an id above 0 still counts as success, and encKeyId then keeps the
    // caller's value.
    if (proc.getDataPtr()->o_encKeyId > 0) {
        encKeyId = proc.getDataPtr()->o_encKeyId;
        log.writeAt(3, kUpdateTag,
                    "Update encryption Key info for copyId [%d] clientId [%d] archFileId[%d], new KeyId[%d].",
                    archCopyId, clientId, archFileId, encKeyId);
    }
    return true;
}
