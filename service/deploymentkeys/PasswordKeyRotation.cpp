// The password-encryption key, and the reserved data with it, moved to a new
// master key of their provider or of another one; the replaced master keys go
// on the revoke list.
#include <optional>
#include <string>

#include "catalog/values/DeploymentKeyAnswers.h"
#include "catalog/values/MasterKeyPairAnswers.h"
#include "frame/ArchiveManagerHX.h"
#include "frame/records/Status.h"
#include "keys/wraps/AMEncryption.h"
#include "service/deploymentkeys/DeploymentKeyRows.h"
#include "service/masterkeys/MasterKeyMove.h"
#include "service/masterkeys/TranInUse.h"

using amhx::kStatusFailed;

namespace {

using namespace amhx::deploymentkeys;

constexpr const char* kPasswordTag = "rotateZkPwdV5MasterKey";
// Reserved data is logged under its own tag even when it is moved as part of the password key's
// rotation.
constexpr const char* kReservedTag = "rotateQDCReservedDataMasterKey";
using archmgr::catalog::values::kInvalidProvider;
using archmgr::catalog::values::kNoReservedData;
constexpr size_t kPasswordKeyWidth = sizeof ArchGetZkPwdV5EncryptionInfo_t::o_v5EncKey - 1;
constexpr size_t kReservedDataWidth = sizeof ArchGetQDCReservedData_t::o_ReservedData - 1;
// One id limit serves both values; DeploymentKeyRows.cpp asserts that the two columns have the
// same width.
constexpr size_t kMasterKeyIdWidth = sizeof ArchGetZkPwdV5EncryptionInfo_t::o_MasterKeyId - 1;

// The folder of a key file, so that its successor is written beside it.
std::string folderOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    // "/opt/keys/old.key" has its last slash at index 9, so the folder is "/opt/keys", without the
    // closing slash.
    return slash == std::string::npos ? path : path.substr(0, slash);
}

// The line of a move that stopped; the status to return.
int moveFailure(EvDebug& log, const char* tag, const char* what, const amhx::masterkeys::MoveResult& result) {
    // Only the log line depends on the step. The returned value is result.code in each case, also
    // for the revoke list, whose line shows databaseCode instead.
    switch (result.step) {
        case amhx::masterkeys::MoveStep::kDecrypt:
            log.Debug(tag, "Error: Failed to decrypt %s using old master key. ErrorCode [%d]", what, result.code);
            break;
        case amhx::masterkeys::MoveStep::kEncrypt:
            log.Debug(tag, "Error: Failed to encrypt %s using new master key. ErrorCode [%d]", what, result.code);
            break;
        case amhx::masterkeys::MoveStep::kTooLong:
            log.Debug(tag, "Error: New %s or master key id is longer than its column: [%zu], [%zu] characters.", what,
                      result.moved.encryptedKey.size(), result.moved.masterKeyId.size());
            break;
        case amhx::masterkeys::MoveStep::kRevokeList:
            log.Debug(tag, "Error: Failed to add master key to revoke list. ErrorCode [%d].", result.databaseCode);
            break;
        case amhx::masterkeys::MoveStep::kDone: break;
    }
    return result.code;
}

// The procedure's refusal of a rotation: its code, logged.
int refusal(EvDebug& log, const char* tag, int code, const std::string& newProviderName, const char* otherLine) {
    // otherLine is a printf format that takes the code as its one %d. The procedure's code goes
    // back unchanged rather than as kStatusFailed.
    if (code == kInvalidProvider) log.Debug(tag, "Error: Invalid key provider [%s].", newProviderName.c_str());
    else log.Debug(tag, otherLine, code);
    return code;
}

amhx::masterkeys::MoveRequest moveRequest(const char* encryptedKey, const char* masterKeyId, int encType,
                                          int keyProviderId, bool inFile, int newKeyProviderId, size_t keyWidth,
                                          DBtran* tran, const MasterKeyProps_t* props) {
    amhx::masterkeys::MoveRequest request;
    request.current = {kEntityId, kEntityDeployment, encryptedKey, masterKeyId, encType, keyProviderId, inFile};
    request.newKeyProviderId = newKeyProviderId;
    // A master key in a file has the file's path as its id, so the folder is taken from there;
    // otherwise newKeyFolder keeps its default.
    if (inFile) request.newKeyFolder = folderOf(masterKeyId);
    // The widths are those of the columns the result will be stored in, so that an overlong text
    // shows up as the move's kTooLong step and not first as a refused store.
    request.keyWidth = keyWidth;
    request.masterKeyIdWidth = kMasterKeyIdWidth;
    request.props = props;
    request.tran = tran;
    return request;
}

