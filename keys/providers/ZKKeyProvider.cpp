/*
 * Makes, reopens and deletes the built-in master keys. Creation hands back the plain key as hex
 * together with an id, and that id is either the wrapped key itself or the path of a file holding
 * it, depending on masterKeyInFile. Nothing in the id says which, so fetching and revoking need
 * the same flag that creation had. Fetching undoes the wrapping steps in reverse order, while
 * revoking deletes a key file only after its path and name have been checked against the entity
 * and the deployment.
 */
#include "keys/providers/ZKKeyProvider.h"

#include <algorithm>
#include <cctype>
#include <filesystem>

#include "keys/datakeys/ZKQuadrel.h"
#include "keys/providers/KeyLog.h"
#include "platform/base/ZkException.h"
#include "platform/crypto/BuiltInPassPhrase.h"
#include "platform/crypto/Zkc.h"
#include "platform/files/FXFile.h"

int ZKKeyProvider::createMasterKey(const CreateMasterKeyArgs_t& args, CreateMasterKeyRet_t& ret) {
    static constexpr const char* kOp = "createMasterKey";
    KeyLog log(jobId, useLocalDebug, debug);
    ret.encType = encType;
    log.write(kOp, "Creating default master key for entityId [%d] entityType [%d]...", args.entityId, args.entityType);
    std::string wrapped;
    try {
        // keyLength is in bits: 256 asks for 32 random bytes, which become 64 hex digits.
        ZkcBucket key = Zkc::getRand(static_cast<size_t>(keyLength / 8));
        ret.masterKeyHex = Zkc::bin2hex(key);
        // Encryption comes first and the hex wrapping second; getMasterKey depends on this order.
        // The plain key is already in ret by now, so a caller must go by the status and not by
        // whether masterKeyHex is filled.
        wrapped = Zkc::wrapKeyToHex(Zkc::encryptRSAPriKey(key, zk::crypto::readBuiltInPassPhrase()), false);
    } catch (const ZkException& e) {
        log.write(kOp, "Error: Failed to create default master key for entityId [%d] entityType [%d]. Error[%s].",
                  args.entityId, args.entityType, e.getMessage().c_str());
        return kStatusBuiltInFailed;
    }
    // Without a key file the wrapped text itself is the id. Otherwise writeKeyToFile receives
    // masterKeyId as its output, and its failure status is returned unchanged.
    if (!args.masterKeyInFile) {
        ret.masterKeyId = wrapped;
    } else if (int status = writeKeyToFile(wrapped, args.keyFolder, ret.masterKeyId, jobId, useLocalDebug, debug,
                                           keyFilePrefix(args.entityId, args.entityType));
               status != 0) {
        log.write(kOp, "Error: Failed to move key to file. ErrorCode [%d]", status);
        return status;
    }
    log.write(kOp, "Successfully created default master key for entityId [%d] entityType [%d].", args.entityId,
              args.entityType);
    return 0;
}

int ZKKeyProvider::getMasterKey(const GetMasterKeyArgs_t& args, GetMasterKeyRet_t& ret) {
    static constexpr const char* kOp = "getMasterKey";
    KeyLog log(jobId, useLocalDebug, debug);
    log.write(kOp, "Getting default master key for entityId [%d] entityType [%d]...", args.entityId, args.entityType);
    if (args.masterKeyId.empty()) {
        log.write(kOp, "Error: Default master key was not found in DataBase for entityId [%d] entityType [%d].",
                  args.entityId, args.entityType);
        return kStatusFailed;
    }
    // Starts as the id, which is already the wrapped text for a key kept in the catalogue; for a
    // key file, readKeyFromFile gets the id as the path and this variable as the target.
    std::string wrapped = args.masterKeyId;
    if (args.masterKeyInFile) {
        if (int status = readKeyFromFile(args.masterKeyId, wrapped, jobId, useLocalDebug, debug); status != 0) {
            log.write(kOp, "Error: Failed to read key from file [%s]. ErrorCode [%d]", args.masterKeyId.c_str(),
                      status);
            return status;
        }
    }
    try {
        ret.masterKeyHex = Zkc::bin2hex(Zkc::decryptRSAPriKey(Zkc::unWrapKey(wrapped), zk::crypto::readBuiltInPassPhrase()));
    } catch (const ZkException& e) {
        log.write(kOp, "Error: Failed to decrypt default master key for entityId [%d] entityType [%d]. Error[%s].",
                  args.entityId, args.entityType, e.getMessage().c_str());
        return kStatusBuiltInFailed;
    }
    // Each hex digit carries four bits, so 64 digits are logged as length 256. The key itself
    // stays out of the log.
    log.write(kOp, "Successfully got default master key of length [%lu].",
              static_cast<unsigned long>(ret.masterKeyHex.size() * 4));
    return 0;
}

