#pragma once
// The deployment's keys as the catalogue keeps them: the password-encryption
// key and the reserved data, each encrypted under a master key of entity 2 of
// type 1. Reads and writes of their procedures, and the arguments that open
// a stored value under its master key.
#include <string>

#include "Db/Proc/archGetQDCReservedData.h"
#include "Db/Proc/archGetZkPwdV5EncryptionInfo.h"
#include "catalog/values/KeyKinds.h"
#include "keys/wraps/EncryptionKeyRecords.h"
#include "platform/base/LocalDeployment.h"

class DBtran;
class EvDebug;

namespace amhx::deploymentkeys {

constexpr int kEntityId = kLocalDeployment;
using archmgr::catalog::values::kBuiltInProvider;

// Operations of the password key's store.
enum PasswordKeyOperation { kStoreNewKey = 0, kStoreRotated = 1, kStoreMasterKeyPlace = 2, kReset = 3, kStoreKeyFilePath = 4 };
// Operations of the reserved data's store.
enum ReservedDataOperation { kStoreNewData = 0, kStoreRotatedData = 1 };

// The stored facts, with the provider that is to hold a new master key for
// providerName (""; the current one): 0, or the database's result. On tran
// when given, else outside any transaction.
int readPasswordKey(const std::string& providerName, DBtran* tran, ArchGetZkPwdV5EncryptionInfo_t& row);
int readReservedData(const std::string& providerName, DBtran* tran, ArchGetQDCReservedData_t& row);
// The same for an operation (tag) that fails with 2 when the password key's
// facts cannot be read: 0, or 2 after "Error: Failed to retrieve encryption
// information for ZkPwdV5. ErrorCode [%d]".
int readPasswordKey(EvDebug& log, const char* tag, const std::string& providerName, DBtran* tran,
                    ArchGetZkPwdV5EncryptionInfo_t& row);

// Runs the store's operation on tran (null: outside any transaction): 0, the
// database's result, or DB_TEXT_TOO_LONG when a text would be cut by the
// column it is read back from.
int storePasswordKey(PasswordKeyOperation operation, const std::string& keyText, const std::string& masterKeyId,
                     int keyProviderId, int encType, int movedToFile, DBtran* tran);
int storeReservedData(ReservedDataOperation operation, const std::string& dataText, const std::string& masterKeyId,
                      int keyProviderId, int encType, DBtran* tran);

// A password key or reserved data has been stored.
inline bool isStored(const ArchGetZkPwdV5EncryptionInfo_t& row) {
    return row.o_KeyProviderId > 0 || row.o_v5EncKey[0] != '\0';
}
inline bool isStored(const ArchGetQDCReservedData_t& row) {
    return row.o_KeyProviderId > 0 || row.o_ReservedData[0] != '\0';
}

// The arguments that open a stored value of the deployment under its master key.
DecryptKeyUsingMasterKeyArgs_t openArgs(const char* encryptedKey, const char* masterKeyId, int encType,
                                        int keyProviderId, bool masterKeyInFile);

}  // namespace amhx::deploymentkeys
