// Data keys of secondary copies wrapped again for their own copy. A copy
// copied from a source copy can hold the key of an archive file in the form
// made for the source side (under the source copy's public key, under the
// client's, or not wrapped at all); before the copy's data is read the key is
// opened and wrapped under the copy's own public key.
#include <cstring>
#include <exception>
#include <string>
#include <vector>

#include "Db/Proc/archCopyEncryptionInfo.h"
#include "Db/Proc/archGetEncKeysToAdjust.h"
#include "Db/Tbl/archFileCopy.h"
#include "Db/Tbl/archFileSIDBKeys.h"
#include "catalog/access/CatalogReads.h"
#include "catalog/values/EncKeysToAdjust.h"
#include "catalog/values/KeyKinds.h"
#include "frame/records/Status.h"
#include "keys/providers/KeyLog.h"
#include "keys/wraps/AMEncryption.h"
#include "platform/base/ZkException.h"
#include "platform/crypto/Zkc.h"
#include "platform/db/DBResult.h"
#include "platform/db/DBtran.h"

using amhx::kStatusFailed;

namespace {

constexpr const char* kRekeyTag = "AMEncryption::checkAndDecryptSourceCopyRSAAndSaveToDB";
constexpr const char* kAdjustTag = "adjustEncKeys";
constexpr int kChanged = -1;          // the row changed between reading and storing
constexpr int kAttempts = 3;          // readings of a row that others keep changing
constexpr int kRekeyedFlag = 0x1000;  // archive file copy flag: its key is wrapped for its copy
using archmgr::catalog::values::kArchiveFileCopies;
using archmgr::catalog::values::kBuiltInProvider;
constexpr int kNoJob = 0;
using amhx::kIsolationNoTran;
constexpr const char* kArchFileCopyWhere = "archFileId = %d AND quadrelId = %d AND archCopyId = %d";
constexpr const char* kStoreKeyWhere = "archFileId = %d AND quadrelId = %d AND archCopyId = %d AND SIDBStoreId = %d ";

// The copy's own public key wraps its keys when an outside provider holds its
// pair, or the built-in one does and the key goes to a dedup store or is not
// the client's (a client-wrapped key stays the client's otherwise).
bool wrapsForCopy(int keyProviderId, int SIDBStoreId, int encRSA) {
    return keyProviderId > kBuiltInProvider ||
           (keyProviderId == kBuiltInProvider && (SIDBStoreId > 0 || (encRSA & kEncRSAClient) == 0));
}

struct RekeyTarget {
    int archFileId, quadrelId, srcCopyId, destCopyId, SIDBStoreId, jobId;
};

// The key of an archive file copy as read, and its new form once re-keyed.
struct Rekey {
    ArchFileCopy_t row;
    bool needed = false;
    ZkcBucket key;
    int encRSA = 0;
    std::string text;
};

int readArchFileCopy(KeyLog& log, DBtran* tran, const RekeyTarget& t, ArchFileCopy_t& row) {
    ArchFileCopy copy(tran);
    copy.setWhere(kArchFileCopyWhere, t.archFileId, t.quadrelId, t.destCopyId);
    if (int rc = getOneRow(&copy, false, -1, 0); rc != 0) {
        log.write(kRekeyTag, "Failed to get archFileCopy row for archFileId [%d] quadrelId [%d] archCopyId [%d]: %s",
                  t.archFileId, t.quadrelId, t.destCopyId, copy.getErrorStr(rc));
        return kStatusFailed;
    }
    row = *copy.getDataPtr();
    return 0;
}

// Reads the archive file copy and works out its new key. The RSA operations
// read and stamp the catalogue on connections of their own, which would wait
// for the catalogue's one writer: so this runs before the transaction that
// stores the result. 0, or 2 (logged).
int prepareRekey(AMEncryption& enc, KeyLog& log, const RekeyTarget& t, Rekey& out) {
    if (readArchFileCopy(log, nullptr, t, out.row) != 0) return kStatusFailed;
    if (out.row.flags & kRekeyedFlag) return 0;
    ArchCopyEncryptionInfo info(nullptr);
    info.setValues(t.destCopyId, 0, "");
    if (int rc = getOneRow(&info, false, -1, 0); rc != 0) {
        log.write(kRekeyTag, "Failed to get encryption properties for CopyId [%d]: %s", t.destCopyId,
                  info.getErrorStr(rc));
        return kStatusFailed;
    }
    const int provider = info.getDataPtr()->o_KeyProviderId;
    const int stored = out.row.encRSA;
    const bool forSource = (stored & kEncRSASourceCopy) != 0;
    const bool forCopy = wrapsForCopy(provider, t.SIDBStoreId, stored);
    if (!forSource && ((stored & kEncRSACopy) != 0 || !forCopy)) return 0;
    out.needed = true;

    ZkcBucket& key = out.key;
    key = Zkc::unWrapKey(out.row.encKey);
    if (forSource) {
        log.write(kRekeyTag, "Retreive Source CopyRSA Decrypted Key for copy[%d] AFId[%d]", t.srcCopyId, t.archFileId);
        if (enc.getCopyRSADecryptedKey(t.srcCopyId, key, key, t.jobId, stored) != 0) {
            log.write(kRekeyTag, "Failed to decrypt data key with copy RSA for copyId [%d]", t.srcCopyId);
            return kStatusFailed;
        }
    }
    if (forCopy) {
        if (stored & kEncRSAClient) {
            log.write(kRekeyTag, "Retreive clientRSA Decrypted Key for archFileId [%d] quadrelId [%d] archCopyId [%d]",
                      t.archFileId, t.quadrelId, t.destCopyId);
            if (enc.getClientRSADecryptedKey(0, t.archFileId, t.quadrelId, t.destCopyId, key, key, t.jobId) != 0) {
                log.write(kRekeyTag,
                          "Failed to decrypt data key with client RSA for archFileId [%d] quadrelId [%d] archCopyId [%d]",
                          t.archFileId, t.quadrelId, t.destCopyId);
                return kStatusFailed;
            }
        }
        log.write(kRekeyTag, "Retreive destination CopyRSA Encrypted Key for copy[%d] AFId[%d]", t.destCopyId,
                  t.archFileId);
        if (enc.getCopyRSAEncryptedKey(t.destCopyId, key, out.encRSA, t.jobId) != 0) {
            log.write(kRekeyTag, "Failed to encrypt data key with copy RSA for copyId [%d]", t.destCopyId);
            return kStatusFailed;
        }
    } else {
        out.encRSA = stored & kEncRSAClient;
    }
    try {
        out.text = Zkc::wrapKeyToHex(key, false);
    } catch (const ZkException& e) {
        log.write(kRekeyTag, "Error: Failed to wrap key for archFileId [%d] quadrelId [%d] archCopyId [%d], Error[%s].",
                  t.archFileId, t.quadrelId, t.destCopyId, e.getMessage().c_str());
        return kStatusFailed;
    }
    return 0;
}

bool sameKey(const ArchFileCopy_t& a, const ArchFileCopy_t& b) {
    return a.flags == b.flags && a.encRSA == b.encRSA && a.encKeyId == b.encKeyId &&
           std::strcmp(a.encKey, b.encKey) == 0;
}

// The dedup store's row of the key: it refers to a shared key, or holds the
// key's text; made when the store has none yet.
int storeDedupStoreKey(KeyLog& log, DBtran& tran, const RekeyTarget& t, const Rekey& r, int encKeyId) {
    ArchFileSIDBKeys storeKey(&tran);
    storeKey.setWhere(kStoreKeyWhere, t.archFileId, t.quadrelId, t.destCopyId, t.SIDBStoreId);
    int rc = encKeyId >= 1 ? storeKey.rowUpdate("encKey = '', encRSA = %d, encKeyId = %d ", r.encRSA, encKeyId)
                           : storeKey.rowUpdate("encKey = '%s', encRSA = %d ", r.text.c_str(), r.encRSA);
    if (rc == 0) return 0;
    if (rc != zk::db::DB_NO_DATA) {
        log.write(kRekeyTag,
                  "Failed to update enckey in database for archFileId [%d] quadrelId [%d] archCopyId [%d] "
                  "SIDBStoreId [%d]: %s",
                  t.archFileId, t.quadrelId, t.destCopyId, t.SIDBStoreId, storeKey.getErrorStr(rc));
        return kStatusFailed;
    }
    ArchFileSIDBKeys_t fresh;
    fresh.archFileId = t.archFileId;
    fresh.quadrelId = t.quadrelId;
    fresh.archCopyId = t.destCopyId;
    fresh.SIDBStoreId = t.SIDBStoreId;
    fresh.encKeyId = encKeyId;
    fresh.encRSA = r.encRSA;
    if (encKeyId == 0) {
        fresh.encKeyType = r.row.encKeyType;
        r.text.copy(fresh.encKey, sizeof fresh.encKey - 1);  // fits: the archive file copy took it
    }
    ArchFileSIDBKeys insert(&tran);
    insert.setValues(&fresh);
    if ((rc = insert.rowInsert(true)) != 0) {
        log.write(kRekeyTag,
                  "Failed to save enckey in database for archFileId [%d] quadrelId [%d] archCopyId [%d] "
                  "SIDBStoreId [%d]: %s",
                  t.archFileId, t.quadrelId, t.destCopyId, t.SIDBStoreId, insert.getErrorStr(rc));
        return kStatusFailed;
    }
    return 0;
}

// Stores the new key in a transaction of its own, unless the archive file
// copy changed since it was read (kChanged: read it again). 0, or 2 (logged);
// the transaction is rolled back on every path that does not commit, an
// exception's included.
int storeRekey(AMEncryption& enc, KeyLog& log, const RekeyTarget& t, Rekey& r) {
    DBtran tran;
    if (int rc = tran.startTran(); rc != 0) {
        log.write(kRekeyTag, "Error starting transaction in checkAndDecryptSourceCopyRSAAndSaveToDB() - %s",
                  tran.getErrorStr(rc));
        return kStatusFailed;
    }
    ArchFileCopy_t now;
    if (readArchFileCopy(log, &tran, t, now) != 0) return kStatusFailed;
    if (!sameKey(now, r.row)) return kChanged;
    int encKeyId = r.row.encKeyId;
    int encKeyType = r.row.encKeyType;
    if (enc.isClientBasedEncryptionEnabled() &&
        !enc.updateEncKeyByClientAndCopy(t.jobId, t.quadrelId, t.destCopyId, 0, t.archFileId, 0, 0, 0, encKeyType,
                                         r.encRSA, r.key, encKeyId, &tran)) {
        log.write(kRekeyTag,
                  "Failed to save newly created encryption key to table ArchEncKeys for copyId[%d] clientId[%d] "
                  "archFileId [%d].",
                  t.destCopyId, 0, t.archFileId);
        return kStatusFailed;
    }
    ArchFileCopy update(&tran);
    update.setWhere(kArchFileCopyWhere, t.archFileId, t.quadrelId, t.destCopyId);
    if (int rc = update.rowUpdate("flags = flags | %d, encRSA = %d, encKey = '%s', encKeyId = %d", kRekeyedFlag,
                                  r.encRSA, r.text.c_str(), encKeyId);
        rc != 0) {
        log.write(kRekeyTag, "Failed to save enckey in database for archFileId [%d] quadrelId [%d] archCopyId [%d]: %s",
                  t.archFileId, t.quadrelId, t.destCopyId, update.getErrorStr(rc));
        return kStatusFailed;
    }
    if (t.SIDBStoreId > 0 && storeDedupStoreKey(log, tran, t, r, encKeyId) != 0) return kStatusFailed;
    if (int rc = tran.commitTran(); rc != 0) {
        log.write(kRekeyTag, "Error committing transaction in checkAndDecryptSourceCopyRSAAndSaveToDB() - [%d, %s]", rc,
                  tran.getErrorStr(rc));
        return kStatusFailed;
    }
    return 0;
}

}  // namespace

