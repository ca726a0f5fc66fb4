// One archive file's data key for the client that asks: the restore key, or
// the backup key of a file being written, in transfer form.
#include <cstdlib>

#include "catalog/access/CatalogReads.h"
#include "frame/ArchiveManagerHX.h"
#include "frame/records/Status.h"
#include "keys/wraps/AMEncryption.h"
#include "service/keyrequests/BackupKeyPeer.h"
#include "service/keyrequests/DataKeyMsgs.h"
#include "service/keyrequests/KeyTransfer.h"

namespace {

constexpr const char* kTag = "AMHX::getArchFileEncKey";
constexpr int kKeyFound = 0;
constexpr int kNoKey = 1;

}  // namespace

int ArchiveManagerHX::getArchFileEncKey(ZKA_GetAfileEncKeyReq_t* request) {
    const bool restore = request->flags & kEncKeyRequestRestore;
    const auto jobId = static_cast<long long>(request->jobId);
    ZKA_GetAfileEncKeyResp_t reply;
    AMEncryption enc(m_noSession, m_debug);
    AMEncryptionKey_t dataKey;
    bool networkOnly = true;  // a backup key always goes as one
    int rc = kNoKey;
    if (peerActsFor(request->clientName) != PeerAccess::Allowed ||
        (!restore && amhx::keyrequests::peerMayHaveBackupKey(*this, jobId, request->archFileId, request->quadrelId) !=
                         PeerAccess::Allowed)) {
        log().DebugJob(kTag, jobId, "Key for client [%s] refused to this peer",
                       request->clientName ? request->clientName : "");
        rc = -1;
    } else if (auto ids = amhx::columns32(request->jobId, request->archFileId, request->quadrelId)) {
        // An id its column cannot hold names no archive file.
        const auto [job, archFileId, quadrelId] = *ids;
        const ArchFileCopyKey_t key{archFileId, 0, quadrelId};
        rc = restore ? enc.getRestoreEncKey(job, key, dataKey, networkOnly)
                     : enc.getBackupEncKey(job, key, dataKey, false);
    }
    if (rc == kKeyFound) {
        reply.status =
            amhx::keyrequests::transferText(enc, log(), {kTag, jobId, request->clientName}, dataKey, reply.encKey);
        if (reply.status == 0) {
            reply.encType = dataKey.encType;
            if (networkOnly) reply.flags |= 0x1;
        }
    } else if (rc != kNoKey) {
        reply.status = amhx::kStatusFailed;
    }
    sendRequestReply(&reply, sizeof(reply));
    std::free(reply.encKey);
    return static_cast<int>(reply.status);
}
