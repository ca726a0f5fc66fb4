// A copy's private key moved to a new master key, at its provider or at
// another one. The key row is updated on the caller's transaction or one of
// our own, after the revoke-list row that names both master keys.
#include <algorithm>
#include <cstring>
#include <string>

#include "Db/Proc/archCopyEncryptionInfo.h"
#include "Db/Tbl/ArchCopyEncProperties.h"
#include "catalog/access/CatalogReads.h"
#include "catalog/values/MasterKeyPairAnswers.h"
#include "frame/ArchiveManagerHX.h"
#include "frame/records/Status.h"
#include "keys/providers/MasterKeyRecords.h"
#include "keys/wraps/AMEncryption.h"
#include "service/masterkeys/MasterKeyMove.h"
#include "service/masterkeys/MoveFailure.h"
#include "service/masterkeys/RsaPairTexts.h"
#include "service/masterkeys/TranInUse.h"

namespace {

constexpr const char* kTag = "rotateMasterKeyForCopy";
// Modes for the procedure: the first for a single copy, the second when providerWide is set.
constexpr int kRotateOne = 2;
constexpr int kRotateForProvider = 4;
using archmgr::catalog::values::kInvalidProvider;
using archmgr::catalog::values::kDisasterRecoveryCopy;
using archmgr::catalog::values::kGlobalPolicyDependentCopy;

// The procedure's refusals and their lines.
int refusal(EvDebug& log, int code, int copyId, const std::string& newProviderName) {
    switch (code) {
        case kInvalidProvider: log.Debug(kTag, "Error: Invalid key provider [%s].", newProviderName.c_str()); break;
        case kDisasterRecoveryCopy:
            log.Debug(kTag, "Error: Rotating master key or changing key provider for Disaster Recovery Storage Policy "
                            "is not allowed.");
            break;
        case kGlobalPolicyDependentCopy:
            log.Debug(kTag, "Error: Rotating master key or changing key provider for global policy dependent copies "
                            "is not allowed.");
            break;
        default: log.Debug(kTag, "Error: Failed to get encryption information for copy [%d]", copyId);
    }
    // Every refusal returns the procedure's code as it came; the switch only picks the line to
    // log.
    return code;
}

// The first length characters of a column that the procedure gives with its length.
std::string leading(const char* text, int length) {
    // For the text "abcdefgh" a length of 5 gives "abcde", 20 gives all eight characters and -1
    // gives an empty string. The negative length is raised to 0 before the cast, since as a size_t
    // it would become huge and lift the limit.
    return std::string(text, std::min(std::strlen(text), static_cast<size_t>(std::max(length, 0))));
}

}  // namespace

// The two name parameters may be the same string, as in rotateMasterKeysForProvider. The new name
// must therefore be handed to the procedure, and used in a refusal, before providerName is first
// assigned.
int ArchiveManagerHX::rotateMasterKeyForCopy(int copyId, const std::string& newKeyProviderName,
                                             std::string& providerName, DBtran* tran, const MasterKeyProps_t* props,
                                             bool providerWide) {
    // Read on the caller's transaction when there is one: the catalogue's one
    // writer would otherwise wait for it.
    ArchCopyEncryptionInfo info(tran);
    amhx::readOutsideTran(info, tran);
    info.setValues(copyId, providerWide ? kRotateForProvider : kRotateOne, newKeyProviderName.c_str());
    if (int rc = getOneRow(&info, false, -1, 0); rc != 0) {
        log().Debug(kTag, "Error: Failed to retrieve encryption information for copyId [%d]. ErrorCode [%d]", copyId,
                    rc);
        return amhx::kStatusFailed;
    }
    const ArchCopyEncryptionInfo_t& row = *info.getDataPtr();
    if (row.o_errorCode != 0) return refusal(log(), row.o_errorCode, copyId, newKeyProviderName);
    if (row.o_KeyProviderId == 0) {
        log().Debug(kTag, "Error: Master key management is not enabled on this copyId [%d] so rotating key is not "
                          "possible.", copyId);
        return amhx::masterkeys::kStatusNoKeyProvider;
    }
    // A rotation needs a key to open, so a row without one fails here, whereas setRsaPairForCopy
    // takes the same state as its cue to make a pair.
    if (row.o_PriKeyLen <= 0) {
        log().Debug(kTag, "Error: RSA private key is missing in Database for copyId [%d].", copyId);
        return amhx::kStatusFailed;
    }
    log().Debug(kTag, "Decrypting priKey using current master key for copyId [%d] ...", copyId);
    // Set before the move, so that the caller has the current provider's name even when decryption
    // fails. If both parameters are one string, this also overwrites the new name.
    providerName = row.o_KeyProviderName;
    amhx::masterkeys::MoveRequest request;
    request.current = {row.o_KeyCopyId,  kEntityCopy,       leading(row.o_RSAPriKey, row.o_PriKeyLen),
                       leading(row.o_MasterKeyId, row.o_MasterKeyLen), row.o_EncType, row.o_KeyProviderId, false};
    // Unlike the company's rotation there is no fallback here: the procedure has already worked
    // out the provider id from the name it was given.
    request.newKeyProviderId = row.o_NewKeyProviderId;
    request.keyWidth = amhx::masterkeys::kPrivateKeyWidth;
    request.masterKeyIdWidth = amhx::masterkeys::kMasterKeyIdWidth;
    request.props = props;
    request.tran = tran;
    AMEncryption enc(m_noSession, m_debug);
    const amhx::masterkeys::MoveResult moved = amhx::masterkeys::moveToNewMasterKey(enc, request);
    // The name follows the provider last worked with. Going from "A" to "B", a failed decryption
    // leaves "A", while a later stop or a success gives "B"; with an empty new name it stays "A".
    if (moved.step != amhx::masterkeys::MoveStep::kDecrypt && !newKeyProviderName.empty())
        providerName = newKeyProviderName;
    if (moved.code != 0) return amhx::masterkeys::moveFailure(log(), kTag, "copy", copyId, moved);

    // Opened only now, so the calls of the move run before any transaction of our own begins. With
    // a caller's transaction, the move and this update share it.
    amhx::masterkeys::TranInUse inUse(tran);
    if (int rc = inUse.start(log(), kTag)) return rc;
    ArchCopyEncProperties keys(inUse.get());
    // The key row's copy id, the same one that the move used as entity id; the log lines show the
    // id the caller asked for.
    keys.setWhere("CopyId = %d", row.o_KeyCopyId);
    // Key, master key id, provider and type must change together: a row that mixed old and new
    // values could not be decrypted.
    if (int rc = keys.rowUpdate("PriKey = '%s', MasterKeyId = '%s', KeyProviderId = %d, EncType = %d",
                                moved.moved.encryptedKey.c_str(), moved.moved.masterKeyId.c_str(),
                                moved.moved.keyProviderId, moved.moved.encType);
        rc != 0) {
        inUse.rollback();
        log().Debug(kTag, "Error: Failed to set RSA priKey in DB for copy [%d] ErrorCode [%d].", copyId, rc);
        return amhx::kStatusFailed;
    }
    // Success is logged only once the commit has gone through; until then the old key row may
    // still be the valid one.
    if (int rc = inUse.commit(log(), kTag)) return rc;
    log().Debug(kTag, "Successfully encrypted priKey using a new master key for copyId [%d].", copyId);
    return 0;
}
