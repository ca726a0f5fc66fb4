// The JSON credential document read into a credential record: members,
// defaults, refusals, and secrets stored only enciphered.
#include <filesystem>
#include <fstream>

#include "cloud/AzurePublicCloud.h"
#include "tests/cloud/credentials/CredentialFixture.h"

namespace {

using namespace zk::test;
using json = nlohmann::json;
using Info = App::CredentialRecordInfo;
using Additional = App::AdditionalCredInfo;
using Azure = App::AzureCredentialInfo;
using Endpoints = App::AzureEndpoints;
using Tarnel = App::TarnelCredInfo;
using User = App::UserPassword;

// The log line expected for a refused document. Its fixed text stands where the document would be,
// so a match shows that the content was replaced and not printed.
constexpr const char* kInvalidLine = "Error: Invalid response received [(document not logged)]";

// The readers below walk from the record to its parts through sub, which passes a null on. A part
// the parser did not create therefore shows up as "<unset>" or -1 in an expectation instead of
// being dereferenced.
class CredentialDocument : public CredentialTest {
protected:
    // The document is turned back into text, so a changed document takes the same way in as a raw
    // one. The record is not cleared here; a test that parses more than once has to do that
    // itself.
    int parse(const json& document) { return tarnel.parseJSON(document.dump(), record); }
    const VLMessageBase* user() const { return record.record(Info::kUserPassword); }
    const VLMessageBase* azure() const { return sub(record.record(Info::kAdditionalInfo), Additional::kAzureCredInfo); }
    const VLMessageBase* endpoints() const { return sub(azure(), Azure::kEndpoints); }
    const VLMessageBase* service() const {
        return sub(record.record(Info::kAdditionalInfo), Additional::kTarnelCredInfo);
    }

