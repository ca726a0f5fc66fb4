// An archive file recorded on a secondary copy of its storage policy. The
// creating procedure adds the copy's row with the data key as the policy's
// default copy holds it; a key that lies under the default copy's public key,
// or under the client's on a copy writing to a dedup store, is opened and
// wrapped again under the new copy's public key, and stored in the copy's row
// and its dedup store's key row. Row and key appear together: everything runs
// in one transaction, the caller's or one of our own.
#include <exception>
#include <string>

#include "Db/Proc/archFileCopyCreate.h"
#include "Db/Tbl/archFileCopy.h"
#include "Db/Tbl/archFileSIDBKeys.h"
#include "catalog/access/CatalogReads.h"
#include "catalog/values/ArchFileCopyCreateAnswers.h"
#include "frame/ArchiveManagerHX.h"
#include "frame/records/Status.h"
#include "keys/wraps/AMEncryption.h"
#include "platform/crypto/BuiltInPassPhrase.h"
#include "platform/crypto/Zkc.h"
#include "platform/db/DBResult.h"
#include "platform/db/DBtran.h"
#include "service/policycreation/ArchFileCopyArgs.h"

namespace {

using zk::db::DB_OK;

constexpr const char* kTag = "ArMgrHX::createArchFileCopy";
constexpr int kPrimaryCopy = 16;
using archmgr::catalog::values::kRefusedAsDefaultCopy;

struct Target {
    int archFileId, quadrelId, archCopyId;
    unsigned long af, qd, copy;  // as the log lines print them
};

bool needsRewrap(const ArchFileCopyCreate_t& row) {
    return (row.o_encRSA & kEncRSACopy) || ((row.o_encRSA & kEncRSAClient) && row.o_SIDBStoreId > 0);
}

// The data key opened from the default copy's and the client's wraps and
// wrapped for the new copy: 0 with key and newEncRSA set, or 35 (logged). The
// copies' key information is read on the transaction, which holds the
// catalogue's write lock.
// Throws what the key library throws for a text that is no key.
int rewrapKey(ArchiveManagerHX& hx, AMEncryption& enc, DBtran* tran, const Target& t, const ArchFileCopyCreate_t& row,
              ZkcBucket& key, int& newEncRSA) {
    EvDebug& log = hx.log();
    const char* priKey = row.o_rsaPriKey ? row.o_rsaPriKey : "";
    if (row.o_encRSA == 0 || row.o_encKeyType == 0 || row.o_encKey[0] == '\0') {
        log.Debug(kTag,
                  "ArMgrHX::createArchFileCopy() for archFileId [%lu] quadrelId [%lu] archCopyId [%lu] got encRSA [%d] "
                  "encKeyType [%d] encKeyLen [%zu] rsaPriKeyLen [%zu] encKeyId [%d]",
                  t.af, t.qd, t.copy, row.o_encRSA, row.o_encKeyType, std::string(row.o_encKey).size(),
                  std::string(priKey).size(), row.o_encKeyId);
        return amhx::kStatusKeyFailed;
    }
    key = Zkc::unWrapKey(row.o_encKey);
    if ((row.o_encRSA & kEncRSACopy) &&
        enc.getCopyRSADecryptedKey(row.o_defCopyId, key, key, 0, row.o_encRSA, tran) != 0) {
        log.Debug(kTag,
                  "ArMgrHX::createArchFileCopy() for archFileId [%lu] quadrelId [%lu] archCopyId [%lu] Failed to get "
                  "decrypted key for default copy [%d]",
                  t.af, t.qd, t.copy, row.o_defCopyId);
        return amhx::kStatusKeyFailed;
    }
    if (row.o_encRSA & kEncRSAClient) {
        const ZkcBucket clientKey = Zkc::decryptRSAPriKey(Zkc::unWrapKey(priKey), zk::crypto::readBuiltInPassPhrase());
        key = Zkc::decryptDataKey(key, clientKey);
    }
    newEncRSA = 0;
    if (enc.getCopyRSAEncryptedKey(t.archCopyId, key, newEncRSA, row.o_jobId, tran) != 0) {
        log.Debug(kTag,
                  "ArMgrHX::createArchFileCopy() for archFileId [%lu] quadrelId [%lu] archCopyId [%lu] Failed to get "
                  "copy RSA encrypted key.",
                  t.af, t.qd, t.copy);
        return amhx::kStatusKeyFailed;
    }
    return 0;
}

// The re-wrapped key into the new copy's row and its dedup store's key row
// (which keeps only the shared key's id when there is one): 0, or 2 (logged).
int storeKey(ArchiveManagerHX& hx, DBtran* tran, const Target& t, const ArchFileCopyCreate_t& row, int newEncRSA,
             const std::string& hex, int encKeyId) {
    ArchFileCopy copy(tran);
    copy.setWhere("archFileId = %d AND quadrelId = %d AND archCopyId = %d", t.archFileId, t.quadrelId, t.archCopyId);
    if (int rc = copy.rowUpdate("encRSA = %d, encKey = '%s', encKeyId = %d", newEncRSA, hex.c_str(), encKeyId);
        rc != DB_OK) {
        hx.log().Debug(kTag,
                       "ArMgrHX::createArchFileCopy() failed to update encKey in archFileCopy for archFileId [%lu] "
                       "quadrelId [%lu] archCopyId [%lu]: %s",
                       t.af, t.qd, t.copy, copy.getErrorStr(rc));
        return amhx::kStatusFailed;
    }
    if (row.o_SIDBStoreId <= 0) return 0;
    ArchFileSIDBKeys storeKey(tran);
    storeKey.setWhere("archFileId = %d AND quadrelId = %d AND archCopyId = %d AND SIDBStoreId = %d", t.archFileId,
                      t.quadrelId, t.archCopyId, row.o_SIDBStoreId);
    const int rc = encKeyId > 0 ? storeKey.rowUpdate("encRSA = %d, encKey = '%s', encKeyId = %d", newEncRSA, "", encKeyId)
                                : storeKey.rowUpdate("encRSA = %d, encKey = '%s', encKeyId = 0", newEncRSA, hex.c_str());
    if (rc == DB_OK) return 0;
    hx.log().Debug(kTag,
                   "ArMgrHX::createArchFileCopy() failed to update encKey in archFileSIDBKeys for archFileId [%lu] "
                   "quadrelId [%lu] archCopyId [%lu]: %s",
                   t.af, t.qd, t.copy, storeKey.getErrorStr(rc));
    return amhx::kStatusFailed;
}

// Everything but the own transaction's start and end: 0, or the status.
int createOnTran(ArchiveManagerHX& hx, AMEncryption& enc, const CreateArchFileCopyArgs_t& args, const Target& t,
                 DBtran* tran) {
    EvDebug& log = hx.log();
    ArchFileCopyCreate proc(tran);
    proc.setValues(t.archFileId, t.quadrelId, t.archCopyId, args.extraFlag != 0 ? 1 : 0,
                   static_cast<int>(args.extraValueB), static_cast<int>(args.extraValueA));
    if (int rc = getOneRow(&proc, false, -1, 0); rc != DB_OK) {
        log.Debug(kTag, "ArMgrHX::createArchFileCopy() for archFileId [%lu] quadrelId [%lu] archCopyId [%lu]: %s", t.af,
                  t.qd, t.copy, proc.getErrorStr(rc));
        return amhx::kStatusFailed;
    }
    const ArchFileCopyCreate_t& row = *proc.getDataPtr();
    if (row.retVal == kRefusedAsDefaultCopy) {
        log.Debug(kTag,
                  "ArMgrHX::createArchFileCopy() for archFileId [%lu] quadrelId [%lu] archCopyId [%lu]: This function "
                  "should not be called for a primary copy.",
                  t.af, t.qd, t.copy);
        return kPrimaryCopy;
    }
    if (!needsRewrap(row)) return 0;
    try {
        ZkcBucket key;
        int newEncRSA = 0;
        if (int rc = rewrapKey(hx, enc, tran, t, row, key, newEncRSA); rc != 0) return rc;
        int encKeyId = row.o_encKeyId;
        if (encKeyId > 0) {
            int encKeyType = row.o_encKeyType;
            if (!enc.updateEncKeyByClientAndCopy(row.o_jobId, t.quadrelId, t.archCopyId, 0, t.archFileId, 0, 0, 0,
                                                 encKeyType, newEncRSA, key, encKeyId, tran)) {
                log.Debug(kTag,
                          "ArMgrHX::createArchFileCopy() for archFileId [%lu] quadrelId [%lu] archCopyId [%lu], "
                          "default copy [%d] Failed to update encryption key for current inline copy",
                          t.af, t.qd, t.copy, row.o_defCopyId);
                return amhx::kStatusKeyFailed;
            }
        }
        return storeKey(hx, tran, t, row, newEncRSA, Zkc::wrapKeyToHex(key, false), encKeyId);
    } catch (const std::exception& e) {  // a stored text that is no key, or a client key that does not open
        log.Debug(kTag,
                  "ArMgrHX::createArchFileCopy() for archFileId [%lu] quadrelId [%lu] archCopyId [%lu] Failed to "
                  "open the data key: %s",
                  t.af, t.qd, t.copy, e.what());
        return amhx::kStatusKeyFailed;
    }
}

}  // namespace

