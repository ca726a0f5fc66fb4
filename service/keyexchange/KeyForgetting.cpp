// Keys and pass-phrases dropped when their jobs end, in this process and,
// where the other host process keeps them too, in that one.
#include "catalog/access/CatalogReads.h"
#include "frame/ArchiveManagerHX.h"
#include "keys/datakeys/HostProcess.h"
#include "keys/wraps/AMEncryption.h"
#include "platform/clients/ArMgrClientAPI.h"
#include "service/keyexchange/HostPeer.h"
#include "service/keyexchange/KeyExchangeMsgs.h"

namespace {

constexpr const char* kForgetBackupTag = "ArchiveManagerHX::forgetBackupEncKey";
constexpr const char* kForgetRestoreTag = "ArchiveManagerHX::forget";
constexpr int64_t kExchangeRequestKind = 5;

// The media-management process keeps the backup keys the client daemon made;
// a failed pass-on leaves its key there and is not retried.
void forwardBackupForget(EvDebug& lines, int archFileId, int quadrelId) {
    lines.Debug(kForgetBackupTag, "Performing forgetKey exchange request with RuderAdurare.");
    ExchangeKeyInfoArgs_t args;
    args.quadrelId = quadrelId;
    args.field3 = kExchangeRequestKind;
    args.operation = kExchangeForgetBackupKey;
    args.archFileId = archFileId;  // copy 0: every copy's key of the archive file
    ExchangeKeyInfoRet_t ret;
    if (ArMgrClientAPI().exchangeKeyInfo(args, ret) != 0)
        lines.Debug(kForgetBackupTag, "Unable to exchange key info with RuderAdurare.");
}

// A job id as the key caches hold it; one that no 32-bit id can be names no
// job (0), so only the task's pass-phrase goes.
int cachedJobId(uint64_t jobId) { return amhx::column32(jobId).value_or(0); }

}  // namespace

int ArchiveManagerHX::forgetBackupEncKey(ZKA_ForgetBackupEncKeyReq_t* request) {
    if (amhx::keyexchange::acceptFromHostProcess(*this, log(), kForgetBackupTag)) {
        if (const auto ids = amhx::columns32(request->archFileId, request->quadrelId)) {
            const auto [archFileId, quadrelId] = *ids;
            AMEncryption(m_noSession, m_debug).forgetBackupEncKey({archFileId, 0, quadrelId});
            if (amhx::keys::inClientDaemon()) forwardBackupForget(log(), archFileId, quadrelId);
        } else {
            log().Debug(kForgetBackupTag, "No key is kept for archFileId [%llu] quadrelId [%llu].",
                        static_cast<unsigned long long>(request->archFileId),
                        static_cast<unsigned long long>(request->quadrelId));
        }
    }
    sendRequestReply(nullptr, 0);
    return 0;
}

int ArchiveManagerHX::forgetRestoreEncKeys(ZKA_ForgetRestoreEncKeysReq_t* request) {
    if (amhx::keyexchange::acceptFromHostProcess(*this, log(), kForgetRestoreTag)) {
        const int jobId = cachedJobId(request->jobId);
        AMEncryption(m_noSession, m_debug).forgetRestoreEncKeys(jobId, request->taskId);
        if (amhx::keys::inMediaManager()) {
            log().Debug(kForgetRestoreTag, "Performing forget request with zkd.");
            if (ArMgrClientAPI().forgetRestoreEncKeys_ZKD(jobId, request->taskId) != 0)
                log().Debug(kForgetRestoreTag, "Unable to send forget info with zkd.");
        }
    }
    sendRequestReply(nullptr, 0);
    return 0;
}

int ArchiveManagerHX::forgetEncKeys(ZKA_ForgetEncKeysReq_t* request) {
    if (amhx::keyexchange::acceptFromHostProcess(*this, log(), kForgetRestoreTag) && request->entries) {
        AMEncryption enc(m_noSession, m_debug);
        for (uint32_t i = 0; i < request->numEntries; ++i)
            enc.forgetRestoreEncKeys(cachedJobId(static_cast<uint64_t>(request->entries[i].jobId)),
                                     request->entries[i].taskId);
    }
    sendRequestReply(nullptr, 0);
    return 0;
}
