// The receiving side of the key exchange between the server's two host
// processes: the client daemon has this process unlock a client's private
// key for a job, hand out a restore key (so both use one network-only key),
// or remember or forget a backup key it made.
#include <optional>
#include <string>

#include "catalog/access/CatalogReads.h"
#include "frame/ArchiveManagerHX.h"
#include "frame/records/Status.h"
#include "keys/wraps/AMEncryption.h"
#include "platform/base/ZkException.h"
#include "platform/crypto/Zkc.h"
#include "platform/net/ExchangeKeyInfo.h"
#include "service/keyexchange/HostPeer.h"
#include "service/keyexchange/KeyExchangeMsgs.h"

using amhx::kStatusFailed;

namespace {

constexpr const char* kTag = "AMHX::exchangeKeyInfo";

// The archive file copy a request names; nothing when an id does not fit the
// caches' 32-bit ids (no key is ever kept under such an id).
std::optional<ArchFileCopyKey_t> archFileCopyOf(const ZKA_ExchangeKeyInfoReq_t& request) {
    const auto ids = amhx::columns32(request.archFileId, request.archCopyId, request.quadrelId);
    if (!ids) return std::nullopt;
    return ArchFileCopyKey_t{(*ids)[0], (*ids)[1], (*ids)[2]};
}

uint32_t unlockClientKey(AMEncryption& enc, EvDebug& lines, const ZKA_ExchangeKeyInfoReq_t& request) {
    const auto ids = amhx::columns32(request.jobId, request.clientId);
    if (!ids || enc.unlockPriKey((*ids)[0], (*ids)[1], request.passPhrase ? request.passPhrase : "",
                                 request.synthFullMode != 0) != 0) {
        lines.Debug(kTag, "Error in exchange key jobId [%llu] QuadrelId [%u] clientId[%lu] synthFullMode[%lu] ",
                    static_cast<unsigned long long>(request.jobId), request.quadrelId,
                    static_cast<unsigned long>(request.clientId), static_cast<unsigned long>(request.synthFullMode));
        return kStatusFailed;
    }
    return 0;
}

// keyText receives the key in stored form for the reply.
uint32_t handOutRestoreKey(AMEncryption& enc, EvDebug& lines, const ZKA_ExchangeKeyInfoReq_t& request,
                           ZKA_ExchangeKeyInfoResp_t& reply, std::string& keyText) {
    const auto key = archFileCopyOf(request);
    const auto jobId = amhx::column32(request.jobId);
    AMEncryptionKey_t dataKey;
    bool networkOnly = false;
    if (!key || !jobId || enc.getRestoreEncKey(*jobId, *key, dataKey, networkOnly) != 0) {
        lines.Debug(kTag, "Error in key exchange jobId[%llu] af[%lld] copy[%lld]",
                    static_cast<unsigned long long>(request.jobId), static_cast<long long>(request.archFileId),
                    static_cast<long long>(request.archCopyId));
        return kStatusFailed;
    }
    keyText = Zkc::wrapKeyToHex(dataKey.key, false);
    reply.encType = static_cast<uint32_t>(dataKey.encType);
    reply.keyLen = static_cast<uint32_t>(dataKey.keyLen);
    return 0;
}

// A key text that does not open, or holds no key, is not remembered: a backup
// under it could not be read back.
uint32_t rememberBackupKey(AMEncryption& enc, EvDebug& lines, const ZKA_ExchangeKeyInfoReq_t& request) {
    const auto key = archFileCopyOf(request);
    AMEncryptionKey_t dataKey;
    dataKey.encType = static_cast<int32_t>(request.encType);
    dataKey.keyLen = static_cast<int32_t>(request.keyLen);
    try {
        if (key && request.encKey) dataKey.key = Zkc::unWrapKey(request.encKey);
    } catch (const ZkException& e) {
        lines.Debug(kTag, "Backup key of archFileId [%lld] copy [%lld] does not open: %s",
                    static_cast<long long>(request.archFileId), static_cast<long long>(request.archCopyId),
                    e.getMessage().c_str());
    }
    if (dataKey.key.empty()) {
        lines.Debug(kTag, "No backup key remembered for archFileId [%lld] copy [%lld].",
                    static_cast<long long>(request.archFileId), static_cast<long long>(request.archCopyId));
        return kStatusFailed;
    }
    enc.rememberBackupEncKey(*key, dataKey);
    return 0;
}

uint32_t forgetBackupKey(AMEncryption& enc, const ZKA_ExchangeKeyInfoReq_t& request) {
    if (const auto key = archFileCopyOf(request)) enc.forgetBackupEncKey(*key);
    return 0;
}

}  // namespace

int ArchiveManagerHX::exchangeKeyInfo(ZKA_ExchangeKeyInfoReq_t* request) {
    ZKA_ExchangeKeyInfoResp_t reply;
    std::string keyText;  // the reply's key, released after the send
    if (!amhx::keyexchange::acceptFromHostProcess(*this, m_event, kTag)) {
        reply.status = kStatusFailed;
    } else {
        AMEncryption enc(m_noSession, m_debug);
        switch (request->operation) {
            case kExchangeUnlockPrivateKey: reply.status = unlockClientKey(enc, m_event, *request); break;
            case kExchangeGetRestoreKey: reply.status = handOutRestoreKey(enc, m_event, *request, reply, keyText); break;
            case kExchangeRememberBackupKey: reply.status = rememberBackupKey(enc, m_event, *request); break;
            case kExchangeForgetBackupKey: reply.status = forgetBackupKey(enc, *request); break;
            default: break;  // an operation this side does not know changes nothing
        }
    }
    if (!keyText.empty()) reply.encKey = keyText.data();
    sendRequestReply(&reply, sizeof(reply));
    return static_cast<int>(reply.status);
}
