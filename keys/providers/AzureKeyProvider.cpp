/*
 * Turns key requests into vault REST calls and keeps the wrapped key format that create and get
 * share. On create, the data key is wrapped as one blob, cut into pieces, encrypted locally and
 * joined with dots; on get, the dots are split, the vault decrypts each piece and the joined
 * plaintext is unwrapped as one blob. Construction must have set up both the HTTP client and the
 * auth library before a request goes out, and each request rebuilds the header list of the shared
 * client. Failures are logged where they occur and come back as status codes.
 */
#include "keys/providers/AzureKeyProvider.h"

#include <cctype>
#include <cstdio>
#include <filesystem>
#include <nlohmann/json.hpp>

#include "keys/providers/ProviderHttpClient.h"
#include "platform/base/ZkException.h"
#include "platform/cloudauth/ZKCloudAuthLib.h"
#include "platform/crypto/Zkc.h"
#include "platform/settings/Settings.h"

namespace {

using Json = nlohmann::ordered_json;

constexpr const char* kApiVersion = "2016-10-01";
constexpr const char* kPublicCloudSuffix = "vault.azure.net";

// Parsing runs with exceptions off, so malformed text yields a discarded value instead of a throw.
// That, a non-object and an empty object all become a null Json, which callers test with
// is_null().
Json parseObject(const std::string& text) {
    Json parsed = Json::parse(text, nullptr, false);
    return parsed.is_object() && !parsed.empty() ? parsed : Json();
}

// A missing member and one that is not a string both come back as empty text, so callers need a
// single empty() check.
std::string textMember(const Json& object, const char* name) {
    const auto found = object.find(name);
    return found != object.end() && found->is_string() ? found->get<std::string>() : std::string();
}

// A stored master key id goes into the request's path: only a key name and a
// version made of letters, digits and dashes may.
bool isKeyPath(const std::string& id) {
    size_t slashes = 0;
    for (char c : id) {
        if (c == '/') ++slashes;
        else if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-') return false;
    }
    // "abc" and "abc/123" pass; "abc/", "/abc", "a/b/c" and the empty id do not. Dots fail in the
    // loop above, so ".." cannot climb out of the /keys/ path.
    return !id.empty() && slashes <= 1 && id.front() != '/' && id.back() != '/';
}

ZkcBucket bytesOf(const std::string& text) { return ZkcBucket(text.data(), text.size()); }

// Throws on bad input rather than returning a flag, so that encryptKeyUsingMasterKey handles a
// garbled modulus or exponent in the same catch as a failed encryption.
ZkcBucket base64UrlBytes(const std::string& text) {
    std::string bytes;
    if (!ZKCloudAuthLib::base64UrlDecode(text, bytes)) ZK_THROW("not URL-safe Base64");
    return bytesOf(bytes);
}

// The create request: an RSA key (in the vault's hardware unless software
// keys were asked for) tagged with the entity's attributes.
std::string createRequestBody(const std::vector<Attribute>& attributes, int encType, int keyLength) {
    // Starting from an explicit object makes an entity without attributes send "tags":{} and not
    // null. Of two attributes with the same name, the later value wins.
    Json tags = Json::object();
    for (const auto& attribute : attributes) tags[attribute.name] = attribute.value;
    const Json body = {{"kty", encType == 1001 ? "RSA" : "RSA-HSM"}, {"key_size", keyLength}, {"tags", tags}};
    return body.dump();
}

// What a create response names: the key's id in the vault and its public part.
struct CreatedKey {
    std::string masterKeyId;
    std::string modulus;
    std::string exponent;
};

// The new key from the vault's create response; false after the log line when
// the response lacks or garbles any part of it.
bool readCreatedKey(KeyLog& log, const char* op, const std::string& response, CreatedKey& created) {
    const Json parsed = parseObject(response);
    if (parsed.is_null()) {
        log.write(op, "Error: Failed to parse create response [%s].", response.c_str());
        return false;
    }
    const auto key = parsed.find("key");
    if (key == parsed.end() || !key->is_object() || key->empty()) {
        log.write(op, "Error: Invalid create response [%s].", response.c_str());
        return false;
    }
    const std::string kid = textMember(*key, "kid");
    if (kid.empty()) {
        log.write(op, "Error: KeyId missing from create response [%s].", response.c_str());
        return false;
    }
    const size_t keys = kid.find("/keys/");
    // The 6 skips "/keys/" itself: a kid ending in "/keys/abc/123" gives "abc/123", key name and
    // version. Without that marker the id becomes empty, which isKeyPath rejects below.
    created.masterKeyId = keys == std::string::npos ? std::string() : kid.substr(keys + 6);
    if (!isKeyPath(created.masterKeyId)) {
        log.write(op, "Error: Invalid keyId [%s].", kid.c_str());
        return false;
    }
    created.modulus = textMember(*key, "n");
    created.exponent = textMember(*key, "e");
    if (created.modulus.empty()) {
        log.write(op, "Error: Modulus missing from create response [%s].", response.c_str());
        return false;
    }
    if (created.exponent.empty()) {
        log.write(op, "Error: Exponent missing from create response [%s].", response.c_str());
        return false;
    }
    return true;
}

// Deletes a key just created in the vault that will never be used.
void discardKey(AzureKeyProvider& provider, const CreateMasterKeyArgs_t& args, const std::string& masterKeyId) {
    RevokeMasterKeyArgs_t unused;
    unused.entityId = args.entityId;
    unused.entityType = args.entityType;
    unused.masterKeyId = masterKeyId;
    // The result is ignored on purpose: the caller reports the wrapping error that led here, and
    // revokeMasterKey logs its own failure.
    provider.revokeMasterKey(unused);
}

}  // namespace

