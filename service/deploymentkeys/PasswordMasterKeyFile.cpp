// Where the built-in master key of the password-encryption key lies: in the
// catalogue, or in a key file whose path the catalogue records instead.
#include <string>

#include "frame/ArchiveManagerHX.h"
#include "frame/records/Status.h"
#include "keys/providers/KeyProvider.h"
#include "platform/db/DBtranRollbackActions.h"
#include "platform/files/FXFile.h"
#include "service/deploymentkeys/DeploymentKeyRows.h"
#include "service/masterkeys/TranInUse.h"

using amhx::kStatusFailed;

namespace {

using namespace amhx::deploymentkeys;

constexpr const char* kMoveTag = "moveZkPwdV5MasterKey";
constexpr const char* kPathTag = "changeZkPwdV5MasterKeyFilePath";
// Returned by the path change alone, both for a third party provider and for a key that still lies
// in the catalogue. The move answers its own refusals with kStatusFailed.
constexpr int kNotApplicable = 197;
// "MasterKey_<entity id>_<entity type>" of the deployment.
constexpr const char* kKeyFilePrefix = "MasterKey_2_1";

// The new master key id of a move: the new key file's path, or the master key read from its file.
int movedMasterKeyId(bool toFile, const std::string& folder, const ArchGetZkPwdV5EncryptionInfo_t& row, int useLocalDebug,
                     EvDebug* debug, EvDebug& log, std::string& masterKeyId) {
    int rc = 0;
    // o_MasterKeyId has two readings. While the key is in the catalogue it is the master key to
    // write out; once moved, it is the path of the file to read.
    if (toFile) {
        log.Debug(kMoveTag, "Moving master key for ZKPassword V5 encrytion from DB to file [%s]...", folder.c_str());
        rc = KeyProvider::writeKeyToFile(row.o_MasterKeyId, folder, masterKeyId, 0, useLocalDebug, debug, kKeyFilePrefix);
    } else {
        log.Debug(kMoveTag, "Moving master key for ZKPassword V5 encrytion from file [%s] to DB...", row.o_MasterKeyId);
        rc = KeyProvider::readKeyFromFile(row.o_MasterKeyId, masterKeyId, 0, useLocalDebug, debug);
    }
    if (rc != 0) log.Debug(kMoveTag, "Error: Failed to move key to file. ErrorCode [%d]", rc);
    return rc;
}

}  // namespace

// Moves the key in a fixed order: read the row, check it, write or read the key file, then record
// the result in a transaction. The file comes first because its path, or the key read from it, is
// what the row must store.
int ArchiveManagerHX::moveZkPwdV5MasterKey(bool toFile, const std::string& folder, DBtran* tran) {
    EvDebug& out = log();
    ArchGetZkPwdV5EncryptionInfo_t row;
    if (readPasswordKey(out, kMoveTag, "", tran, row) != 0) return kStatusFailed;
    if (row.o_KeyProviderId != kBuiltInProvider) {
        out.Debug(kMoveTag, "Error: Move master key is not applicable for third party key management server [%d]",
                  row.o_KeyProviderId);
        return kStatusFailed;
    }
    const bool inFile = row.o_IsMasterKeyMovedToFile == 1;
    // The move must change something: toFile with a flag of 1, or back to the catalogue with a
    // flag of 0, is refused. Without this test a second move to file would write the recorded path
    // into a new file as if it were the key.
    if (toFile == inFile) {
        out.Debug(kMoveTag, toFile ? "Error: Master key already moved to file" : "Error: Master key already present in DB");
        return kStatusFailed;
    }
    std::string masterKeyId;
    if (int rc = movedMasterKeyId(toFile, folder, row, m_noSession, m_debug, out, masterKeyId); rc != 0) return rc;
    // A key file that no row names is a stray copy of the master key: a move
    // that does not take, here or by the caller's rollback, takes it away.
    const auto dropNewFile = [toFile, masterKeyId] {
        // Only a move to file made something to delete; on the way back masterKeyId is the key
        // itself, not a path. Both values are captured by copy because the rollback action can run
        // after this method has returned.
        if (toFile) FXFile::RemoveFile(masterKeyId);
    };
    amhx::masterkeys::TranInUse work(tran);
    if (int rc = work.start(out, kMoveTag); rc != 0) {
        // No rollback action is registered yet, so the file has to be removed directly.
        dropNewFile();
        return rc;
    }
    // Registered before the row is stored, so that a caller who rolls back later, even after a
    // move that returned 0, does not keep the file.
    zk::db::afterRollback(*work.get(), dropNewFile);
    if (int rc = storePasswordKey(kStoreMasterKeyPlace, "", masterKeyId, 0, 0, toFile ? 1 : 0, work.get()); rc != 0) {
        out.Debug(kMoveTag, "Error: Failed to save ZKPassword encryption info in DB. ErrorCode [%d]", rc);
        dropNewFile();
        return kStatusFailed;
    }
    if (int rc = work.commit(out, kMoveTag); rc != 0) return rc;
    out.Debug(kMoveTag, "Successfully moved master key.");
    return 0;
}

// Changes only the recorded path. Nothing here copies, opens or checks a file, so placing the key
// file at newPath is up to the caller.
int ArchiveManagerHX::changeZkPwdV5MasterKeyFilePath(const std::string& newPath, DBtran* tran) {
    EvDebug& out = log();
    ArchGetZkPwdV5EncryptionInfo_t row;
    if (readPasswordKey(out, kPathTag, "", tran, row) != 0) return kStatusFailed;
    if (row.o_KeyProviderId != kBuiltInProvider) {
        out.Debug(kPathTag, "Error: Changing key file path is not applicable for third party key management server [%s]",
                  row.o_KeyProviderName);
        return kNotApplicable;
    }
    // With 0 the row holds the key itself, and a path stored in its place would overwrite the only
    // value that this row has of it.
    if (row.o_IsMasterKeyMovedToFile == 0) {
        out.Debug(kPathTag, "Error: Master key not moved to file, changing key file path is not supported.");
        return kNotApplicable;
    }
    amhx::masterkeys::TranInUse work(tran);
    if (int rc = work.start(out, kPathTag); rc != 0) return rc;
    if (int rc = storePasswordKey(kStoreKeyFilePath, "", newPath, 0, 0, 0, work.get()); rc != 0) {
        out.Debug(kPathTag, "Error: Failed to update key file path in DB. ErrorCode [%d]", rc);
        return kStatusFailed;
    }
    if (int rc = work.commit(out, kPathTag); rc != 0) return rc;
    // The row was read before the update, so its o_MasterKeyId still gives the old path.
    out.Debug(kPathTag, "Successfully updated master key file path. Old file [%s] new file [%s].", row.o_MasterKeyId,
              newPath.c_str());
    return 0;
}
