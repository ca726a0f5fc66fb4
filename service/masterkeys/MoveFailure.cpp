/*
 * Turns the step at which a master-key move stopped into one log line and hands the move's status
 * back unchanged, so a caller can return the result directly.
 */
#include "service/masterkeys/MoveFailure.h"

#include "platform/log/EvDebug.h"

namespace amhx::masterkeys {

int moveFailure(EvDebug& log, const char* tag, const char* owner, int ownerId, const MoveResult& result) {
    switch (result.step) {
        case MoveStep::kDecrypt:
            log.Debug(tag, "Error: Failed to decrypt priKey using old master key for %sId [%d]. ErrorCode [%d].", owner,
                      ownerId, result.code);
            break;
        case MoveStep::kEncrypt:
            log.Debug(tag, "Error: Failed to encrypt priKey using new master key for %sId %d", owner, ownerId);
            break;
        case MoveStep::kTooLong:
            // Only the sizes are logged, not the key texts.
            log.Debug(tag, "Error: New priKey or master key id of %s [%d] is longer than its column: [%zu], [%zu] "
                           "characters.", owner, ownerId, result.moved.encryptedKey.size(),
                      result.moved.masterKeyId.size());
            break;
        // The database's code is logged because the status is just the general failure at this
        // step.
        case MoveStep::kRevokeList:
            log.Debug(tag, "Error: Failed to add master key to revoke list for %s [%d] ErrorCode [%d].", owner, ownerId,
                      result.databaseCode);
            break;
        // A finished move writes nothing and returns its code of 0.
        case MoveStep::kDone: break;
    }
    return result.code;
}

}  // namespace amhx::masterkeys
