#pragma once
// A fresh catalogue with its password key, the wall clock stopped, the log
// captured, and a complete JSON credential document whose secrets the tests
// look for in the catalogue and the log.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <string>

#include "cloud/AMTarnel.h"
#include "cloud/TarnelSecret.h"
#include "platform/cloudauth/ZKCloudAuthLib.h"
#include "platform/log/LogCapture.h"
#include "platform/seams/Seams.h"
#include "tests/support/KeyFiles.h"
#include "tests/support/TestCatalog.h"

namespace zk::test {

inline constexpr long long kNow = 1700000000;
inline const std::string kPassword = "Pa55&<word>";
inline const std::string kToken = "svc-token-0123456789";
inline const std::string kCertificate = "-----CERTIFICATE-SECRET-----";

// The document with every member set.
inline nlohmann::json fullDocument() {
    return nlohmann::json::parse(R"({
      "record": {"userName": "svc-user", "password": ")" + ZKCloudAuthLib::base64encode(kPassword) + R"("},
      "recordType": 7,
      "additionalInformation": {
        "azureCredInfo": {
          "authType": 3, "applicationId": "app-1", "subscriptionId": "sub-1", "tenantId": "ten-1",
          "certificateId": "cert-1", "certificate": ")" + kCertificate + R"(", "certificateThumbprint": "thumb-1",
          "resourceGroupName": "rg-1", "storageAccountName": "acct1", "environment": "AzureUSGovernment",
          "endpoints": {"activeDirectoryEndpoint": "https://login.example/", "storageEndpoint": "blob.example",
                        "resourceManagerEndpoint": "https://rm.example/"}},
        "tarnelCredInfo": {
          "cloudDeviceType": 9, "container": "cont-1", "serviceEndpoint": "https://tarnel.test.example",
          "serviceScope": "scope-1", "tarnelToken": ")" + ZKCloudAuthLib::base64encode(kToken) + R"("}}})");
}

// The document with only the members it needs.
inline nlohmann::json minimalDocument() {
    return nlohmann::json::parse(
        R"({"record": {}, "additionalInformation": {"azureCredInfo": {}, "tarnelCredInfo": {}}})");
}

class CredentialTest : public CatalogTest {
protected:
    CredentialTest() { zk::seams::setWallClock([this] { return now; }); }
    ~CredentialTest() override { zk::seams::resetAll(); }

    // No captured line shows a secret of the full document, clear or Base64.
    void expectNoSecretLogged() const {
        for (const std::string& secret : {kPassword, ZKCloudAuthLib::base64encode(kPassword), kToken,
                                          ZKCloudAuthLib::base64encode(kToken), kCertificate}) {
            for (const auto& line : log.lines()) EXPECT_EQ(line.text.find(secret), std::string::npos) << line.text;
        }
    }

    long long now = kNow;  // the wall clock
    KeyFiles keys{catalog};
    zk::log::Capture log;
    AMTarnel tarnel;
};

// Readers of record fields: "<unset>" and -1 for a field that is not there.
inline const VLMessageBase* sub(const VLMessageBase* record, VLMessageBase::FieldId field) {
    return record ? record->record(field) : nullptr;
}
inline std::string textAt(const VLMessageBase* record, VLMessageBase::FieldId field) {
    const std::string* text = record ? record->text(field) : nullptr;
    return text ? *text : "<unset>";
}
inline long long numberAt(const VLMessageBase* record, VLMessageBase::FieldId field) {
    const long long* number = record ? record->number(field) : nullptr;
    return number ? *number : -1;
}
inline std::string deciphered(const std::string& stored) {
    std::string clear;
    EXPECT_EQ(amhx::cloud::decipherSecret(stored, clear), 0);
    return clear;
}

}  // namespace zk::test