    // Filled by parse and read by all the readers above. Loops assign a new Info before each
    // parse, or a field left from the last document could satisfy the next one's expectations.
    Info record;
};

TEST_F(CredentialDocument, ReadsEveryMemberAndStoresTheSecretsEnciphered) {
    ASSERT_EQ(parse(fullDocument()), 0);
    EXPECT_EQ(textAt(user(), User::kUserName), "svc-user");
    std::string stored;
    // The password has one more layer than the other secrets: its field holds Base64 of the
    // enciphered bytes, so it is decoded before it is deciphered. The certificate and the token
    // below are deciphered straight from their fields.
    ASSERT_TRUE(ZKCloudAuthLib::base64decode(textAt(user(), User::kPassword), stored));
    EXPECT_EQ(deciphered(stored), kPassword);
    EXPECT_EQ(numberAt(user(), User::kPasswordEncryptType), User::kEncryptedPassword);
    EXPECT_EQ(numberAt(&record, Info::kRecordType), 7);

    EXPECT_EQ(numberAt(azure(), Azure::kAuthType), 3);
    // Only the first element names std::pair. That fixes the element type of the list, and the
    // braced pairs after it convert to it.
    for (const auto& [field, value] : {std::pair{Azure::kApplicationId, "app-1"}, {Azure::kSubscriptionId, "sub-1"},
                                       {Azure::kTenantId, "ten-1"}, {Azure::kCertificateId, "cert-1"},
                                       {Azure::kCertificateThumbprint, "thumb-1"}, {Azure::kResourceGroupName, "rg-1"},
                                       {Azure::kStorageAccountName, "acct1"}, {Azure::kEnvironment, "AzureUSGovernment"}})
        EXPECT_EQ(textAt(azure(), field), value);
    // The document carries the certificate as plain text, unlike the password and the token, which
    // it carries in Base64.
    EXPECT_EQ(deciphered(textAt(azure(), Azure::kCertificate)), kCertificate);
    EXPECT_EQ(textAt(endpoints(), Endpoints::kActiveDirectoryEndpoint), "https://login.example/");
    EXPECT_EQ(textAt(endpoints(), Endpoints::kStorageEndpoint), "blob.example");
    EXPECT_EQ(textAt(endpoints(), Endpoints::kResourceManagerEndpoint), "https://rm.example/");

    EXPECT_EQ(numberAt(service(), Tarnel::kCloudDeviceType), 9);
    EXPECT_EQ(textAt(service(), Tarnel::kContainer), "cont-1");
    EXPECT_EQ(textAt(service(), Tarnel::kServiceEndpoint), "https://tarnel.test.example");
    EXPECT_EQ(textAt(service(), Tarnel::kServiceScope), "scope-1");
    EXPECT_EQ(deciphered(textAt(service(), Tarnel::kTarnelToken)), kToken) << "stored decoded, then enciphered";

    std::string xml;
    // The whole record is written out so that the search is not limited to the fields read above.
    // The token is looked for in Base64 too, because that is the form in which the document brings
    // it.
    record.serializeXml(xml);
    for (const std::string& secret : {kPassword, kToken, ZKCloudAuthLib::base64encode(kToken), kCertificate})
        EXPECT_EQ(xml.find(secret), std::string::npos) << secret;
    expectNoSecretLogged();
}

// Missing and empty members alike give the defaults and leave optional fields unset.
TEST_F(CredentialDocument, MissingOrEmptyMembersGiveTheDefaults) {
    // The second document has the members but with empty texts and an empty endpoints object,
    // where the minimal one lacks them. Both must pass the same expectations.
    json empties = minimalDocument();
    empties["record"] = {{"userName", ""}, {"password", ""}};
    empties["additionalInformation"]["azureCredInfo"] = {{"environment", ""}, {"applicationId", ""},
                                                         {"certificate", ""}, {"endpoints", json::object()}};
    empties["additionalInformation"]["tarnelCredInfo"] = {{"tarnelToken", ""}, {"container", ""}};
    for (const json& document : {minimalDocument(), empties}) {
        record = Info();
        ASSERT_EQ(parse(document), 0) << document;
        EXPECT_EQ(textAt(user(), User::kUserName), "N/A");
        // An empty password leaves its field unset; it is not enciphered and stored as an empty
        // secret. The certificate and the token below behave alike.
        EXPECT_EQ(textAt(user(), User::kPassword), "<unset>");
        EXPECT_EQ(numberAt(&record, Info::kRecordType), 4);
        EXPECT_EQ(numberAt(azure(), Azure::kAuthType), 2);
        EXPECT_EQ(textAt(azure(), Azure::kEnvironment), "AzureCloud");
        EXPECT_EQ(textAt(azure(), Azure::kApplicationId), "<unset>");
        EXPECT_EQ(textAt(azure(), Azure::kCertificate), "<unset>");
        // The endpoint defaults are compared with the constants of AzurePublicCloud.h, so these
        // lines follow a change there, while the record type 4 and the authentication type 2 are
        // fixed here.
        EXPECT_EQ(textAt(endpoints(), Endpoints::kActiveDirectoryEndpoint), amhx::cloud::kActiveDirectoryEndpoint);
        EXPECT_EQ(textAt(endpoints(), Endpoints::kStorageEndpoint), amhx::cloud::kBlobStorageHostSuffix);
        EXPECT_EQ(textAt(endpoints(), Endpoints::kResourceManagerEndpoint), amhx::cloud::kResourceManagerEndpoint);
        // No default is expected for this member. numberAt gives -1 for an absent field, so a
        // stored -1 would read the same.
        EXPECT_EQ(numberAt(service(), Tarnel::kCloudDeviceType), -1);
        EXPECT_EQ(textAt(service(), Tarnel::kTarnelToken), "<unset>");
        EXPECT_EQ(textAt(service(), Tarnel::kContainer), "<unset>");
    }
}

TEST_F(CredentialDocument, AnEmptyEndpointTakesItsDefaultAndTheGivenOnesAreKept) {
    json document = fullDocument();
    // One endpoint of three is emptied, which shows that the default is chosen for each endpoint
    // by itself and not for the endpoints object as a whole.
    document["additionalInformation"]["azureCredInfo"]["endpoints"]["storageEndpoint"] = "";
    ASSERT_EQ(parse(document), 0);
    EXPECT_EQ(textAt(endpoints(), Endpoints::kStorageEndpoint), amhx::cloud::kBlobStorageHostSuffix);
    EXPECT_EQ(textAt(endpoints(), Endpoints::kActiveDirectoryEndpoint), "https://login.example/");
    EXPECT_EQ(textAt(endpoints(), Endpoints::kResourceManagerEndpoint), "https://rm.example/");
}

TEST_F(CredentialDocument, ATextThatIsNotAJsonObjectIs189AndNotLogged) {
    // The first three texts are empty, malformed or cut off. The last three are valid JSON with an
    // array, a string or a number at the top, and get the same code. They go to parseJSON
    // directly, since a dumped json value cannot be malformed.
    for (const char* text : {"", "not json", "{\"record\": ", "[1, 2]", "\"text\"", "42"}) {
        EXPECT_EQ(tarnel.parseJSON(text, record), AMTarnel::kNotJson) << text;
    }
    EXPECT_TRUE(log.lines().empty());
}

// A required object missing, a member of another type, or Base64 that does
// not decode: 2, logged without the document.
TEST_F(CredentialDocument, AnInvalidDocumentIsRefusedWithoutLoggingIt) {
    // A null value in this table means that the member is erased; any other value replaces it. A
    // JSON null as a member's value can therefore not be expressed here. The 2.5 shows that a
    // number with a fraction is refused where a whole one is expected.
    const std::pair<const char*, json> changes[] = {
        {"/record", nullptr},
        {"/additionalInformation", nullptr},
        {"/additionalInformation/azureCredInfo", nullptr},
        {"/additionalInformation/tarnelCredInfo", nullptr},
        {"/record", "svc-user"},
        {"/recordType", "7"},
        {"/additionalInformation/azureCredInfo/authType", 2.5},
        {"/additionalInformation/tarnelCredInfo/cloudDeviceType", "9"},
        {"/additionalInformation/azureCredInfo/endpoints", "https://login.example/"},
        {"/additionalInformation/azureCredInfo/tenantId", 12},
        {"/additionalInformation/azureCredInfo/environment", 1},
        {"/additionalInformation/azureCredInfo/endpoints/storageEndpoint", false},
        {"/record/userName", 5},
        {"/record/password", json::array()},
        {"/record/password", "not*base64"},
        {"/additionalInformation/tarnelCredInfo/tarnelToken", "not*base64"},
    };
    for (const auto& [pointer, value] : changes) {
        // Each case starts from a new full document, so the one change is the only reason for a
        // refusal, and the secrets are still there for the log check.
        json document = fullDocument();
        const json::json_pointer at(pointer);
        // Erasing needs the enclosing object and the key: "/additionalInformation/azureCredInfo"
        // is split into "/additionalInformation" and "azureCredInfo". For "/record" the parent is
        // the document itself.
        if (value.is_null()) document[at.parent_pointer()].erase(at.back());
        else document[at] = value;
        // Without this the line logged for an earlier case would satisfy the check of a later one.
        log.clear();
        record = Info();
        EXPECT_EQ(parse(document), AMTarnel::kFailed) << pointer;
        EXPECT_TRUE(log.contains(kInvalidLine)) << pointer;
        expectNoSecretLogged();
    }
}

TEST_F(CredentialDocument, APasswordThatCannotBeEncipheredFailsTheDocument) {
    const std::string openKey = catalog.folder() + "/readable.key";
    // The stream is a temporary, closed at the end of this statement, so the key is in the file
    // before anything reads it.
    std::ofstream(openKey) << std::string(32, 'k');
    // The read permission for others is added to those the file already has, whatever the
    // process's umask left out on creation.
    std::filesystem::permissions(openKey, std::filesystem::perms::others_read, std::filesystem::perm_options::add);
    zk::settings::set("Security", "PASSWORD_KEY_FILE", openKey);  // a key that others may read is refused
    EXPECT_EQ(parse(fullDocument()), AMTarnel::kFailed);
    EXPECT_TRUE(log.contains("Error: Failed to encrypt password. ErrorCode[1]"));
    expectNoSecretLogged();

    // The other secrets, each alone: neither may be kept, nor the document read, unenciphered.
    const std::pair<const char*, std::string> secrets[] = {
        {"/additionalInformation/azureCredInfo/certificate", kCertificate},
        {"/additionalInformation/tarnelCredInfo/tarnelToken", ZKCloudAuthLib::base64encode(kToken)},
    };
    for (const auto& [pointer, value] : secrets) {
        // The minimal document has no password, so the failure can only come from the secret set
        // here.
        json document = minimalDocument();
        const json::json_pointer at(pointer);
        document[at] = value;
        log.clear();
        record = Info();
        EXPECT_EQ(parse(document), AMTarnel::kFailed) << pointer;
        // The message names the secret by its JSON member, the last part of the pointer:
        // "certificate" or "tarnelToken".
        EXPECT_TRUE(log.contains("Error: Failed to encrypt " + at.back() + ". ErrorCode[1]")) << pointer;
        expectNoSecretLogged();
    }

    log.clear();
    record = Info();
    // The refused key file is still configured here, so a result of 0 shows that a document
    // without secrets does not depend on the key.
    EXPECT_EQ(parse(minimalDocument()), 0) << "without secrets nothing is enciphered";
}

}  // namespace
