/*
 * Creates, fetches and revokes master keys on a KMIP server by handing each request to the shared
 * KMIPCmd runner and returning its status unchanged. Fetch and revoke start from a stored UID and
 * first pass through clientForKey, which rejects an empty UID before the tool is run; creation has
 * no UID yet and gathers the entity's attributes instead. The UID that creation puts in
 * ret.masterKeyId is what later calls must supply as args.masterKeyId. The provider's name doubles
 * as the configuration section given to the runner.
 */
#include "keys/providers/KMIPKeyProvider.h"

#include "keys/providers/KMIPCmd.h"
#include "keys/providers/KeyLog.h"
#include "platform/seams/Seams.h"

KMIPKeyProvider::KMIPKeyProvider(std::string name, int encType, int keyLength, ProviderProperties properties,
                                 int jobId, int useLocalDebug, EvDebug* debug)
    : KeyProvider(std::move(name), encType, keyLength, std::move(properties), jobId, useLocalDebug, debug, kKmip) {}

int KMIPKeyProvider::createMasterKey(const CreateMasterKeyArgs_t& args, CreateMasterKeyRet_t& ret) {
    static constexpr const char* kOp = "createMasterKey";
    KeyLog log(jobId, useLocalDebug, debug);
    log.write(kOp, "Creating key with KMIP provider [%s] for entityId [%d] entityType [%d]...", name.c_str(),
              args.entityId, args.entityType);
    // Set before anything can fail, so ret.encType is filled even when an error status is
    // returned. The base constructor has already replaced a type of zero or less by its default.
    ret.encType = encType;
    KMIPCmd* cmd = KMIPCmd::getKMIPCmdInstance();
    if (cmd == nullptr) {
        log.write(kOp, "Error: Failed to create KMIPCmd instance for provider [%s] entityId [%d] entityType [%d].",
                  name.c_str(), args.entityId, args.entityType);
        return kStatusNoClient;
    }
    std::vector<Attribute> attributes;
    // Gathered before the tool runs, so a catalogue read that fails ends the operation before a
    // key is requested from the server. The rows are read on the caller's transaction.
    if (const int status = getAttributes(args.entityId, args.entityType, attributes, args.tran); status != 0) {
        log.write(kOp, "Error: Failed to get attributes for entityId [%d] entityType [%d].", args.entityId,
                  args.entityType);
        return status;
    }
    // The runner fills ret.masterKeyId with the UID and ret.masterKeyHex with the key text; both
    // belong together, as the key can only be fetched or revoked again by that UID.
    if (const int status = cmd->CreateSymetricKey(properties, name, encType, keyLength, attributes, ret.masterKeyId,
                                                  ret.masterKeyHex, debug);
        status != 0) {
        log.write(kOp, "Error: Failed to create key with KMIP key provider [%s] for entityId [%d] entityType [%d].",
                  name.c_str(), args.entityId, args.entityType);
        return status;
    }
    // Each hex digit stands for 4 bits, so 64 digits are logged as length 256. Only the length and
    // the UID go to the log, not the key text.
    log.write(kOp, "Successfully created key of length [%lu] and UID [%s] with KMIP key provider [%s].",
              static_cast<unsigned long>(ret.masterKeyHex.size() * 4), ret.masterKeyId.c_str(), name.c_str());
    return 0;
}

// Callers test the returned pointer, not status: null means status holds the code to return, and
// otherwise status is 0.
KMIPCmd* KMIPKeyProvider::clientForKey(const char* operation, int entityId, int entityType, const std::string& uid,
                                       int noClientStatus, int& status) {
    KeyLog log(jobId, useLocalDebug, debug);
    status = 0;
    if (uid.empty()) {
        log.write(operation, "Error: KMIP Key UID was not found in DataBase for entityId [%d] entityType [%d].",
                  entityId, entityType);
        status = kStatusFailed;
        return nullptr;
    }
    KMIPCmd* cmd = KMIPCmd::getKMIPCmdInstance();
    if (cmd == nullptr) {
        log.write(operation, "Error: Failed to create KMIP instance for provider [%s] entityId [%d] entityType [%d].",
                  name.c_str(), entityId, entityType);
        // The code depends on the operation: getMasterKey passes 177 and revokeMasterKey 180, so a
        // revoke without a runner reports the general revoke failure.
        status = noClientStatus;
    }
    return cmd;
}

int KMIPKeyProvider::getMasterKey(const GetMasterKeyArgs_t& args, GetMasterKeyRet_t& ret) {
    static constexpr const char* kOp = "getMasterKey";
    KeyLog log(jobId, useLocalDebug, debug);
    log.write(kOp, "Getting key from KMIP key provider [%s] for entityId [%d] entityType [%d] UID [%s]...",
              name.c_str(), args.entityId, args.entityType, args.masterKeyId.c_str());
    int status = 0;
    KMIPCmd* cmd = clientForKey(kOp, args.entityId, args.entityType, args.masterKeyId, kStatusNoClient, status);
    if (cmd == nullptr) return status;
    // The fetch carries the current time under the same attribute name that getAttributes gives a
    // new KMIP key.
    const std::vector<Attribute> attributes = {
        CreateAttribute("DATE_TIME", "x-LastRetrieveTimestamp", std::to_string(zk::seams::nowSeconds()))};
    // Assigns the outer status rather than declaring a new one, so the runner's own code is what
    // gets returned.
    if (status = cmd->GetSymetricKey(properties, name, attributes, args.masterKeyId, ret.masterKeyHex, debug);
        status != 0) {
        log.write(kOp, "Error: Failed to get key from KMIP key provider [%s] for entityId [%d] entityType [%d] UID [%s].",
                  name.c_str(), args.entityId, args.entityType, args.masterKeyId.c_str());
        return status;
    }
    log.write(kOp, "Successfully got key of length [%lu] from KMIP key provider [%s].",
              static_cast<unsigned long>(ret.masterKeyHex.size() * 4), name.c_str());
    return 0;
}

int KMIPKeyProvider::revokeMasterKey(const RevokeMasterKeyArgs_t& args) {
    static constexpr const char* kOp = "revokeMasterKey";
    KeyLog log(jobId, useLocalDebug, debug);
    log.write(kOp, "Revoking old master key with KMIP key provider [%s] for entityId [%d] entityType [%d] UID [%s]...",
              name.c_str(), args.entityId, args.entityType, args.masterKeyId.c_str());
    int status = 0;
    KMIPCmd* cmd = clientForKey(kOp, args.entityId, args.entityType, args.masterKeyId, kStatusRevokeFailed, status);
    if (cmd == nullptr) return status;
    // A revoke needs just the UID and the section; no attributes are sent and no result but the
    // status comes back.
    if (status = cmd->RevokeSymetricKey(properties, name, args.masterKeyId, debug); status != 0) {
        log.write(kOp, "Error: Failed to revoke key [%s] with KMIP key provider [%s] for entityId [%d] entityType [%d].",
                  args.masterKeyId.c_str(), name.c_str(), args.entityId, args.entityType);
        return status;
    }
    log.write(kOp, "Successfully revoked key [%s] with KMIP key provider [%s].", args.masterKeyId.c_str(),
              name.c_str());
    return 0;
}
