/*
 * Wraps and unwraps data keys with AWS KMS master keys through signed JSON requests. The
 * constructor fixes the request time, the HTTP client and the endpoint. After that each operation
 * builds a JSON body and passes it to sendHttpRequest, which rebuilds and signs the headers, and
 * then checks the JSON reply. Creating a master key also encrypts the data key with it, and
 * schedules the new key's deletion if that fails. Failures are logged and returned as status
 * codes, with 0 for success.
 */
#include "keys/providers/AWSKeyProvider.h"

#include <time.h>

#include <cstdio>
#include <nlohmann/json.hpp>

#include "keys/providers/AwsRequestSigner.h"
#include "keys/providers/ProviderHttpClient.h"
#include "platform/cloudauth/ZKCloudAuthLib.h"
#include "platform/seams/Seams.h"

namespace {

using Json = nlohmann::ordered_json;

constexpr const char* kContentType = "application/x-amz-json-1.1";
// Serves both as the first label of the host name and as the service name in the signature, so a
// change here affects both.
constexpr const char* kService = "kms";

// Regions of the KMS endpoint table; those of the China partition take its suffix.
constexpr const char* kRegions[] = {
    "us-east-1",      "us-east-2",      "us-west-1",      "us-west-2",     "ca-central-1",
    "ap-south-1",     "ap-northeast-2", "ap-southeast-1", "ap-southeast-2", "ap-northeast-1",
    "ap-east-1",      "ap-northeast-3", "eu-central-1",   "eu-west-1",     "eu-west-2",
    "eu-south-1",     "eu-west-3",      "eu-north-1",     "sa-east-1",     "us-gov-west-1",
    "us-gov-east-1",  "af-south-1",     "cn-north-1",     "cn-northwest-1", "me-south-1",
};
constexpr const char* kChinaRegions[] = {"cn-north-1", "cn-northwest-1"};

// A reply as one non-empty JSON object, else null.
Json parseReply(const std::string& reply) {
    // The last argument turns exceptions off: malformed text gives a discarded value, which is not
    // an object and so comes back as null like the other unusable replies.
    Json parsed = Json::parse(reply, nullptr, false);
    return parsed.is_object() && !parsed.empty() ? parsed : Json();
}

std::string textMember(const Json& object, const char* name) {
    // A missing member and one of another type both read as the empty string, so callers need only
    // one check for empty.
    const auto found = object.find(name);
    return found != object.end() && found->is_string() ? found->get<std::string>() : std::string();
}

// A tag value as KMS gets it: the shared JSON escaping also sanitises it
// (bytes outside the kept set become "+"); read back as a JSON string, it is
// the sanitised text, which the JSON writer then escapes once.
std::string sanitisedTagValue(const std::string& value) {
    return Json::parse("\"" + KeyProvider::escapeJsonString(value, true) + "\"").get<std::string>();
}

// The body as it may be logged: key material is never written out.
std::string loggable(const std::string& body) {
    Json parsed = Json::parse(body, nullptr, false);
    // Text that is not a JSON object, or has no Plaintext at its top level, comes back unchanged.
    // The masking works on a parsed copy, so the body that is sent keeps its value.
    if (!parsed.is_object() || !parsed.contains("Plaintext")) return body;
    parsed["Plaintext"] = "****";
    return parsed.dump();
}

}  // namespace

AWSKeyProvider::AWSKeyProvider(std::string name, int encType, int keyLength, ProviderProperties properties, int jobId,
                               int useLocalDebug, EvDebug* debug)
    : KeyProvider(std::move(name), encType, keyLength, std::move(properties), jobId, useLocalDebug, debug, kAwsKms),
      log(jobId, useLocalDebug, debug) {
    init();
}

std::string AWSKeyProvider::endpointHost(const std::string& region) {
    // Only the listed China regions take the longer suffix; any other name, whether in the region
    // table or not, takes the common one.
    for (const char* china : kChinaRegions)
        if (region == china) return std::string(kService) + "." + region + ".amazonaws.com.cn";
    return std::string(kService) + "." + region + ".amazonaws.com";
}

void AWSKeyProvider::init() {
    // Every request of this object carries the time it was made.
    const time_t now = static_cast<time_t>(zk::seams::nowSeconds());
    tm utc{};
    gmtime_r(&now, &utc);
    // Room for any field values, so that the date and the time are never cut.
    char stamp[6 * 11 + 3];
    // tm_year counts from 1900 and tm_mon from 0, hence the additions: a tm_year of 124 and a
    // tm_mon of 2 print as 202403.
    std::snprintf(stamp, sizeof stamp, "%04d%02d%02dT%02d%02d%02dZ", utc.tm_year + 1900, utc.tm_mon + 1, utc.tm_mday,
                  utc.tm_hour, utc.tm_min, utc.tm_sec);
    requestTimestamp = stamp;
    requestDate = requestTimestamp.substr(0, requestTimestamp.find('T'));

    curl = getCurlObject();
    for (const char* region : kRegions) regionEndpoints[region] = endpointHost(region);
    const std::string& region = properties.region;
    // A region outside the table gets an endpoint built by the same rule, so
    // getAuthorizationHeader later finds a host for whatever region the properties name.
    if (regionEndpoints.count(region) == 0) regionEndpoints[region] = endpointHost(region);
    endpointUrl = "https://" + regionEndpoints[region];
}

