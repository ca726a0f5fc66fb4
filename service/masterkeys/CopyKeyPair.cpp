// The RSA key pair of a policy copy, made when the copy is created or cloned.
// The procedure puts the copy's key row in place with its provider; the pair
// is written into it on the same transaction.
#include <string>

#include "Db/Proc/archCopyEncryptionInfo.h"
#include "Db/Tbl/ArchCopyEncProperties.h"
#include "catalog/values/MasterKeyPairAnswers.h"
#include "frame/ArchiveManagerHX.h"
#include "frame/records/Status.h"
#include "keys/providers/MasterKeyRecords.h"
#include "keys/wraps/AMEncryption.h"
#include "service/masterkeys/RsaPairTexts.h"
#include "service/masterkeys/TranInUse.h"

namespace {

constexpr const char* kTag = "setRsaPairForCopy";
using archmgr::catalog::values::kCreatePair;
using archmgr::catalog::values::kPairAlreadySet;
using archmgr::catalog::values::kInvalidProvider;
using archmgr::catalog::values::kSnapshotCopy;
using archmgr::catalog::values::kDisasterRecoveryCopy;
using archmgr::catalog::values::kGlobalPolicyDependentCopy;

// The procedure's refusals: a copy that takes no pair ends the call with 0.
bool takesNoPair(int code) {
    return code == kSnapshotCopy || code == kDisasterRecoveryCopy || code == kGlobalPolicyDependentCopy;
}

// Reports a non-zero procedure code: the call's status.
unsigned procedureRefusal(EvDebug& log, int code, int copyId, const std::string& providerName) {
    if (takesNoPair(code)) {
        log.Debug(kTag, "Info: Skipping generating RSA key pair for snap or DR policy or dependent copy [%d]. "
                        "ErrorCode [%d]", copyId, code);
        return 0;
    }
    if (code == kInvalidProvider)
        log.Debug(kTag, "Error: Invalid key provider [%s] set for copy [%d].", providerName.c_str(), copyId);
    else if (code == kPairAlreadySet)
        log.Debug(kTag, "Error: Copy [%d] had encryption properties set already.", copyId);
    else
        log.Debug(kTag, "Error: Failed to populate encryption information for copy [%d]", copyId);
    // The procedure's code goes back unchanged, so the caller can tell an invalid provider from a
    // pair that was already set.
    return static_cast<unsigned>(code);
}

}  // namespace

unsigned ArchiveManagerHX::setRsaPairForCopy(int copyId, const std::string& keyProviderName, DBtran* tran) {
    // Started before the procedure runs, because the procedure itself puts the key row in place:
    // the rollback after a later failure has to cover that row as well as the pair.
    amhx::masterkeys::TranInUse inUse(tran);
    if (int rc = inUse.start(log(), kTag)) return static_cast<unsigned>(rc);
    ArchCopyEncryptionInfo info(inUse.get());
    info.setValues(copyId, kCreatePair, keyProviderName.c_str());
    if (int rc = getOneRow(&info, false, -1, 0); rc != 0) {
        inUse.rollback();
        log().Debug(kTag, "Error: Failed to retrieve encryption information for copyId [%d]. ErrorCode [%d]", copyId,
                    rc);
        return amhx::kStatusFailed;
    }
    const ArchCopyEncryptionInfo_t& row = *info.getDataPtr();
    // Two kinds of failure are kept apart: rc above says that no row could be fetched, while this
    // code is the procedure's own answer inside a fetched row. The rollback comes even for the
    // codes that procedureRefusal turns into 0.
    if (row.o_errorCode != 0) {
        inUse.rollback();
        return procedureRefusal(log(), row.o_errorCode, copyId, keyProviderName);
    }
    // A stored private key is never replaced here, since data keys wrapped with its public half
    // would become unreadable. What the procedure did is committed, and the caller gets
    // kPairAlreadySet, or the commit's status if that fails.
    if (row.o_PriKeyLen >= 1) {
        const int rc = inUse.commit(log(), kTag);
        return rc != 0 ? static_cast<unsigned>(rc) : static_cast<unsigned>(kPairAlreadySet);
    }
    // The owner is the copy id that the procedure returns for the key row, not the argument. The
    // update below selects by the same id, so master key and row belong to the same copy.
    const amhx::masterkeys::PairOwner owner{"copy", row.o_KeyCopyId, kEntityCopy};
    AMEncryption enc(m_noSession, m_debug);
    amhx::masterkeys::RsaPairTexts texts;
    // The pair is made on this transaction, whose rollback also revokes the new master key; the
    // failed update below therefore makes no revoke call of its own.
    if (int rc = amhx::masterkeys::makeRsaPairTexts(enc, log(), kTag, owner, row.o_KeyProviderId, inUse.get(), texts);
        rc != 0) {
        inUse.rollback();
        return static_cast<unsigned>(rc);
    }
    ArchCopyEncProperties keys(inUse.get());
    keys.setWhere("CopyId = %d", row.o_KeyCopyId);
    // KeyProviderId is not in the list because the procedure has already stored it with the row.
    if (int rc = keys.rowUpdate("PubKey = '%s', PriKey = '%s', MasterKeyId = '%s', EncType = %d",
                                texts.publicKey.c_str(), texts.privateKey.c_str(), texts.masterKeyId.c_str(),
                                texts.encType);
        rc != 0) {
        inUse.rollback();
        log().Debug(kTag, "Error: Failed to save RSA key pair in DB for copy [%d] ErrorCode [%d]", row.o_KeyCopyId,
                    rc);
        return amhx::kStatusFailed;
    }
    // The pair counts as set only when the commit gives 0; its status is the result of the call.
    return static_cast<unsigned>(inUse.commit(log(), kTag));
}
