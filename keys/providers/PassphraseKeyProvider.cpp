/*
 * Provides master keys that are protected by a pass-phrase kept on client machines. A new master
 * key is random and is wrapped under a key obtained from the pass-phrase; the wrapped form itself
 * is handed out as the master key id, so the id can be opened again only with the same pass-phrase
 * key. Creating and getting both go through keyWrapCipher, which calls getPassphrase and builds
 * the cipher. getPassphrase uses a pass-phrase given by the caller, or else tries the clients in
 * turn, reading a local file or asking the client's daemon.
 */
#include "keys/providers/PassphraseKeyProvider.h"

#include <errno.h>
#include <strings.h>

#include <cstring>

#include "keys/providers/KeyLog.h"
#include "platform/base/ZkException.h"
#include "platform/clients/ZKClient.h"
#include "platform/crypto/Zkc.h"
#include "platform/crypto/ZkcHash.h"
#include "platform/crypto/ZkcKeyWrap.h"
#include "platform/files/FXFile.h"
#include "platform/msg/ICCSGenericMessage.h"
#include "platform/net/ClientDaemonSession.h"
#include "platform/settings/ZKPlatformInfo.h"

namespace {

constexpr size_t kMaxPassphraseFileBytes = 65536;
constexpr int kAttachTimeout = 120;
constexpr int kReceiveTimeout = 60;

// The writes go through a volatile pointer so that they are not optimised away as stores nobody
// reads. The length of the text stays the same.
void wipe(std::string& text) {
    volatile char* bytes = text.data();
    for (size_t i = 0; i < text.size(); ++i) bytes[i] = 0;
}

// Runs a reader that fills a character buffer. Its return value is not looked at; the zeroed
// buffer means that a reader which writes nothing yields an empty name.
std::string hostName(int (*reader)(char*, int)) {
    char name[256] = {};
    reader(name, sizeof name);
    return name;
}

}  // namespace

// The key length is in bits, as createMasterKey divides it by 8 to get the number of random bytes.
PassphraseKeyProvider::PassphraseKeyProvider(std::string name, int encType, int keyLength,
                                             ProviderProperties properties, int jobId, int useLocalDebug,
                                             EvDebug* debug)
    : KeyProvider(std::move(name), encType, keyLength, std::move(properties), jobId, useLocalDebug, debug,
                  kPassphrase) {}

COxError PassphraseKeyProvider::impersonateUser(const std::string&, const std::string&) { return COxError(); }

// Logs its own failures and returns false, which getPassphrase takes as a sign to try the next
// client. The text it delivers is still wrapped.
bool PassphraseKeyProvider::readLocalFile(const PassphraseClient_t& client, std::string& text) {
    static constexpr const char* kOp = "getPassphrase";
    KeyLog log(jobId, useLocalDebug, debug);
    if (const COxError error = impersonateUser(client.userName, client.password); error.IsError()) {
        log.write(kOp, "Error: failed to impersonate user. Error: [%s]", error.AsString().c_str());
        return false;
    }
    const int error = FXFile::ReadAll(client.path, kMaxPassphraseFileBytes, text);
    // A missing file gets its own message, because it points to a wrong path or a lost file rather
    // than to a read error.
    if (error == ENOENT) {
        log.write(kOp, "Error: Passphrase file [%s] is missing", client.path.c_str());
        return false;
    }
    if (error != 0) {
        log.write(kOp, "Error: failed to read file [%s]. Error: [%s]", client.path.c_str(), std::strerror(error));
        return false;
    }
    return true;
}

