// The pass-phrase a user gave for a restore task, remembered for the task's
// jobs in this process and, from the media-management process, in the client
// daemon too. The pass-phrase arrives in stored form and is never logged.
#include <cstring>
#include <optional>
#include <string>

#include "frame/ArchiveManagerHX.h"
#include "keys/datakeys/HostProcess.h"
#include "keys/wraps/AMEncryption.h"
#include "platform/base/ZkException.h"
#include "platform/clients/ArMgrClientAPI.h"
#include "platform/crypto/Zkc.h"
#include "service/keyexchange/HostPeer.h"
#include "service/keyexchange/KeyExchangeMsgs.h"

namespace {

constexpr const char* kRememberTag = "ArchiveManagerHX::remember";

// The text the stored form holds, up to its first NUL; "" for none. Nothing
// (logged on a log of its own) when the text is not a key wrapped in this
// deployment.
std::optional<std::string> plainPassPhrase(const char* storedText) {
    if (!storedText || !*storedText) return "";
    try {
        const ZkcBucket bytes = Zkc::unWrapKey(storedText);
        if (bytes.getSize() == 0) return "";
        const auto* text = reinterpret_cast<const char*>(bytes.getData());
        return std::string(text, strnlen(text, bytes.getSize()));
    } catch (const ZkException& e) {
        EvDebug callLog;
        callLog.Error(kRememberTag, "%s", e.getMessage().c_str());
        return std::nullopt;
    }
}

}  // namespace

int ArchiveManagerHX::rememberRestorePassPhrase(ZKA_RememberRestorePassPhraseReq_t* request) {
    if (amhx::keyexchange::acceptFromHostProcess(*this, log(), kRememberTag)) {
        // A text that does not open is neither remembered nor passed on, but still answered.
        if (const std::optional<std::string> passPhrase = plainPassPhrase(request->passPhrase)) {
            AMEncryption(m_noSession, m_debug).rememberRestorePassPhrase(request->taskId, passPhrase->c_str());
            if (amhx::keys::inMediaManager()) {
                log().Debug(kRememberTag, "Performing remember request with zkd.");
                if (ArMgrClientAPI().rememberRestorePassPhrase_ZKD(passPhrase->c_str(), request->taskId) != 0)
                    log().Debug(kRememberTag, "Unable to perform remember info with zkd.");
            }
        }
    }
    sendRequestReply(nullptr, 0);
    return 0;
}