std::unique_ptr<ZKLibCurl> AWSKeyProvider::getCurlObject() {
    std::string error;
    auto client = makeProviderHttpClient(kContentType, error);
    // A null client does not stop the construction: the object is still completed, and
    // sendHttpRequest then refuses each request.
    if (!client) log.write("getCurlObject", "Error: %s", error.c_str());
    return client;
}

std::string AWSKeyProvider::getAuthorizationHeader(const std::string& target, const std::string& body) {
    static constexpr const char* kOp = "getAuthorizationHeader";
    // KMS recomputes the signature from what it receives, so these values must match what is sent:
    // the host is the one inside endpointUrl, and the date and target are the same texts that
    // setCommonHeaders puts in its header lines.
    const AwsSigningRequest request{"POST",
                                    {{"host", regionEndpoints[properties.region]},
                                     {"x-amz-date", requestTimestamp},
                                     {"x-amz-target", target}},
                                    body,
                                    requestTimestamp,
                                    properties.region,
                                    kService};
    const AwsSignature signature = AwsRequestSigner::sign(request, properties.accessKeyId, properties.secretAccessKey);
    log.writeAt(7, kOp, "Canonical Request [%s].", signature.canonicalRequest.c_str());
    log.writeAt(7, kOp, "String to sign [%s].", signature.stringToSign.c_str());
    return "Authorization: " + signature.authorization;
}

bool AWSKeyProvider::setCommonHeaders(const std::string& target, const std::string& body) {
    static constexpr const char* kOp = "setCommonHeaders";
    // The client is reused between requests, so the previous headers go first. Creating a key
    // sends a create and then an encrypt, and the second must not carry the first one's target and
    // signature.
    curl->ZKLibCurlFreeHttpHeaderList();
    const std::string contentType = std::string("Content-Type: ") + kContentType;
    if (!curl->ZKLibCurlAppendHeader(0, contentType)) {
        log.write(kOp, "Error: Failed to set Content-Type header [%s].", contentType.c_str());
        return false;
    }
    const std::string targetLine = "X-Amz-Target: " + target;
    if (!curl->ZKLibCurlAppendHeader(0, targetLine)) {
        log.write(kOp, "Error: Failed to set X-Amz-Target header [%s].", targetLine.c_str());
        return false;
    }
    log.writeAt(7, kOp, "Added Operation header [%s].", targetLine.c_str());
    const std::string dateLine = "X-Amz-Date: " + requestTimestamp;
    if (!curl->ZKLibCurlAppendHeader(0, dateLine)) {
        log.write(kOp, "Error: Failed to set X-Amz-Date header [%s].", dateLine.c_str());
        return false;
    }
    log.writeAt(7, kOp, "Added Date header [%s].", dateLine.c_str());
    // The signature covers both target and body, so it is made afresh for each request. Unlike the
    // messages above, the one below leaves out the text of the header.
    if (!curl->ZKLibCurlAppendHeader(0, getAuthorizationHeader(target, body))) {
        log.write(kOp, "Error: Failed to set Authorization header.");
        return false;
    }
    return true;
}

bool AWSKeyProvider::sendHttpRequest(const std::string& target, const std::string& url, const std::string& body,
                                     std::string& reply) {
    static constexpr const char* kOp = "sendHttpRequest";
    // Has to come before setCommonHeaders, which uses curl without testing it.
    if (!curl) {
        log.write(kOp, "Error: Curl object is not initialized.");
        return false;
    }
    if (!setCommonHeaders(target, body)) {
        log.write(kOp, "Error: Failed to set common headers for operation [%s].", target.c_str());
        return false;
    }
    // An encrypt request carries the data key, so the log lines below, errors included, use this
    // masked copy instead of body.
    const std::string shown = loggable(body);
    log.writeAt(3, kOp, "Sending request [%s] to [%s].", shown.c_str(), url.c_str());
    // The outcome is kept for later because the response is looked at first: an empty one is
    // reported as such whether or not the send succeeded, and a failed send with a response can
    // log its text.
    const bool sent = curl->ZKLibCurlSendHttpReq(ZKLibCurl::kPost, url, body.data(), body.size());
    size_t length = 0;
    const char* text = curl->GetHttpResponse(length);
    if (length == 0) {
        log.write(kOp, "Error: Empty response received for operation [%s] url [%s] request [%s].", target.c_str(),
                  url.c_str(), shown.c_str());
        return false;
    }
    if (!sent) {
        log.write(kOp, "Error: Request failed for operation [%s] url [%s] request [%s]. ErrorCode [%ld] Message [%s]. ",
                  target.c_str(), url.c_str(), shown.c_str(), curl->GetHttpErrorCode(), text);
        return false;
    }
    // Copied by its length, so the reply does not depend on a terminating zero or on the client's
    // pointer staying valid.
    reply.assign(text, length);
    return true;
}

