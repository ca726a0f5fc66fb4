// A pass-phrase handed to the daemons of the clients that keep it: each is
// asked to save the wrapped digest of the pass-phrase into a file.
#include <memory>
#include <string>

#include "frame/ArchiveManagerHX.h"
#include "frame/records/Status.h"
#include "platform/base/ZkException.h"
#include "platform/clients/ZKClient.h"
#include "platform/crypto/Zkc.h"
#include "platform/crypto/ZkcHash.h"
#include "platform/files/FXPath.h"
#include "platform/msg/ICCSGenericMessage.h"
#include "platform/net/ClientDaemonSession.h"
#include "platform/settings/ZKPlatformInfo.h"
#include "service/passphrases/ExportPassphraseArgs.h"

using amhx::kStatusFailed;

namespace {

constexpr const char* kTag = "exportPassphrase";
constexpr int kDigestFailed = 154;
constexpr int kExportFailed = 206;
constexpr long long kSavePassphraseMessage = 52;
// The daemon answers 1 for success, unlike the functions here, which return 0; any other
// errorCode, 0 included, counts as a failed export.
constexpr long long kSaved = 1;
constexpr int kAttachTimeout = 120;
constexpr int kReceiveTimeout = 60;

std::string physicalMachine() {
    char name[256] = {};
    ZKPlatformInfo::getPhysicalMachine(name, sizeof name);
    return name;
}

// One client's daemon asked to save the pass-phrase file: 0, 2 or 206.
int exportToClient(EvDebug& log, const PassphraseClient_t& client, const std::string& fileName,
                   const std::string& wrappedDigest, const std::string& localName, std::string& errorText) {
    log.Debug(kTag, "Exporting passphrase to client [%d]...", client.clientId);
    ZKClient zkClient(static_cast<unsigned long>(client.clientId));
    std::string host;
    // Failures to find the host name or the port return 2 and leave errorText as it was; their
    // detail goes to the log only.
    if (const int rc = zkClient.getNetworkHostnameMangled(host); rc != 0) {
        log.Debug(kTag, "Error: Failed to get client mangled name for client [%d]. ErrorCode [%d]", client.clientId, rc);
        return kStatusFailed;
    }
    int port = 0;
    if (const int rc = zkClient.getZKDPort(port); rc != 0) {
        log.Debug(kTag, "Error: Failed to get client zkd port for client [%d]. ErrorCode [%d]", client.clientId, rc);
        return kStatusFailed;
    }
    // Logs the failure with the network's text and hands that text back.
    auto failed = [&](const char* format, const COxError& error) {
        // The text is copied into errorText first, so the pointer logged below stays valid. Each
        // format passed in must take exactly two strings, the host and then the error.
        errorText = error.AsString();
        log.Debug(kTag, format, host.c_str(), errorText.c_str());
        return kExportFailed;
    };
    // Owned by this function, so every return below releases the session, whether the exchange
    // succeeded or not.
    std::unique_ptr<CZkClientSession> session;
    if (const COxError error = CZkClientSession::Attach_RemotePort(host, port, localName, kAttachTimeout, session);
        error.IsError())
        return failed("Error while connecting to client [%s]. Error: [%s]", error);
    ICCSGenericMessage request(kSavePassphraseMessage);
    request.addStringArg("FilePath", FXPath::Append(client.path, fileName));
    request.addStringArg("Username", client.userName);
    request.addStringArg("Password", client.password);
    // Only the wrapped digest is sent as the pass-phrase; the clear text never reaches this
    // function.
    request.addStringArg("Passphrase", wrappedDigest);
    if (const COxError error = session->SendXMLMessage(request, 0, -1); error.IsError())
        return failed("Error while sending save passphrase request to client [%s]. Error: [%s]", error);
    ICCSGenericMessage reply;
    if (const COxError error = session->ReceiveXMLMessage(reply, kReceiveTimeout); error.IsError())
        return failed("Error while receiving save passphrase response from client [%s]. Error: [%s]", error);
    if (reply.getIntegerArg("errorCode") != kSaved) {
        // Here the connection worked and the daemon itself refused, so the text handed back is the
        // daemon's own rather than the network's.
        errorText = reply.getStringArg("errorString");
        log.Debug(kTag, "Error: Failed to export passphrase to client [%s]. Error: [%s]", host.c_str(), errorText.c_str());
        return kExportFailed;
    }
    return 0;
}

}  // namespace

// Digests the pass-phrase once, then asks the clients one after another and stops at the first
// failure, returning its code. Nothing is undone: with three clients and a failure at the second,
// the first keeps its saved file and the third is never asked. An empty client list returns 0 once
// the digest succeeds.
int ArchiveManagerHX::exportPassphrase(const ExportPassphraseArgs_t& args, std::string& errorText) {
    EvDebug& out = log();
    std::string wrappedDigest;
    // The digest is made before any client is contacted, so a failure here returns 154 with no
    // file saved anywhere. errorText is not set; the message is only logged.
    try {
        ZkcSHA256 digest;
        digest.addData(args.passphrase);
        wrappedDigest = Zkc::wrapKeyToHex(digest.finish(), false);
    } catch (const ZkException& e) {
        out.Debug(kTag, "Error: Failed to encrypt passphrase. ErrorMessage [%s]", e.getMessage().c_str());
        return kDigestFailed;
    }
    // Read once, since the local name given to each connection is the same for all clients.
    const std::string localName = physicalMachine();
    for (const PassphraseClient_t& client : args.clients)
        if (int rc = exportToClient(out, client, args.fileName, wrappedDigest, localName, errorText); rc != 0) return rc;
    return 0;
}