// Remote counterpart of readLocalFile with the same contract: true with the still wrapped text, or
// false after logging. The host name and port must be known before the session can be attached,
// and a failure at any step gives up on this client only.
bool PassphraseKeyProvider::askClientDaemon(const PassphraseClient_t& client, const std::string& localName,
                                            std::string& text) {
    static constexpr const char* kOp = "getPassphrase";
    KeyLog log(jobId, useLocalDebug, debug);
    ZKClient zkClient(static_cast<unsigned long>(client.clientId));
    std::string mangled;
    if (const int rc = zkClient.getNetworkHostnameMangled(mangled); rc != 0) {
        log.write(kOp, "Error: Failed to get client mangled name for client [%d]. ErrorCode [%d]", client.clientId, rc);
        return false;
    }
    int port = 0;
    if (const int rc = zkClient.getZKDPort(port); rc != 0) {
        log.write(kOp, "Error: Failed to get client zkd port for client [%d]. ErrorCode [%d]", client.clientId, rc);
        return false;
    }
    std::unique_ptr<CZkClientSession> session;
    if (const COxError error = CZkClientSession::Attach_RemotePort(mangled, port, localName, kAttachTimeout, session);
        error.IsError()) {
        log.write(kOp, "Error while connecting to client [%s]. Error: [%s]", mangled.c_str(), error.AsString().c_str());
        return false;
    }
    ICCSGenericMessage request(kGetPassphraseMessage);
    request.addStringArg("FilePath", client.path);
    request.addStringArg("Username", client.userName);
    request.addStringArg("Password", client.password);
    if (const COxError error = session->SendXMLMessage(request, 0, -1); error.IsError()) {
        log.write(kOp, "Error while sending get passphrase request to client [%s]. Error: [%s]", mangled.c_str(),
                  error.AsString().c_str());
        return false;
    }
    ICCSGenericMessage reply;
    if (const COxError error = session->ReceiveXMLMessage(reply, kReceiveTimeout); error.IsError()) {
        log.write(kOp, "Error while receiving get passphrase response from client [%s]. Error: [%s]", mangled.c_str(),
                  error.AsString().c_str());
        return false;
    }
    // Success is the value 1 here, not 0. With any other value the reply's errorString is logged
    // and no text is taken from it.
    if (reply.getIntegerArg("errorCode") != 1) {
        log.write(kOp, "Error: Failed to get passphrase from client [%s]. Error: [%s]", mangled.c_str(),
                  reply.getStringArg("errorString").c_str());
        return false;
    }
    text = reply.getStringArg("Passphrase");
    return true;
}

// Delivers the key that protects master keys, by two routes. A pass-phrase from the caller is
// hashed with SHA-256 into 32 bytes; a client's text is unwrapped and used as it is. For both to
// open the same master key, the client's text must unwrap to the SHA-256 digest of that
// pass-phrase.
int PassphraseKeyProvider::getPassphrase(const MasterKeyProps_t& props, ZkcBucket& key) {
    static constexpr const char* kOp = "getPassphrase";
    if (!props.passphrase.empty()) {
        ZkcSHA256 digest;
        digest.addData(props.passphrase);
        key = digest.finish();
        return 0;
    }
    KeyLog log(jobId, useLocalDebug, debug);
    // Clients named in the request replace the provider's configured ones; the two lists are not
    // merged.
    const auto& clients = props.clients.empty() ? properties.passphraseClients : props.clients;
    const std::string localName = hostName(&ZKPlatformInfo::getPhysicalMachine);
    const std::string serverName = hostName(&ZKPlatformInfo::findHubrixHostName);
    for (const auto& client : clients) {
        log.write(kOp, "Getting passphrase from client [%d]...", client.clientId);
        std::string host;
        // The host name is needed for the test below, so a client whose name cannot be found is
        // skipped, even if it has the local client id.
        if (const int rc = ZKClient(static_cast<unsigned long>(client.clientId)).getNetworkHostname(host); rc != 0) {
            log.write(kOp, "Error: Failed to get client host name for client [%d]. ErrorCode [%d]", client.clientId, rc);
            continue;
        }
        // Either the fixed local id or a matching host name makes the client local. Case is
        // ignored, so "Hub01" and "hub01" are the same machine and the file is read directly.
        const bool local = client.clientId == kLocalClientId || strcasecmp(host.c_str(), serverName.c_str()) == 0;
        std::string text;
        if (!(local ? readLocalFile(client, text) : askClientDaemon(client, localName, text))) continue;
        try {
            // A text that cannot be unwrapped does not end the search: the handler wipes it and
            // the next client is tried. The first client whose text unwraps decides the key.
            key = Zkc::unWrapKey(text);
        } catch (const ZkException& e) {
            log.write(kOp, "Error: Failed to unwrap passphrase for key provider [%s]. Error [%s]", name.c_str(),
                      e.getMessage().c_str());
            wipe(text);
            continue;
        }
        wipe(text);
        return 0;
    }
    // Reached when no client gave a usable text, and at once when the list is empty.
    return kStatusNoPassphrase;
}