// A failed init does not throw. The object then exists with initialized still false, and
// sendHttpRequest refuses each request, so operations fail with their usual status codes.
AzureKeyProvider::AzureKeyProvider(std::string name, int encType, int keyLength, ProviderProperties properties,
                                   int jobId, int useLocalDebug, EvDebug* debug)
    : KeyProvider(std::move(name), encType, keyLength, std::move(properties), jobId, useLocalDebug, debug,
                  kAzureKeyVault),
      log(jobId, useLocalDebug, debug) {
    init();
}

void AzureKeyProvider::init() {
    static constexpr const char* kOp = "init";
    // A 2048-bit modulus is the least that holds a piece: it gives 256-byte blocks, whereas a
    // 1024-bit key has 128-byte blocks, too small for the 192 bytes of kPieceBytes.
    if (keyLength <= 2047) keyLength = 2048;
    if (const COxError error = initCurlObject(); error.IsError()) {
        log.write(kOp, "Error: Initializing curl lib failed with error [%s].", error.AsString().c_str());
        return;
    }
    if (const COxError error = initCloudAuthLib(); error.IsError()) {
        log.write(kOp, "Error: Initializing cloud auth lib failed with error [%s].", error.AsString().c_str());
        return;
    }
    // Reached only when both steps succeeded. setCommonHeaders uses curl and authLib without null
    // checks and relies on this flag having been tested first.
    initialized = true;
}

COxError AzureKeyProvider::initCurlObject() {
    std::string error;
    curl = makeProviderHttpClient("application/json", error);
    return curl ? COxError() : COxError(COxError::kErrorFailed, error);
}