int AWSKeyProvider::createMasterKey(const CreateMasterKeyArgs_t& args, CreateMasterKeyRet_t& ret) {
    static constexpr const char* kOp = "createMasterKey";
    log.write(kOp, "Creating key with AWS provider [%s] for entityId [%d] entityType [%d]...", name.c_str(),
              args.entityId, args.entityType);
    std::vector<Attribute> attributes;
    // Nothing has been sent to KMS yet, so a failure here leaves no key to undo; the status is
    // passed on unchanged.
    if (const int status = getAttributes(args.entityId, args.entityType, attributes, args.tran); status != 0) {
        log.write(kOp, "Error: Failed to get attributes for entityId [%d] entityType [%d]. ErrorCode [%d].",
                  args.entityId, args.entityType, status);
        return status;
    }
    // Made an array explicitly, so that an entity without attributes sends an empty list and not
    // null.
    Json tags = Json::array();
    for (const auto& attribute : attributes)
        tags.push_back({{"TagKey", attribute.name}, {"TagValue", sanitisedTagValue(attribute.value)}});
    const Json body = {{"Description", "Created by Quenbry Key Management"}, {"Tags", tags}};
    std::string reply;
    if (!sendHttpRequest("TrentService.CreateKey", endpointUrl, body.dump(), reply)) {
        log.write(kOp, "Error: Failed to create key with AWS key provider [%s] for entityId [%d] entityType [%d].",
                  name.c_str(), args.entityId, args.entityType);
        return kStatusFailed;
    }
    const Json parsed = parseReply(reply);
    if (parsed.is_null()) {
        log.write(kOp, "Error: Failed to parse create response [%s].", reply.c_str());
        return kStatusFailed;
    }
    const auto metadata = parsed.find("KeyMetadata");
    if (metadata == parsed.end() || !metadata->is_object() || metadata->empty()) {
        log.write(kOp, "Error: Invalid create response [%s].", reply.c_str());
        return kStatusFailed;
    }
    // Filled in as soon as it is known, so it stays set even when the encryption below fails;
    // callers must go by the returned status, not by this member.
    ret.masterKeyId = textMember(*metadata, "KeyId");
    if (ret.masterKeyId.empty()) {
        log.write(kOp, "Error: KeyId missing from create response [%s].", reply.c_str());
        return kStatusFailed;
    }
    log.write(kOp, "Successfully created key with AWS key provider [%s] for entityId [%d] entityType [%d] keyId [%s].",
              name.c_str(), args.entityId, args.entityType, ret.masterKeyId.c_str());
    if (const int status = encryptKeyUsingMasterKey(args.dataKeyHex, ret.masterKeyId, ret.encryptedKey);
        status != 0) {
        log.write(kOp,
                  "Error: Failed to encrypt key using master key [%s] from AWS Key Provider [%s] for entityId [%d] "
                  "entityType [%d]. ErrorCode [%d].",
                  ret.masterKeyId.c_str(), name.c_str(), args.entityId, args.entityType, status);
        // The caller keeps nothing of a key it cannot use: its deletion is
        // scheduled at once rather than leaving it unused in KMS.
        RevokeMasterKeyArgs_t unused;
        unused.entityId = args.entityId;
        unused.entityType = args.entityType;
        unused.masterKeyId = ret.masterKeyId;
        // The result is ignored on purpose: the caller gets the status of the encryption, which is
        // the cause, and revokeMasterKey logs its own failure.
        revokeMasterKey(unused);
        return status;
    }
    // Set only after the wrapped key is in ret.encryptedKey, together with the successful return.
    ret.isEncrypted = true;
    return 0;
}

