/*
 * Re-wraps a chunk's stored hardware key by looking up the network password of the asking host and
 * having AMEncryption convert the key under it straight into the caller's buffer, with a logged
 * early return at each failed step.
 */
#include "service/restorelookups/ChunkKeyForCaller.h"

#include <string>

#include "frame/ArchiveManagerHX.h"
#include "frame/records/Status.h"
#include "keys/wraps/AMEncryption.h"
#include "service/restorelookups/ChunkLookup.h"

namespace amhx::restorelookups {

int chunkKeyForCaller(ArchiveManagerHX& hx, const char* tag, long long jobId, long long archChunkId,
                      const char* callerHost, const char* storedKey, char* out, size_t outSize) {
    // Tested before the host name, so a chunk without a key succeeds even when the request names
    // no host; out is not touched and must already be empty.
    if (!storedKey || !*storedKey) return amhx::kStatusSuccess;
    if (!callerHost || !*callerHost) {
        hx.log().DebugJob(tag, jobId, "NULL or empty MA network host name passed.");
        return amhx::kStatusNoHostName;
    }
    AMEncryption enc(hx.inProcess() ? 1 : 0, &hx.log());
    std::string password;
    if (enc.getClientNetPassword(callerHost, password, true) != 0 || password.empty()) {
        hx.log().DebugJob(tag, jobId, "Failed to retrieve network password for client %s.", callerHost);
        return amhx::kStatusFailed;
    }
    if (AMEncryption::DbKeyToEncryptedKey(password.c_str(), storedKey, out, outSize) != 0) {
        out[0] = '\0';  // nothing of a half-made key goes out
        hx.log().DebugJob(tag, jobId, "Failed to re-wrap hwEncKey of archChunkId [%lld] for client %s.", archChunkId,
                          callerHost);
        return amhx::kStatusFailed;
    }
    return amhx::kStatusSuccess;
}

}  // namespace amhx::restorelookups
