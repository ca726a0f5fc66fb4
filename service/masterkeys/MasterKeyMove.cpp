#include "service/masterkeys/MasterKeyMove.h"

#include "keys/AMEncryption.h"
#include "service/masterkeys/RevokeList.h"

namespace masterkeys {

namespace {
constexpr int kStatusCatalogue = 2;
}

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
        result.code = kStatusCatalogue;
        return result;
    }
    const RevokeEntry entry{current.entityId, current.entityType, current.masterKeyId, current.keyProviderId,
                            moved.masterKeyId, moved.keyProviderId};
    if ((result.databaseCode = addToRevokeList(entry, request.tran)) != 0) {
        result.step = MoveStep::kRevokeList;
        result.code = kStatusCatalogue;
    }
    return result;
}

}  // namespace masterkeys
