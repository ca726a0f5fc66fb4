#pragma once
// The core of every master-key rotation: a secret kept under its owner's
// current master key is opened, wrapped under a new master key and the pair
// of master keys put on the revoke list. The caller then stores the new form
// in its own row; the public half of a key pair never changes, so data keys
// wrapped earlier stay readable.
#include <cstddef>
#include <string>

#include "keys/wraps/EncryptionKeyRecords.h"

class AMEncryption;
class DBtran;

namespace amhx::masterkeys {

// The secret as stored, with its master key.
struct UnderMasterKey {
    int entityId = 0;
    int entityType = 0;
    std::string encryptedKey;
    std::string masterKeyId;
    int encType = 0;
    int keyProviderId = 0;
    bool masterKeyInFile = false;
};

struct MoveRequest {
    UnderMasterKey current;
    int newKeyProviderId = 0;
    std::string newKeyFolder;    // built-in provider with the key in a file: the new file's folder
    size_t keyWidth = 0;         // widths of the columns the new form goes into
    size_t masterKeyIdWidth = 0;
    const MasterKeyProps_t* props = nullptr;
    DBtran* tran = nullptr;      // the caller's, or null
};

// Where a move stopped; the caller writes its own line for each.
enum class MoveStep { kDone, kDecrypt, kEncrypt, kTooLong, kRevokeList };

struct MoveResult {
    MoveStep step = MoveStep::kDone;
    int code = 0;          // 0 when done; else the status to return
    int databaseCode = 0;  // kRevokeList: the database's code
    UnderMasterKey moved;  // the secret under its new master key, when done
};

MoveResult moveToNewMasterKey(AMEncryption& enc, const MoveRequest& request);

}  // namespace amhx::masterkeys