int ArchiveManagerHX::createArchFileCopy(CreateArchFileCopyArgs_t* args, CreateArchFileCopyRet_t*) {
    const auto af = static_cast<unsigned long>(args->head.archFileId);
    const auto qd = static_cast<unsigned long>(args->head.quadrelId);
    const auto copy = static_cast<unsigned long>(args->archCopyId);
    const auto ids = amhx::columns32(args->head.archFileId, args->head.quadrelId, args->archCopyId);
    if (!ids) {  // an id too wide for its column would create another archive file's copy
        log().Debug(kTag, "ArMgrHX::createArchFileCopy() for archFileId [%lu] quadrelId [%lu] archCopyId [%lu]: %s",
                    af, qd, copy, "an id does not fit its column");
        return amhx::kStatusFailed;
    }
    const Target target{(*ids)[0], (*ids)[1], (*ids)[2], af, qd, copy};
    AMEncryption enc(m_noSession, m_debug);
    if (args->tran) return createOnTran(*this, enc, *args, target, args->tran);
    DBtran own;
    if (int rc = own.startTran(); rc != DB_OK) {
        log().Debug(kTag, "Error starting transaction in ArMgrHX::createArchFileCopy(): %s", own.getErrorStr(rc));
        return amhx::kStatusFailed;
    }
    if (int status = createOnTran(*this, enc, *args, target, &own); status != 0) {
        own.rollbackTran();
        return status;
    }
    if (int rc = own.commitTran(); rc != DB_OK) {
        log().Debug(kTag, "Error committing transaction in ArMgrHX::createArchFileCopy(): [%d, %s]", rc,
                    own.getErrorStr(rc));
        return rc;
    }
    return 0;
}