// The reserved data under a new master key, not yet stored: 0 with moved
// filled, 0 with moved empty when none is stored, or the status to return.
int moveReservedData(EvDebug& out, const std::string& newKeyProviderName, std::string& providerName, DBtran* tran,
                     const MasterKeyProps_t* props, AMEncryption& enc,
                     std::optional<amhx::masterkeys::MoveResult>& moved) {
    out.Debug(kReservedTag, "Rotating master key for reserved data, new key provider [%s]...",
              newKeyProviderName.c_str());
    ArchGetQDCReservedData_t row;
    // Two failures are kept apart: a read that failed gives kStatusFailed, while a row that
    // carries an o_errorCode is judged below.
    if (int rc = readReservedData(newKeyProviderName, tran, row); rc != 0) {
        out.Debug(kReservedTag, "Error: Failed to retrieve encryption information for reserved data. ErrorCode [%d]",
                  rc);
        return kStatusFailed;
    }
    // Having no reserved data is success: 0 with moved left empty, which both callers take as
    // nothing to store. It is tested before the general error code, which would otherwise treat it
    // as a refusal.
    if (row.o_errorCode == kNoReservedData) return 0;
    if (row.o_errorCode != 0)
        return refusal(out, kReservedTag, row.o_errorCode, newKeyProviderName,
                       "Error: Failed to get reserved data. ErrorCode [%d]");
    if (!isStored(row)) {
        out.Debug(kReservedTag, "Error: Reserved data is not initialized");
        return kStatusFailed;
    }
    providerName = row.o_KeyProviderName;
    moved = amhx::masterkeys::moveToNewMasterKey(
        enc, moveRequest(row.o_ReservedData, row.o_MasterKeyId, row.o_EncType, row.o_KeyProviderId, false,
                         row.o_NewKeyProviderId, kReservedDataWidth, tran, props));
    // Once decryption is past, the new provider is the one concerned, so the reported name follows
    // it. Rotating from A to B reports A when decrypting fails and B when encrypting fails; with
    // an empty new name the current provider's name stays.
    if (moved->step != amhx::masterkeys::MoveStep::kDecrypt && !newKeyProviderName.empty())
        providerName = newKeyProviderName;
    // moved is filled even when the move failed, so callers must test the returned status before
    // using it.
    return moved->code != 0 ? moveFailure(out, kReservedTag, "reserved data", *moved) : 0;
}

int storeMovedReservedData(EvDebug& out, const std::optional<amhx::masterkeys::MoveResult>& moved, DBtran* tran) {
    if (!moved) return 0;
    const amhx::masterkeys::UnderMasterKey& now = moved->moved;
    // A failing result, DB_TEXT_TOO_LONG included, is logged here and becomes kStatusFailed.
    const int rc =
        storeReservedData(kStoreRotatedData, now.encryptedKey, now.masterKeyId, now.keyProviderId, now.encType, tran);
    if (rc != 0) out.Debug(kReservedTag, "Error: Failed to save reserved data in DB. ErrorCode [%d]", rc);
    return rc != 0 ? kStatusFailed : 0;
}

}  // namespace