int ZKKeyProvider::revokeMasterKey(const RevokeMasterKeyArgs_t& args) {
    static constexpr const char* kOp = "revokeMasterKey";
    if (!args.masterKeyInFile) return 0;  // a key kept in the catalogue has nothing to revoke
    KeyLog log(jobId, useLocalDebug, debug);
    log.write(kOp, "Revoking old master key [%s] for entityId [%d] entityType [%d]...", args.masterKeyId.c_str(),
              args.entityId, args.entityType);
    // Holds either the reason for not deleting or the error of the deletion, so one log line
    // serves both. Neither changes the returned status.
    std::string refusal = refusalToDelete(args.masterKeyId, args.entityId, args.entityType);
    if (refusal.empty()) {
        COxError error = FXFile::RemoveFile(args.masterKeyId);
        if (error.IsError()) refusal = error.AsString();
    }
    if (!refusal.empty()) log.write(kOp, "Error: Failed to delete old key file. Error [%s].", refusal.c_str());
    log.write(kOp, "Successfully revoked key.");
    return 0;
}

// The two numbers are joined without a separator: entity 12 of type 3 gives "MasterKey_123".
// refusalToDelete builds its expected names from this prefix, so changing the format would make it
// refuse the files already written.
std::string ZKKeyProvider::keyFilePrefix(int entityId, int entityType) {
    return "MasterKey_" + std::to_string(entityId) + std::to_string(entityType);
}

// The id comes from the catalogue: only a file that this provider could have
// written for the entity is deleted, named by a plain absolute path.
std::string ZKKeyProvider::refusalToDelete(const std::string& path, int entityId, int entityType) {
    const std::filesystem::path file(path);
    // The check works on the text of the path alone. "/keys/../other/f" normalises to "/other/f",
    // differs from what was given and is refused; a path ending in "/" has no file name and is
    // refused as well.
    if (!file.is_absolute() || file.lexically_normal() != file || !file.has_filename())
        return "not a plain absolute path of a key file";
    std::string guid;
    // Without the GUID a name cannot be tied to this deployment, so nothing is deleted.
    if (ZKQuadrel().getQuadrelGUID(guid) != 0 || guid.empty()) return "the deployment's GUID is unknown";
    // This provider's own files, and those a master key moved out of the
    // catalogue is written to ("MasterKey_<entity id>_<entity type>").
    const std::string name = file.filename().string();
    // The parameter is unsigned char because isdigit is undefined for negative char values.
    const auto isDigit = [](unsigned char c) { return std::isdigit(c) != 0; };
    for (const std::string& prefix : {keyFilePrefix(entityId, entityType),
                                      "MasterKey_" + std::to_string(entityId) + "_" + std::to_string(entityType)}) {
        // For entity 12, type 3 and GUID "G" the accepted beginnings are "MasterKey_123_G_" and
        // "MasterKey_12_3_G_", and only digits may follow: "MasterKey_123_G_1700000000" passes,
        // "MasterKey_123_G_17.bak" does not.
        const std::string expected = prefix + "_" + guid + "_";
        // The length test keeps substr from throwing on a name shorter than the prefix. A name
        // with nothing after the prefix yields "", which must be rejected explicitly because
        // all_of is true for an empty range.
        const std::string time = name.size() > expected.size() ? name.substr(expected.size()) : "";
        if (name.compare(0, expected.size(), expected) == 0 && !time.empty() &&
            std::all_of(time.begin(), time.end(), isDigit))
            return "";
    }
    return "not a master key file of the entity";
}
