/*
 * Checks AwsRequestSigner against the published Signature Version 4 examples, read from a folder
 * on disk. Each example's request text and context are turned into an AwsSigningRequest, and the
 * canonical request, the string to sign and the signature are compared with the expected files. As
 * each stage is built from the one before, the first mismatch shows where the signing went astray.
 * Examples a provider could not send are skipped, and a minimum count keeps a run that skipped
 * everything from passing.
 */
#include "keys/providers/AwsRequestSigner.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "platform/crypto/Zkc.h"
#include "platform/crypto/ZkcHash.h"

namespace {

namespace fs = std::filesystem;

// Reads in binary mode because the signatures cover exact bytes. A file that does not exist gives
// an empty string, so a folder without request.txt fails in parseFormable and is skipped.
std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The published suite lies beside the project's clone; ARCHMGR_VECTORS_DIR may name another place.
fs::path suiteFolder() {
    const char* named = std::getenv("ARCHMGR_VECTORS_DIR");
    return fs::path(named != nullptr ? named : ARCHMGR_DEFAULT_VECTORS_DIR) / "aws-sigv4";
}

// "2015-08-30T12:36:00Z" -> "20150830T123600Z"
std::string compactTime(const std::string& iso) {
    std::string out;
    for (char c : iso)
        if (c != '-' && c != ':') out += c;
    return out;
}

// The suite's requests that a key provider can send: a POST to the root path,
// without a query string and without a session token among the signed headers.
bool parseFormable(const std::string& text, AwsSigningRequest& request) {
    std::istringstream in(text);
    std::string line;
    if (!std::getline(in, line) || line != "POST / HTTP/1.1") return false;
    request.method = "POST";
    // An empty line ends the headers. Repeated names stay separate entries in their original
    // order, and values are kept with their spaces, so merging and trimming are left to the signer
    // under test.
    while (std::getline(in, line) && !line.empty()) {
        const auto colon = line.find(':');
        // On this return the request is already partly filled, so the caller must throw it away;
        // the test does so by moving on to the next folder with a new one.
        if (colon == std::string::npos || line[0] == ' ') return false;  // a folded value
        request.headers.emplace_back(line.substr(0, colon), line.substr(colon + 1));
    }
    std::stringstream body;
    // What is left in the stream is the body, line breaks included. With nothing left the body is
    // an empty string.
    body << in.rdbuf();
    request.body = body.str();
    return true;
}

TEST(AwsRequestSignerTest, PublishedSuiteCasesThatAProviderCanForm) {
    const fs::path suite = suiteFolder();
    ASSERT_TRUE(fs::is_directory(suite)) << suite;
    int checked = 0;
    for (const auto& entry : fs::directory_iterator(suite)) {
        if (!entry.is_directory()) continue;
        const fs::path dir = entry.path();
        const std::string expectedCanonical = readFile(dir / "header-canonical-request.txt");
        AwsSigningRequest request;
        if (!parseFormable(readFile(dir / "request.txt"), request) ||
            expectedCanonical.find("x-amz-security-token") != std::string::npos)
            continue;
        const auto context = nlohmann::json::parse(readFile(dir / "context.json"));
        request.timestamp = compactTime(context["timestamp"].get<std::string>());
        request.region = context["region"].get<std::string>();
        request.service = context["service"].get<std::string>();
        // The date has to be among the headers before sign() runs, because it is part of what is
        // signed.
        request.headers.emplace_back("X-Amz-Date", request.timestamp);
        // A context without the flag counts as false. With it, the body's SHA-256 in hex becomes
        // one more signed header.
        if (context.value("sign_body", false)) {
            ZkcSHA256 digest;
            digest.addData(request.body);
            request.headers.emplace_back("X-Amz-Content-Sha256", Zkc::bin2hex(digest.finish()));
        }
        const AwsSignature signature =
            AwsRequestSigner::sign(request, context["credentials"]["access_key_id"].get<std::string>(),
                                   context["credentials"]["secret_access_key"].get<std::string>());
        EXPECT_EQ(signature.canonicalRequest, expectedCanonical) << dir.filename();
        EXPECT_EQ(signature.stringToSign, readFile(dir / "header-string-to-sign.txt")) << dir.filename();
        EXPECT_EQ(signature.signature, readFile(dir / "header-signature.txt")) << dir.filename();
        ++checked;
    }
    // Skipped folders do not fail the test, so without this check a suite in an unexpected layout
    // would pass with nothing compared.
    EXPECT_GE(checked, 6) << "the suite's POST cases were not found";
}

}  // namespace