// Shared by createMasterKey and getMasterKey, so both wrap and unwrap with the same cipher type.
// The operation argument serves only as the log tag. A ZkException from setting the key is left to
// the callers, which have their own handlers.
int PassphraseKeyProvider::keyWrapCipher(const char* operation, const MasterKeyProps_t& props,
                                         std::unique_ptr<ZkcBlockCipher>& cipher) {
    KeyLog log(jobId, useLocalDebug, debug);
    ZkcBucket kek;
    if (const int status = getPassphrase(props, kek); status != 0) {
        log.write(operation, "Error: Failed to get passphrase. ErrorCode [%d]", status);
        return status;
    }
    cipher = Zkc::createCipher(encType);
    if (!cipher) {
        // The size is in bytes and is logged in bits: a 32-byte key shows as 256.
        log.write(operation, "Error: Failed to create cipher object with keyLength [%d].",
                  static_cast<int>(kek.getSize() * 8));
        return kStatusKeyFailed;
    }
    cipher->setKey(kek);
    return 0;
}

int PassphraseKeyProvider::createMasterKey(const CreateMasterKeyArgs_t& args, CreateMasterKeyRet_t& ret) {
    static constexpr const char* kOp = "createMasterKey";
    KeyLog log(jobId, useLocalDebug, debug);
    log.write(kOp, "Creating key with PASSPHRASE provider [%s] for entityId [%d] entityType [%d]...", name.c_str(),
              args.entityId, args.entityType);
    try {
        // With a keyLength of 256 this draws 32 random bytes.
        const ZkcBucket masterKey = Zkc::getRand(static_cast<size_t>(keyLength / 8));
        std::unique_ptr<ZkcBlockCipher> cipher;
        // A new master key always takes the pass-phrase from the clients.
        if (const int status = keyWrapCipher(kOp, MasterKeyProps_t(), cipher); status != 0) return status;
        // The id is the wrapped master key in hex, so this provider stores nothing of its own. If
        // the caller loses the id, the master key cannot be recovered.
        ret.masterKeyId = Zkc::bin2hex(ZkcKeyWrap(*cipher).wrap(masterKey));
        ret.masterKeyHex = Zkc::bin2hex(masterKey);
        ret.encType = encType;
    } catch (const ZkException& e) {
        log.write(kOp, "Error: Failed to create key with PASSPHRASE provider [%s] for entityId [%d] entityType [%d]. Error [%s]",
                  name.c_str(), args.entityId, args.entityType, e.getMessage().c_str());
        return kStatusKeyFailed;
    }
    log.write(kOp, "Successfully created key of length [%lu] with PASSPHRASE provider [%s].",
              static_cast<unsigned long>(ret.masterKeyHex.size() * 4), name.c_str());
    return 0;
}

// Reverses createMasterKey: the id is turned back into bytes and unwrapped. isDecrypted is left
// false, so decryptKeyUsingMasterKey goes on to open the secret itself with masterKeyHex.
int PassphraseKeyProvider::getMasterKey(const GetMasterKeyArgs_t& args, GetMasterKeyRet_t& ret) {
    static constexpr const char* kOp = "getMasterKey";
    KeyLog log(jobId, useLocalDebug, debug);
    log.write(kOp, "Getting key from PASSPHRASE provider [%s] for entityId [%d] entityType [%d] UID [%s]...",
              name.c_str(), args.entityId, args.entityType, args.masterKeyId.c_str());
    // Tested before the pass-phrase is fetched, so that no client is contacted when there is
    // nothing to unwrap.
    if (args.masterKeyId.empty()) {
        log.write(kOp, "Error: Master key was not found in DataBase for entityId [%d] entityType [%d].", args.entityId,
                  args.entityType);
        return kStatusFailed;
    }
    try {
        std::unique_ptr<ZkcBlockCipher> cipher;
        // Unlike a create, this passes on the caller's props, so the pass-phrase remembered for a
        // restore job can be used without asking a client.
        if (const int status = keyWrapCipher(kOp, args.props, cipher); status != 0) return status;
        ret.masterKeyHex = Zkc::bin2hex(ZkcKeyWrap(*cipher).unWrap(Zkc::hex2bin(args.masterKeyId)));
    } catch (const ZkException& e) {
        log.write(kOp, "Error: Failed to get key from PASSPHRASE provider [%s] for entityId [%d] entityType [%d]. Error [%s].",
                  name.c_str(), args.entityId, args.entityType, e.getMessage().c_str());
        return kStatusKeyFailed;
    }
    log.write(kOp, "Successfully got key of length [%lu] from PASSPHRASE provider [%s].",
              static_cast<unsigned long>(ret.masterKeyHex.size() * 4), name.c_str());
    return 0;
}

// Nothing to withdraw: the master key exists here only as the wrapped id that the caller keeps, so
// success is reported at once.
int PassphraseKeyProvider::revokeMasterKey(const RevokeMasterKeyArgs_t&) { return 0; }