int AMEncryption::checkAndDecryptSourceCopyRSAAndSaveToDB(int archFileId, int quadrelId, int srcCopyId,
                                                          int destCopyId, int SIDBStoreId, int jobId) {
    KeyLog log(jobId, m_useLocalDebug, m_debug);
    const RekeyTarget target{archFileId, quadrelId, srcCopyId, destCopyId, SIDBStoreId, jobId};
    try {
        for (int attempt = 0; attempt < kAttempts; ++attempt) {
            Rekey rekey;
            if (prepareRekey(*this, log, target, rekey) != 0) return kStatusFailed;
            if (!rekey.needed) return 0;  // also when another reader re-keyed it meanwhile
            if (int rc = storeRekey(*this, log, target, rekey); rc != kChanged) return rc;
        }
    } catch (const std::exception& e) {  // a stored text that is no key, or a failure deeper down
        log.write(kRekeyTag, "Error: Failed to re-key archFileId [%d] quadrelId [%d] archCopyId [%d]. Error[%s].",
                  archFileId, quadrelId, destCopyId, e.what());
        return kStatusFailed;
    }
    log.write(kRekeyTag, "Error: The key of archFileId [%d] quadrelId [%d] archCopyId [%d] kept changing while it was "
                         "re-keyed.", archFileId, quadrelId, destCopyId);
    return kStatusFailed;
}

