/*
 * Looks up the client's network password and encrypts the key under it, in that order. A step that
 * fails logs under the request's tag and job and returns a status of its own.
 */
#include "service/keyrequests/KeyTransfer.h"

#include <string>

#include "frame/records/Status.h"
#include "keys/datakeys/DataKeyTransfer.h"
#include "platform/base/ZkException.h"
#include "platform/log/EvDebug.h"

namespace amhx::keyrequests {

int transferText(AMEncryption& enc, EvDebug& log, const TransferFor& request, const AMEncryptionKey_t& key,
                 char*& text) {
    // Stands in for a null name in the log line only; the password lookup gets the name as it
    // came.
    const char* client = request.clientName ? request.clientName : "";
    std::string password;
    // An empty password is refused even when the lookup succeeds.
    if (enc.getClientNetPassword(request.clientName, password, true) != 0 || password.empty()) {
        log.DebugJob(request.tag, request.jobId, "Failed to retrieve network password for client %s", client);
        return amhx::kStatusFailed;
    }
    try {
        text = amhx::keys::transferText(key.key, password);
    } catch (const ZkException& e) {
        log.DebugJob(request.tag, request.jobId, "%s", e.getMessage().c_str());
        return amhx::kStatusKeyFailed;
    }
    if (!text) {
        log.DebugJob(request.tag, request.jobId, ":%s:%d: Out of memory", __FILE__, __LINE__);
        return amhx::kStatusOutOfMemory;
    }
    return 0;
}

}  // namespace amhx::keyrequests