COxError AzureKeyProvider::initCloudAuthLib() {
    const auto& credentials = properties.azureCredentials;
    // An absent certificate entry becomes an empty path, which is no regular file, so it ends in
    // the same error as a missing file.
    const std::string* certFile = credentials.text(App::AzureCredentialInfo::kCertificateFile);
    const std::string path = certFile != nullptr ? *certFile : std::string();
    std::error_code ignored;
    // The error_code overload keeps an unreadable path from throwing; it simply counts as not a
    // regular file.
    if (!std::filesystem::is_regular_file(path, ignored)) {
        char text[1024];
        // snprintf cuts the message at 1023 characters, so a very long path shortens the text but
        // cannot overrun the buffer.
        std::snprintf(text, sizeof text,
                      "Certificate file [%s] not accessible. ADVICE: Please check if file is present and accessible.",
                      path.c_str());
        return COxError(COxError::kErrorFailed, text);
    }
    ZKCloudAuth::AzureArgs args;
    args.second = properties.certPassword;
    args.credentials = credentials;
    authLib = std::make_unique<ZKCloudAuthAzureLib>();
    if (const COxError error = authLib->Init(args); error.IsError())
        return COxError(error.GetErrorCode(), error.AsString() + " (AzureKeyProvider::initCloudAuthLib)");
    const std::string* vaultName = credentials.text(App::AzureCredentialInfo::kKeyVaultName);
    // Set only after the auth library accepted the credentials. Every request URL starts with this
    // text, and the suffix comes from the same function as the token scope, so the token is asked
    // for the vault service that is called.
    vaultUrl = "https://" + (vaultName != nullptr ? *vaultName : std::string()) + "." + getKeyVaultEndpoint();
    return COxError();
}

// The order is the credential record, then the setting, then the public cloud. An endpoint that is
// present but empty counts as not given.
std::string AzureKeyProvider::getKeyVaultEndpoint() const {
    const std::string* endpoint = properties.azureCredentials.text(App::AzureCredentialInfo::kEndpoint);
    if (endpoint != nullptr && !endpoint->empty()) return *endpoint;
    return zk::settings::get("AzureKeyVault", "DNS_SUFFIX").value_or(kPublicCloudSuffix);
}

bool AzureKeyProvider::setCommonHeaders() {
    static constexpr const char* kOp = "setCommonHeaders";
    // The client is reused across requests and its headers are appended, so the old list must go
    // first; otherwise the previous request's Authorization header would be sent along with the
    // new one.
    curl->ZKLibCurlFreeHttpHeaderList();
    const std::string contentType = "Content-Type: application/json";
    if (!curl->ZKLibCurlAppendHeader(0, contentType)) {
        log.write(kOp, "Error: Failed to set Content-Type header [%s].", contentType.c_str());
        return false;
    }
    ZKCloudAuth::GetAuthTokenArgs tokenArgs;
    // The ".default" scope asks for the permissions already granted to the application on the
    // vault service, the form that a client credentials login uses.
    tokenArgs.azure->scope = "https://" + getKeyVaultEndpoint() + "/.default";
    ZKCloudAuth::GetAuthTokenRet token;
    if (const COxError error = authLib->GetAuthToken(tokenArgs, token); error.IsError()) {
        log.write(kOp, "Error: Getting access token failed with error [%s].", error.AsString().c_str());
        return false;
    }
    if (!curl->ZKLibCurlAppendHeader(0, "Authorization: " + token.tokenType + " " + token.accessToken)) {
        log.write(kOp, "Error: Failed to set Authorization header.");
        return false;
    }
    return true;
}

// The one path to the vault for create, unwrap and delete. It checks initialization, renews the
// headers, sends, and assigns the response only on success, so after a false return the caller's
// string is as it was before.
bool AzureKeyProvider::sendHttpRequest(int requestType, const std::string& url, const std::string& body,
                                       std::string& response) {
    static constexpr const char* kOp = "sendHttpRequest";
    if (!initialized) {
        log.write(kOp, "Error: Curl object is not initialized.");
        return false;
    }
    if (!setCommonHeaders()) {
        log.write(kOp, "Error: Failed to set common headers for operation [%s].", url.c_str());
        return false;
    }
    log.writeAt(3, kOp, "Sending request [%s] [%s].", url.c_str(), body.c_str());
    const bool sent = curl->ZKLibCurlSendHttpReq(requestType, url, body.data(), body.size());
    // Read before the outcome is checked because the failure line below logs this text as its
    // message.
    size_t length = 0;
    const char* text = curl->GetHttpResponse(length);
    if (!sent) {
        log.write(kOp, "Error: Request [%s] [%s] failed with ErrorCode [%ld] Message [%s]", url.c_str(), body.c_str(),
                  curl->GetHttpErrorCode(), text);
        return false;
    }
    // An empty body counts as a failure even when the send succeeded; this holds for deletes too,
    // although their caller does not parse the reply.
    if (length == 0) {
        log.write(kOp, "Error: Empty response received for request [%s] [%s]", url.c_str(), body.c_str());
        return false;
    }
    response.assign(text, length);
    return true;
}