// Both values are moved to their new master keys before the transaction that
// stores them starts: without a caller's transaction each revoke-list row is
// then committed at once, so a store that fails still has its new master
// keys revoked later.
int ArchiveManagerHX::rotateZkPwdV5MasterKey(const std::string& newKeyProviderName, std::string& providerName,
                                             DBtran* tran, const MasterKeyProps_t* props) {
    EvDebug& out = log();
    out.Debug(kPasswordTag, "Rotating master key for ZKPassword V5 encrytion, new key provider [%s]...",
              newKeyProviderName.c_str());
    ArchGetZkPwdV5EncryptionInfo_t row;
    if (readPasswordKey(out, kPasswordTag, newKeyProviderName, tran, row) != 0) return kStatusFailed;
    if (row.o_errorCode != 0)
        return refusal(out, kPasswordTag, row.o_errorCode, newKeyProviderName,
                       "Error: Failed to get ZKPassword V5 encryption information. ErrorCode [%d]");
    if (!isStored(row)) {
        out.Debug(kPasswordTag, "Error: ZKPassword V5 encryption is not initialized");
        return kStatusFailed;
    }
    // The caller's providerName is not touched before this point, so it keeps its old value when
    // the rotation is refused.
    providerName = row.o_KeyProviderName;
    AMEncryption enc(m_noSession, m_debug);
    // The new key text and master key id are only held in moved for now; the transaction below
    // stores them.
    const amhx::masterkeys::MoveResult moved = amhx::masterkeys::moveToNewMasterKey(
        enc, moveRequest(row.o_v5EncKey, row.o_MasterKeyId, row.o_EncType, row.o_KeyProviderId,
                         row.o_IsMasterKeyMovedToFile == 1, row.o_NewKeyProviderId, kPasswordKeyWidth, tran, props));
    if (moved.step != amhx::masterkeys::MoveStep::kDecrypt && !newKeyProviderName.empty())
        providerName = newKeyProviderName;
    if (moved.code != 0) return moveFailure(out, kPasswordTag, "v5EncKey", moved);
    std::optional<amhx::masterkeys::MoveResult> reserved;
    // A failure here returns before either store, so the catalogue keeps both values under their
    // old master keys. When there is reserved data to move, this call also overwrites providerName
    // with that value's provider.
    if (int rc = moveReservedData(out, newKeyProviderName, providerName, tran, props, enc, reserved); rc != 0) {
        out.Debug(kPasswordTag, "Error: Failed to rotate QDC reserved data master key. ErrorCode [%d]", rc);
        return rc;
    }

    // The store decides whether the new master key is still in a file: only
    // while a built-in provider keeps it.
    amhx::masterkeys::TranInUse work(tran);
    if (int rc = work.start(out, kPasswordTag); rc != 0) return rc;
    const amhx::masterkeys::UnderMasterKey& now = moved.moved;
    if (int rc = storePasswordKey(kStoreRotated, now.encryptedKey, now.masterKeyId, now.keyProviderId, now.encType, 0,
                                  work.get());
        rc != 0) {
        work.rollback();
        out.Debug(kPasswordTag, "Error: Failed to save ZKPassword encryption info in DB. ErrorCode [%d]", rc);
        return kStatusFailed;
    }
    if (int rc = storeMovedReservedData(out, reserved, work.get()); rc != 0) {
        // When the transaction is work's own, the rollback also undoes the password key stored
        // just above, so neither value is rotated without the other.
        work.rollback();
        out.Debug(kPasswordTag, "Error: Failed to rotate QDC reserved data master key. ErrorCode [%d]", rc);
        return rc;
    }
    // The success line below is written only after the commit has gone through.
    if (int rc = work.commit(out, kPasswordTag); rc != 0) return rc;
    out.Debug(kPasswordTag, "Successfully rotated master key.");
    return 0;
}

// Rotates the reserved data alone, with the same move and store steps as the password key's
// rotation; the password key's row is neither read nor changed.
int ArchiveManagerHX::rotateQDCReservedDataMasterKey(const std::string& newKeyProviderName, std::string& providerName,
                                                     DBtran* tran, const MasterKeyProps_t* props) {
    EvDebug& out = log();
    AMEncryption enc(m_noSession, m_debug);
    std::optional<amhx::masterkeys::MoveResult> moved;
    // Two ways out: a failure returns its status, and missing reserved data returns 0 without
    // starting a transaction or logging a success.
    if (int rc = moveReservedData(out, newKeyProviderName, providerName, tran, props, enc, moved); rc != 0 || !moved)
        return rc;
    amhx::masterkeys::TranInUse work(tran);
    // The move is already done when the transaction starts, for the reason given above
    // rotateZkPwdV5MasterKey.
    if (int rc = work.start(out, kReservedTag); rc != 0) return rc;
    if (int rc = storeMovedReservedData(out, moved, work.get()); rc != 0) {
        work.rollback();
        return rc;
    }
    if (int rc = work.commit(out, kReservedTag); rc != 0) return rc;
    out.Debug(kReservedTag, "Successfully rotated master key.");
    return 0;
}
