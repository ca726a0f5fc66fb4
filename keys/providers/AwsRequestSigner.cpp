/*
 * Signs by building text in a fixed layout: the headers are normalised into a canonical request,
 * its hash goes into the string to sign, and a key derived from the secret signs that string. The
 * same scope text enters both the string to sign and the authorization value, and the intermediate
 * texts are returned with the signature. Every byte of the layout counts, since the receiver
 * rebuilds it and compares signatures.
 */
#include "keys/providers/AwsRequestSigner.h"

#include <algorithm>
#include <cctype>
#include <map>

#include "platform/crypto/Zkc.h"
#include "platform/crypto/ZkcHash.h"

namespace {

std::string sha256Hex(const std::string& text) {
    ZkcSHA256 digest;
    digest.addData(text);
    return Zkc::bin2hex(digest.finish());
}

ZkcBucket hmac(const ZkcBucket& key, const std::string& text) {
    ZkcSHA256 mac;
    mac.setKey(key);
    mac.addData(text);
    return mac.finish();
}

std::string lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

// Leading and trailing blanks go, inner runs of blanks become one.
std::string trimmed(const std::string& value) {
    std::string out;
    bool blank = false;
    for (char c : value) {
        if (c == ' ' || c == '\t') {
            // Only a blank after some output is remembered, and it is written when the next
            // character arrives: "  a \t b " gives "a b".
            blank = !out.empty();
            continue;
        }
        if (blank) out += ' ';
        blank = false;
        out += c;
    }
    return out;
}

}  // namespace

AwsSignature AwsRequestSigner::sign(const AwsSigningRequest& request, const std::string& accessKeyId,
                                    const std::string& secretAccessKey) {
    // Names in lower case, sorted; values of one name joined by commas in the order sent.
    std::map<std::string, std::string> headers;
    for (const auto& [name, value] : request.headers) {
        std::string& joined = headers[lower(name)];
        joined += (joined.empty() ? "" : ",") + trimmed(value);
    }
    std::string canonicalHeaders, signedHeaders;
    for (const auto& [name, value] : headers) {
        canonicalHeaders += name + ":" + value + "\n";
        signedHeaders += (signedHeaders.empty() ? "" : ";") + name;
    }
    AwsSignature out;
    // The root path is followed by an empty line for the absent query. Each canonical header ends
    // in its own newline, so the extra one makes the required blank line.
    out.canonicalRequest = request.method + "\n/\n\n" + canonicalHeaders + "\n" + signedHeaders + "\n" +
                           sha256Hex(request.body);
    const std::string date = request.timestamp.substr(0, 8);
    const std::string scope = date + "/" + request.region + "/" + request.service + "/aws4_request";
    out.stringToSign = "AWS4-HMAC-SHA256\n" + request.timestamp + "\n" + scope + "\n" + sha256Hex(out.canonicalRequest);

    const std::string secret = "AWS4" + secretAccessKey;
    // Each HMAC result keys the next, in the order date, region, service, terminator; another
    // order gives another key.
    ZkcBucket key = hmac(ZkcBucket(secret.data(), secret.size()), date);
    key = hmac(key, request.region);
    key = hmac(key, request.service);
    key = hmac(key, "aws4_request");
    out.signature = Zkc::bin2hex(hmac(key, out.stringToSign));
    out.authorization = "AWS4-HMAC-SHA256 Credential=" + accessKeyId + "/" + scope + ",SignedHeaders=" +
                        signedHeaders + ",Signature=" + out.signature;
    return out;
}