void AMEncryption::adjustEncKeys(int mode) {
    KeyLog log(kNoJob, m_useLocalDebug, m_debug);
    ArchGetEncKeysToAdjust proc(nullptr);
    proc.setValues(mode);
    proc.setIsolationType(kIsolationNoTran);
    std::vector<ArchGetEncKeysToAdjust_t> rows;
    int state = 0;
    while (getNextRow(&proc, &state, -1, 0) == zk::db::DB_OK) rows.push_back(*proc.getDataPtr());
    for (const ArchGetEncKeysToAdjust_t& r : rows) {
        if (mode == kArchiveFileCopies) {
            if (int rc = checkAndDecryptSourceCopyRSAAndSaveToDB(r.o_archFileId, r.o_quadrelId, r.o_srcCopyId,
                                                                 r.o_destCopyId, r.o_destSIDBStoreId, kNoJob);
                rc != 0)
                log.write(kAdjustTag,
                          "Failed to adjust data keys based on copyRSA for AF[%d] QDId[%d] CopyId[%d] : ErrorCode [%d]",
                          r.o_archFileId, r.o_quadrelId, r.o_destCopyId, rc);
        } else if (int rc = adjustEncKeys(r.o_archFileId, r.o_quadrelId, r.o_encRSA, r.o_encKey, r.o_srcCopyId,
                                          r.o_destCopyId, r.o_destKeyCopyId, r.o_destSIDBStoreId);
                   rc != 0) {
            log.write(kAdjustTag,
                      "Error: Failed to Adjust encKey for archFileId [%d] quadrelId [%d] encRSA [%d] srcCopyId [%d] "
                      "destCopyId [%d] destKeyCopyId [%d] destSIDBStoreId [%d] : ErrorCode [%d]",
                      r.o_archFileId, r.o_quadrelId, r.o_encRSA, r.o_srcCopyId, r.o_destCopyId, r.o_destKeyCopyId,
                      r.o_destSIDBStoreId, rc);
        }
    }
}