// Builds a random UUID in its usual text form. The 16 bytes become 32 hex digits, cut 8-4-4-4-12;
// the result consists of hex digits and dashes, which isKeyPath accepts when the name returns in a
// master key id.
bool AzureKeyProvider::generateNewKeyName(std::string& keyName) {
    try {
        ZkcBucket random = Zkc::getRand(16);
        unsigned char* b = random.getData();
        // The masks replace just the marker bits and leave the rest random: 0xAB in byte 6 becomes
        // 0x4B, and 0xFF in byte 8 becomes 0xBF.
        b[6] = static_cast<unsigned char>((b[6] & 0x0F) | 0x40);  // version 4
        b[8] = static_cast<unsigned char>((b[8] & 0x3F) | 0x80);  // variant 1
        const std::string hex = Zkc::bin2hex(random);
        keyName = hex.substr(0, 8) + "-" + hex.substr(8, 4) + "-" + hex.substr(12, 4) + "-" + hex.substr(16, 4) + "-" +
                  hex.substr(20);
        return true;
    } catch (const ZkException&) {
        return false;
    }
}

// Attributes and name are settled before the vault is called, so a failure in either creates no
// key there. The vault's reply then supplies the public key used to wrap the data key locally,
// which saves a second request.
int AzureKeyProvider::createMasterKey(const CreateMasterKeyArgs_t& args, CreateMasterKeyRet_t& ret) {
    static constexpr const char* kOp = "createMasterKey";
    log.write(kOp, "Creating key with Azure key provider [%s] for entityId [%d] entityType [%d]...", name.c_str(),
              args.entityId, args.entityType);
    std::vector<Attribute> attributes;
    // The status of getAttributes is passed on unchanged, so callers can see codes here other than
    // this class's own.
    if (const int status = getAttributes(args.entityId, args.entityType, attributes, args.tran); status != 0) {
        log.write(kOp, "Error: Failed to get attributes. ErrorCode [%d].", status);
        return status;
    }
    const std::string body = createRequestBody(attributes, encType, keyLength);
    std::string keyName;
    if (!generateNewKeyName(keyName)) {
        log.write(kOp, "Error: Failed to generate new key name.");
        return kStatusFailed;
    }
    std::string response;
    if (!sendHttpRequest(ZKLibCurl::kPost, vaultUrl + "/keys/" + keyName + "/create?api-version=" + kApiVersion, body,
                         response)) {
        log.write(kOp, "Error: Failed to create key with Azure key provider [%s] for entityId [%d] entityType [%d].",
                  name.c_str(), args.entityId, args.entityType);
        return kStatusCreateFailed;
    }
    CreatedKey created;
    if (!readCreatedKey(log, kOp, response, created)) return kStatusCreateFailed;
    const std::string& masterKeyId = created.masterKeyId;
    log.write(kOp, "Successfully created key with Azure key provider [%s] for entityId [%d] entityType [%d] keyId [%s].",
              name.c_str(), args.entityId, args.entityType, masterKeyId.c_str());
    if (const int status =
            encryptKeyUsingMasterKey(args.dataKeyHex, created.modulus, created.exponent, ret.encryptedKey, ret.encType);
        status != 0) {
        log.write(kOp,
                  "Error: Failed to encrypt key using master key [%s] from Azure Key Provider [%s] for entityId [%d] "
                  "entityType [%d]. ErrorCode [%d].",
                  masterKeyId.c_str(), name.c_str(), args.entityId, args.entityType, status);
        // The caller stores nothing: the new key is deleted at once rather than left unused in the vault.
        discardKey(*this, args, masterKeyId);
        return status;
    }
    // The id and the flag are set last, once wrapping has succeeded. ret.encType alone may already
    // be set after a failure, because encryptKeyUsingMasterKey writes it first.
    ret.masterKeyId = masterKeyId;
    ret.isEncrypted = true;
    return 0;
}