int AWSKeyProvider::encryptKeyUsingMasterKey(const std::string& keyText, const std::string& keyId,
                                             std::string& wrapped) {
    static constexpr const char* kOp = "encryptKeyUsingMasterKey";
    // KMS takes binary members as base64. The key text is encoded as the characters it consists
    // of, with no conversion from hex, so "ab" travels as "YWI=" and getMasterKey gets the same
    // two characters back.
    const Json body = {{"KeyId", keyId}, {"Plaintext", ZKCloudAuthLib::base64encode(keyText)}};
    std::string reply;
    if (!sendHttpRequest("TrentService.Encrypt", endpointUrl, body.dump(), reply)) {
        log.write(kOp, "Error: Failed to encrypt key with master key [%s] from AWS key provider [%s].", keyId.c_str(),
                  name.c_str());
        return kStatusFailed;
    }
    const Json parsed = parseReply(reply);
    if (parsed.is_null()) {
        log.write(kOp, "Error: Failed to parse encrypt response [%s].", reply.c_str());
        return kStatusFailed;
    }
    // Kept in the base64 form in which KMS sent it, because getMasterKey puts it into its request
    // without encoding it again.
    wrapped = textMember(parsed, "CiphertextBlob");
    if (wrapped.empty()) {
        log.write(kOp, "Error: Empty encrypted key received from encrypt response [%s].", reply.c_str());
        return kStatusFailed;
    }
    log.writeAt(3, kOp, "Successfully encrypted key using master key [%s] from AWS key provider [%s].", keyId.c_str(),
                name.c_str());
    return 0;
}

int AWSKeyProvider::getMasterKey(const GetMasterKeyArgs_t& args, GetMasterKeyRet_t& ret) {
    static constexpr const char* kOp = "getMasterKey";
    // The master key id is used for the log lines only and is not part of the request.
    log.write(kOp, "Decrypting key using master key [%s] from AWS key provider [%s]...", args.masterKeyId.c_str(),
              name.c_str());
    // KMS finds the key from the cipher text itself.
    const Json body = {{"CiphertextBlob", args.encryptedKey}};
    std::string reply;
    if (!sendHttpRequest("TrentService.Decrypt", endpointUrl, body.dump(), reply)) {
        log.write(kOp, "Error: Failed to decrypt key with master key [%s] from AWS key provider [%s].",
                  args.masterKeyId.c_str(), name.c_str());
        return kStatusFailed;
    }
    const Json parsed = parseReply(reply);
    if (parsed.is_null()) {
        // The failure messages in this method leave out the reply, unlike those of the other
        // operations, because a decrypt reply can contain the data key.
        log.write(kOp, "Error: Failed to parse decrypt.");
        return kStatusFailed;
    }
    const std::string plaintext = textMember(parsed, "Plaintext");
    if (plaintext.empty()) {
        log.write(kOp,
                  "Error: Empty decrypted key received from encrypt response. Please check if user has permissions "
                  "to decrypt and master key is available.");
        return kStatusFailed;
    }
    std::string key;
    // Decoding goes into a local, so ret is untouched unless it succeeds. It undoes the base64
    // step of encryptKeyUsingMasterKey and yields the key text as it was passed in there.
    if (!ZKCloudAuthLib::base64decode(plaintext, key)) {
        log.write(kOp, "Error: Failed to parse decrypt.");
        return kStatusFailed;
    }
    ret.dataKeyHex = std::move(key);
    ret.isDecrypted = true;
    log.write(kOp, "Successfully decrypted key using master key [%s] from AWS key provider [%s].",
              args.masterKeyId.c_str(), name.c_str());
    return 0;
}

int AWSKeyProvider::revokeMasterKey(const RevokeMasterKeyArgs_t& args) {
    static constexpr const char* kOp = "revokeMasterKey";
    // KMS does not delete a key at once but after a waiting period, of which 7 days is the
    // shortest it accepts; until then the deletion can still be cancelled.
    const Json body = {{"KeyId", args.masterKeyId}, {"PendingWindowInDays", 7}};
    std::string reply;
    if (!sendHttpRequest("TrentService.ScheduleKeyDeletion", endpointUrl, body.dump(), reply)) {
        log.write(kOp, "Error: Failed to schedule deletion for master key [%s] from AWS key provider [%s].",
                  args.masterKeyId.c_str(), name.c_str());
        return kStatusRevokeFailed;
    }
    const Json parsed = parseReply(reply);
    if (parsed.is_null()) {
        log.write(kOp, "Error: Failed to parse delete response [%s].", reply.c_str());
        return kStatusRevokeFailed;
    }
    // A reply without a numeric date still scheduled the deletion; the date shows as 0.
    const auto date = parsed.find("DeletionDate");
    // Read as a double because the number may carry a fraction or an exponent: 1.5E9 shows as
    // 1500000000. The date is only logged and does not affect the result.
    const int deletionDate =
        date != parsed.end() && date->is_number() ? static_cast<int>(static_cast<long long>(date->get<double>())) : 0;
    log.write(kOp, "Successfully scheduled deletion [%d] for master key [%s] with AWS key provider [%s].", deletionDate,
              args.masterKeyId.c_str(), name.c_str());
    return 0;
}