int AMEncryption::adjustEncKeys(int archFileId, int quadrelId, int encRSA, std::string encKey, int srcCopyId,
                                int destCopyId, int destKeyCopyId, int destSIDBStoreId) {
    KeyLog log(kNoJob, m_useLocalDebug, m_debug);
    log.write(kAdjustTag,
              "Adjusting encKey for archFileId [%d] quadrelId [%d] encRSA [%d] srcCopyId [%d] destCopyId [%d] "
              "destSIDBStoreId [%d]",
              archFileId, quadrelId, encRSA, srcCopyId, destCopyId, destSIDBStoreId);
    if ((encRSA & kEncRSASourceCopy) == 0) return 0;
    std::string text;
    int newEncRSA = 0;
    try {
        ZkcBucket key = Zkc::unWrapKey(encKey);
        if (getCopyRSADecryptedKey(srcCopyId, key, key, kNoJob, encRSA) != 0) {
            log.write(kAdjustTag, "Failed to decrypt data key with copy RSA for copyId [%d]", srcCopyId);
            return kStatusFailed;
        }
        if (getCopyRSAEncryptedKey(destKeyCopyId, key, newEncRSA, kNoJob) != 0) {
            log.write(kAdjustTag, "Failed to encrypt data key with copy RSA for copyId [%d]", destKeyCopyId);
            return kStatusFailed;
        }
        text = Zkc::wrapKeyToHex(key, false);
    } catch (const ZkException& e) {
        log.write(kAdjustTag, "Error: Failed to wrap key for archFileId [%d] quadrelId [%d] archCopyId [%d], Error[%s].",
                  archFileId, quadrelId, destCopyId, e.getMessage().c_str());
        return kStatusFailed;
    }
    ArchFileSIDBKeys storeKey(nullptr);
    storeKey.setWhere(kStoreKeyWhere, archFileId, quadrelId, destCopyId, destSIDBStoreId);
    if (int rc = storeKey.rowUpdate("encKey = '%s', encRSA = %d ", text.c_str(), newEncRSA); rc != 0) {
        log.write(kAdjustTag,
                  "Failed to update enckey in database for archFileId [%d] quadrelId [%d] archCopyId [%d] SIDBStoreId "
                  "[%d]: %s",
                  archFileId, quadrelId, destCopyId, destSIDBStoreId, storeKey.getErrorStr(rc));
        return kStatusFailed;
    }
    return 0;
}