// The private part of the key is not needed here: the public key is rebuilt from the vault's
// modulus and exponent. The caller's wrapped text changes only when every piece was encrypted, as
// the pieces gather in a local string first.
int AzureKeyProvider::encryptKeyUsingMasterKey(const std::string& dataKeyHex, const std::string& modulus,
                                               const std::string& exponent, std::string& wrapped,
                                               int& encryptionType) {
    encryptionType = kWrappedKeyType;
    try {
        const ZkcBucket publicKey = Zkc::rsaPublicKey(base64UrlBytes(modulus), base64UrlBytes(exponent));
        // The whole data key is wrapped once, before cutting, so a piece means nothing to
        // unWrapKey by itself; getMasterKey has to join them all in order first.
        const ZkcBucket whole = Zkc::wrapKey(Zkc::hex2bin(dataKeyHex), false);
        std::string out;
        // Pieces of 192 bytes leave room for the CRC and the padding under a 2048-bit key.
        for (size_t at = 0; at < whole.getSize(); at += kPieceBytes) {
            // The last piece takes what is left: a blob of 400 bytes is cut into 192, 192 and 16.
            // With a 4-byte CRC a full piece is 196 bytes, below the 245 that PKCS #1 v1.5 padding
            // allows in a 256-byte block.
            const size_t size = std::min(kPieceBytes, whole.getSize() - at);
            const ZkcBucket cipher = Zkc::encryptDataKey(ZkcBucket(whole.getData() + at, size), publicKey);
            // A dot can separate the pieces because the URL-safe Base64 alphabet does not contain
            // it.
            if (!out.empty()) out += '.';
            out += ZKCloudAuthLib::base64UrlEncode(
                std::string(reinterpret_cast<const char*>(cipher.getData()), cipher.getSize()));
        }
        wrapped = std::move(out);
    } catch (const ZkException& e) {
        log.write("encryptKeyUsingMasterKey", "Error: Encrypt key using master key failed with error [%s]",
                  e.getMessage().c_str());
        return kStatusWrapFailed;
    }
    log.writeAt(3, "encryptKeyUsingMasterKey", "Successfully encrypted key using master key from Azure key provider [%s].",
                name.c_str());
    return 0;
}

// Appends to plain and does so only after the checksum matched, so calls made in piece order build
// up the blob. It logs under getMasterKey, the operation it serves.
int AzureKeyProvider::unwrapPiece(const std::string& masterKeyId, const std::string& piece, std::string& plain) {
    static constexpr const char* kOp = "getMasterKey";
    // "RSA1_5" is what the vault and every stored wrapped key (type 201) were made with: keep it.
    const Json body = {{"alg", "RSA1_5"}, {"value", piece}};
    std::string response;
    if (!sendHttpRequest(ZKLibCurl::kPost,
                         vaultUrl + "/keys/" + masterKeyId + "/unwrapKey?api-version=" + kApiVersion, body.dump(),
                         response)) {
        log.write(kOp, "Error: Failed to decrypt key with master key [%s] from Azure key provider [%s].",
                  masterKeyId.c_str(), name.c_str());
        return kStatusUnwrapFailed;
    }
    const Json parsed = parseObject(response);
    if (parsed.is_null()) {
        log.write(kOp, "Error: Failed to parse decrypt response.");
        return kStatusUnwrapFailed;
    }
    const std::string value = textMember(parsed, "value");
    if (value.empty()) {
        log.write(kOp,
                  "Error: Empty decrypted key received. Please check if user has permissions to decrypt and master "
                  "key is available.");
        return kStatusUnwrapFailed;
    }
    std::string bytes;
    // At least 4 bytes are needed for the checksum; the test also keeps the subtraction below from
    // wrapping around. Exactly 4 bytes would mean an empty piece with its CRC.
    bool intact = ZKCloudAuthLib::base64UrlDecode(value, bytes) && bytes.size() >= 4;
    if (intact) {
        const size_t size = bytes.size() - 4;
        uint32_t stored = 0;
        // The checksum is stored after the data with its high byte first: 12 34 56 78 reads as
        // 0x12345678. The cast stops a byte of 0x80 or more from being sign-extended over the
        // bytes already collected.
        for (size_t i = 0; i < 4; ++i) stored = stored << 8 | static_cast<unsigned char>(bytes[size + i]);
        intact = stored == Zkc::crc32(bytes.data(), size, 0xFFFFFFFFu);
        // Cuts the checksum off so that only data is appended below.
        bytes.resize(size);
    }
    if (!intact) {
        log.write(kOp, "Error: Integrity check failed, either master key is wrong or data corruption over network.");
        return kStatusUnwrapFailed;
    }
    plain += bytes;
    return 0;
}

