/*
 * Reads and stores the deployment's password key and reserved data through one Get and one Set
 * procedure each, on the caller's transaction or on none when it is null. The reads copy the row
 * out only on success and pass the database's result on, except the logging variant, which turns a
 * failure into kStatusFailed. The stores refuse texts wider than the column they are read back
 * from before they run their procedure. No state is kept between calls, and committing is left to
 * the caller.
 */
#include "service/deploymentkeys/DeploymentKeyRows.h"

#include <cstring>

#include "Db/Proc/archSetQDCReservedData.h"
#include "Db/Proc/archSetZkPwdV5EncryptionInfo.h"
#include "frame/records/Status.h"
#include "keys/providers/MasterKeyRecords.h"
#include "platform/db/DBResult.h"
#include "platform/log/EvDebug.h"

using amhx::kStatusFailed;

namespace amhx::deploymentkeys {

namespace {

// The widths of the Get procedures' columns the texts are read back from.
constexpr size_t kPasswordKeyWidth = sizeof ArchGetZkPwdV5EncryptionInfo_t::o_v5EncKey - 1;
// The - 1 leaves out the terminating null of the column's buffer.
constexpr size_t kReservedDataWidth = sizeof ArchGetQDCReservedData_t::o_ReservedData - 1;
constexpr size_t kMasterKeyIdWidth = sizeof ArchGetZkPwdV5EncryptionInfo_t::o_MasterKeyId - 1;
// One id width checks both stores, so the build stops if the two procedures' master key id columns
// ever differ.
static_assert(kMasterKeyIdWidth == sizeof ArchGetQDCReservedData_t::o_MasterKeyId - 1);


// A procedure without output columns: 100 is success as much as 0.
int runStore(DBtable& proc) {
    const int rc = getOneRow(&proc, false, -1, 0);
    return rc == zk::db::DB_NO_DATA ? zk::db::DB_OK : rc;
}

}  // namespace

int readPasswordKey(const std::string& providerName, DBtran* tran, ArchGetZkPwdV5EncryptionInfo_t& row) {
    ArchGetZkPwdV5EncryptionInfo proc(tran);
    proc.setValues(providerName.c_str());
    const int rc = getOneRow(&proc, false, -1, 0);
    // On a failure the caller's row is left as it was. Unlike in runStore, DB_NO_DATA stays an
    // error here, because a read without a row has nothing to hand back.
    if (rc == 0) row = *proc.getDataPtr();
    return rc;
}

int readPasswordKey(EvDebug& log, const char* tag, const std::string& providerName, DBtran* tran,
                    ArchGetZkPwdV5EncryptionInfo_t& row) {
    const int rc = readPasswordKey(providerName, tran, row);
    if (rc == 0) return 0;
    log.Debug(tag, "Error: Failed to retrieve encryption information for ZkPwdV5. ErrorCode [%d]", rc);
    return kStatusFailed;
}

int readReservedData(const std::string& providerName, DBtran* tran, ArchGetQDCReservedData_t& row) {
    ArchGetQDCReservedData proc(tran);
    proc.setValues(providerName.c_str());
    const int rc = getOneRow(&proc, false, -1, 0);
    if (rc == 0) row = *proc.getDataPtr();
    return rc;
}

int storePasswordKey(PasswordKeyOperation operation, const std::string& keyText, const std::string& masterKeyId,
                     int keyProviderId, int encType, int movedToFile, DBtran* tran) {
    // A text of exactly the column's width passes and one character more is refused, since a key
    // cut on reading could not be decrypted.
    if (keyText.size() > kPasswordKeyWidth || masterKeyId.size() > kMasterKeyIdWidth) return zk::db::DB_TEXT_TOO_LONG;
    ArchSetZkPwdV5EncryptionInfo proc(tran);
    proc.setValues(operation, keyText.c_str(), masterKeyId.c_str(), keyProviderId, encType, movedToFile);
    return runStore(proc);
}

int storeReservedData(ReservedDataOperation operation, const std::string& dataText, const std::string& masterKeyId,
                      int keyProviderId, int encType, DBtran* tran) {
    if (dataText.size() > kReservedDataWidth || masterKeyId.size() > kMasterKeyIdWidth) return zk::db::DB_TEXT_TOO_LONG;
    ArchSetQDCReservedData proc(tran);
    proc.setValues(operation, dataText.c_str(), masterKeyId.c_str(), keyProviderId, encType);
    return runStore(proc);
}

// encType comes before keyProviderId here but after it in the stores; both are int, so a swap
// would compile.
DecryptKeyUsingMasterKeyArgs_t openArgs(const char* encryptedKey, const char* masterKeyId, int encType,
                                        int keyProviderId, bool masterKeyInFile) {
    DecryptKeyUsingMasterKeyArgs_t args;
    args.entityId = kEntityId;
    args.entityType = kEntityDeployment;
    args.encryptedKey = encryptedKey;
    args.masterKeyId = masterKeyId;
    args.encType = encType;
    args.keyProviderId = keyProviderId;
    args.masterKeyInFile = masterKeyInFile;
    return args;
}

}  // namespace amhx::deploymentkeys
