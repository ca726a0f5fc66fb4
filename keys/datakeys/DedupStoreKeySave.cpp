// A client-wrapped key re-wrapped for a dedup store: kept for the store and
// made the archive file copy's key, in one transaction.
#include <cstring>

#include "Db/Tbl/archFileCopy.h"
#include "Db/Tbl/archFileSIDBKeys.h"
#include "frame/records/Status.h"
#include "keys/providers/KeyLog.h"
#include "keys/wraps/AMEncryption.h"
#include "platform/db/DBtran.h"

namespace {
constexpr const char* kTag = "ArMgrHX::saveUnlockedEncKeyInDB()";
}

int AMEncryption::saveUnlockedEncKeyInDB(int archFileId, int quadrelId, int archCopyId, int SIDBStoreId,
                                         int encKeyType, const char* encKey, int encRSA, int encKeyId) {
    KeyLog log(0, m_useLocalDebug, m_debug);
    const char* text = encKey ? encKey : "";
    // Equality is refused too, because the ending zero needs the last byte of the column. The
    // unbounded strcpy further down depends on this check.
    if (std::strlen(text) >= sizeof(ArchFileSIDBKeys_t::encKey)) {  // a cut key would open nothing
        log.write(kTag, "Error: the key text of archFileId [%d] quadrelId [%d] archCopyId [%d] is longer than [%zu].",
                  archFileId, quadrelId, archCopyId, sizeof(ArchFileSIDBKeys_t::encKey) - 1);
        return amhx::kStatusFailed;
    }
    // The insert and the update share this transaction, so the store's row and the archive file
    // copy's row change together or not at all.
    DBtran tran;
    if (int rc = tran.startTran(); rc != 0) {
        log.write(kTag, "Error starting transaction : %s", tran.getErrorStr(rc));
        return amhx::kStatusFailed;
    }
    ArchFileSIDBKeys keys(&tran);
    ArchFileSIDBKeys_t row;
    row.archFileId = archFileId;
    row.quadrelId = quadrelId;
    row.archCopyId = archCopyId;
    row.SIDBStoreId = SIDBStoreId;
    row.encRSA = encRSA;
    row.encKeyId = encKeyId;
    // With a shared key the store's row carries just encKeyId, and its type and text keep their
    // initial values. The update of the file copy below still writes the text it was given in both
    // cases.
    if (encKeyId == 0) {  // a shared key lives in its own row
        row.encKeyType = encKeyType;
        std::strcpy(row.encKey, text);
    }
    keys.setValues(&row);
    int rc = keys.rowInsert(true);
    ArchFileCopy copy(&tran);
    // The update runs only after a successful insert; rc then holds the first failure, and the one
    // check below handles either statement.
    if (rc == 0) {
        copy.setWhere("archFileId = %d AND quadrelId = %d AND archCopyId = %d", archFileId, quadrelId, archCopyId);
        rc = copy.rowUpdate("encRSA = %d, encKey = '%s', encKeyId = %d", encRSA, text, encKeyId);
    }
    if (rc != 0) {
        log.write(kTag, " archFileId [%d] quadrelId [%d] archCopyId [%d]: %s", archFileId, quadrelId, archCopyId,
                  keys.getErrorStr(rc));
        // Undoes an insert whose matching update failed, so no store key remains that the file
        // copy does not refer to.
        tran.rollbackTran();
        return amhx::kStatusFailed;
    }
    if (rc = tran.commitTran(); rc != 0) {
        log.write(kTag, "Error committing transaction : [%d, %s]", rc, tran.getErrorStr(rc));
        return amhx::kStatusFailed;
    }
    return 0;
}