int AzureKeyProvider::getMasterKey(const GetMasterKeyArgs_t& args, GetMasterKeyRet_t& ret) {
    static constexpr const char* kOp = "getMasterKey";
    log.write(kOp, "Decrypting key using master key [%s] from Azure key provider [%s]...", args.masterKeyId.c_str(),
              name.c_str());
    // The id becomes part of the request URL in unwrapPiece, so it is checked once here, before
    // any piece is sent.
    if (!isKeyPath(args.masterKeyId)) {
        log.write(kOp, "Error: Invalid keyId [%s].", args.masterKeyId.c_str());
        return kStatusUnwrapFailed;
    }
    std::string joined;
    size_t at = 0;
    // For "ab.cd" the pieces are 0 to 2 and 3 to 5, then at becomes 6 and the loop ends. Empty
    // stretches, as in "ab..cd" or after a final dot, are skipped without a request.
    while (at <= args.encryptedKey.size()) {
        size_t end = args.encryptedKey.find('.', at);
        if (end == std::string::npos) end = args.encryptedKey.size();
        if (end > at) {
            // The first failing piece ends the whole get. ret is untouched at this point, so no
            // partial key reaches the caller.
            if (const int status = unwrapPiece(args.masterKeyId, args.encryptedKey.substr(at, end - at), joined);
                status != 0)
                return status;
        }
        at = end + 1;
    }
    try {
        ret.dataKeyHex = Zkc::bin2hex(Zkc::unWrapKey(bytesOf(joined)));
    } catch (const ZkException& e) {
        log.write(kOp, "Error: Unwrapping key failed with error [%s].", e.getMessage().c_str());
        return kStatusUnwrapFailed;
    }
    ret.isDecrypted = true;
    log.write(kOp, "Successfully decrypted key using master key [%s] from Azure key provider [%s].",
              args.masterKeyId.c_str(), name.c_str());
    return 0;
}

int AzureKeyProvider::revokeMasterKey(const RevokeMasterKeyArgs_t& args) {
    static constexpr const char* kOp = "revokeMasterKey";
    // A delete addresses the key by name, so the version is dropped: "abc/123" becomes "abc". The
    // vault deletes a key with all its versions. An id without a slash is kept whole, since substr
    // accepts npos as its length.
    const std::string keyName = args.masterKeyId.substr(0, args.masterKeyId.find('/'));
    std::string response;
    // The name is tested first, and the short circuit means that a malformed or empty one sends no
    // request.
    if (!isKeyPath(keyName) ||
        !sendHttpRequest(ZKLibCurl::kDelete, vaultUrl + "/keys/" + keyName + "?api-version=" + kApiVersion, "",
                         response)) {
        log.write(kOp, "Error: Failed to delete master key [%s] from Azure key provider [%s] Error[%s].",
                  args.masterKeyId.c_str(), name.c_str(), response.c_str());
        return kStatusRevokeFailed;
    }
    log.write(kOp, "Successfully deleted master key [%s] from Azure key provider [%s].", args.masterKeyId.c_str(),
              name.c_str());
    return 0;
}
