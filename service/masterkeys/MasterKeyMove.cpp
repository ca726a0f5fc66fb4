#include "service/masterkeys/MasterKeyMove.h"

#include "frame/records/Status.h"
#include "keys/wraps/AMEncryption.h"
#include "platform/db/DBtranRollbackActions.h"
#include "service/masterkeys/RevokeList.h"

namespace amhx::masterkeys {

namespace {
// A new master key that no row will name is revoked at once: the revoke list
// can only settle the master keys it holds, and an over-long id does not fit it.
void revokeUnkept(AMEncryption& enc, const MoveRequest& request, const UnderMasterKey& moved) {
    enc.revokeMasterKey(moved.entityId, moved.entityType, moved.keyProviderId, moved.masterKeyId,
                        moved.masterKeyInFile, request.tran);
}

// On the caller's transaction the revoke-list row goes with that transaction:
// should the caller roll it back, no row names the new master key any more,
// and it is revoked then.
void revokeIfRolledBack(DBtran& tran, const UnderMasterKey& moved) {
    zk::db::afterRollback(tran, [moved] {
        AMEncryption().revokeMasterKey(moved.entityId, moved.entityType, moved.keyProviderId, moved.masterKeyId,
                                       moved.masterKeyInFile, nullptr);
    });
}
}  // namespace

MoveResult moveToNewMasterKey(AMEncryption& enc, const MoveRequest& request) {
    const UnderMasterKey& current = request.current;
    MoveResult result;
    DecryptKeyUsingMasterKeyArgs_t args;
    args.entityId = current.entityId;
    args.entityType = current.entityType;
    args.masterKeyId = current.masterKeyId;
    args.masterKeyInFile = current.masterKeyInFile;
    args.encType = current.encType;
    args.encryptedKey = current.encryptedKey;
    if (request.props) args.props = *request.props;
    args.keyProviderId = current.keyProviderId;
    args.tran = request.tran;
    DecryptKeyUsingMasterKeyRet_t plain;
    if ((result.code = enc.decryptKeyUsingMasterKey(args, plain)) != 0) {
        result.step = MoveStep::kDecrypt;
        return result;
    }
    UnderMasterKey& moved = result.moved;
    moved = current;
    moved.keyProviderId = request.newKeyProviderId;
    moved.masterKeyId = request.newKeyFolder;
    if ((result.code = enc.encryptKeyUsingMasterKey(current.entityId, current.entityType, request.newKeyProviderId,
                                                    plain.key, moved.encryptedKey, moved.encType, moved.masterKeyId,
                                                    current.masterKeyInFile, request.tran)) != 0) {
        result.step = MoveStep::kEncrypt;
        return result;
    }
    if (moved.encryptedKey.size() > request.keyWidth || moved.masterKeyId.size() > request.masterKeyIdWidth) {
        result.step = MoveStep::kTooLong;
        result.code = kStatusFailed;
        revokeUnkept(enc, request, moved);
        return result;
    }
    const RevokeEntry entry{current.entityId, current.entityType, current.masterKeyId, current.keyProviderId,
                            moved.masterKeyId, moved.keyProviderId};
    if ((result.databaseCode = addToRevokeList(entry, request.tran)) != 0) {
        result.step = MoveStep::kRevokeList;
        result.code = kStatusFailed;
        revokeUnkept(enc, request, moved);
    } else if (request.tran) {
        revokeIfRolledBack(*request.tran, moved);
    }
    return result;
}

}  // namespace amhx::masterkeys
