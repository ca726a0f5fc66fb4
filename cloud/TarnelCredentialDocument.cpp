// The JSON credential document of the cloud storage service turned into a
// credential record. Secrets are stored enciphered: the password as the Base64
// text of its enciphered form, the service token and the certificate as their
// enciphered forms. A member of another type than the document's (a text where
// an object or a number belongs, say), or a Base64 member that does not decode,
// makes the document invalid.
#include <nlohmann/json.hpp>

#include <memory>
#include <optional>
#include <span>
#include <string>

#include "cloud/AMTarnel.h"
#include "cloud/AzurePublicCloud.h"
#include "cloud/TarnelLogText.h"
#include "cloud/TarnelSecret.h"
#include "platform/cloudauth/ZKCloudAuthLib.h"

namespace {

using json = nlohmann::json;
using FieldId = VLMessageBase::FieldId;
using Azure = App::AzureCredentialInfo;
using Endpoints = App::AzureEndpoints;
using Tarnel = App::TarnelCredInfo;
using User = App::UserPassword;

// Tags the log lines of every step below, as the reading helpers log on behalf of parseJSON.
constexpr const char* kTag = "parseJSON";
constexpr const char* kNoUserName = "N/A";
constexpr const char* kDefaultEnvironment = "AzureCloud";
constexpr long long kDefaultRecordType = 4;
constexpr long long kDefaultAuthType = 2;

// Decides who logs a failure. encipher writes its own line before returning kNotEnciphered, so
// parseJSON logs only kInvalid; both end as kFailed for the caller.
enum class Outcome { kRead, kInvalid, kNotEnciphered };

// How a text member is stored: as it stands, enciphered, or Base64-decoded and enciphered.
enum class Form { kPlain, kEnciphered, kDecodedEnciphered };

// One row of the tables that readTexts walks. The key also names the member in encipher's error
// line, so the log tells which secret failed without showing its value.
struct TextMember {
    const char* key;
    FieldId field;
    Form form;
};

// Rows are read in this order and the first failure ends the reading. The certificate is
// enciphered exactly as its text stands, while the token in kTarnelTexts is Base64-decoded first;
// changing a row's form changes what later readers of the record find in the field.
constexpr TextMember kAzureTexts[] = {
    {"applicationId", Azure::kApplicationId, Form::kPlain},
    {"subscriptionId", Azure::kSubscriptionId, Form::kPlain},
    {"tenantId", Azure::kTenantId, Form::kPlain},
    {"certificateId", Azure::kCertificateId, Form::kPlain},
    {"certificate", Azure::kCertificate, Form::kEnciphered},
    {"certificateThumbprint", Azure::kCertificateThumbprint, Form::kPlain},
    {"resourceGroupName", Azure::kResourceGroupName, Form::kPlain},
    {"storageAccountName", Azure::kStorageAccountName, Form::kPlain},
};

constexpr TextMember kTarnelTexts[] = {
    {"container", Tarnel::kContainer, Form::kPlain},
    {"serviceEndpoint", Tarnel::kServiceEndpoint, Form::kPlain},
    {"serviceScope", Tarnel::kServiceScope, Form::kPlain},
    {"tarnelToken", Tarnel::kTarnelToken, Form::kDecodedEnciphered},
};

// A plain text whose field is set even when the document lacks it, unlike a TextMember, whose
// field then stays unset.
struct DefaultedText {
    const char* key;
    FieldId field;
    const char* fallback;
};

// The storage fallback is a bare host suffix, while the other two are full addresses with a scheme
// and a closing slash.
constexpr DefaultedText kEndpointTexts[] = {
    {"activeDirectoryEndpoint", Endpoints::kActiveDirectoryEndpoint, amhx::cloud::kActiveDirectoryEndpoint},
    {"storageEndpoint", Endpoints::kStorageEndpoint, amhx::cloud::kBlobStorageHostSuffix},
    {"resourceManagerEndpoint", Endpoints::kResourceManagerEndpoint, amhx::cloud::kResourceManagerEndpoint},
};

// The member object; null when it is missing or not an object.
const json* objectOf(const json& parent, const char* key) {
    // A missing member and one of another type both give null, so a caller that must tell them
    // apart has to look the key up itself, as readAzure does for the endpoints. The pointer leads
    // into parent and is valid only while the parsed document lives.
    const auto it = parent.find(key);
    return it != parent.end() && it->is_object() ? &*it : nullptr;
}

// The member's text, empty when missing; false when it is not a text.
bool textOf(const json& parent, const char* key, std::string& text) {
    // Clearing first keeps a reused string from passing an earlier value off as this member's.
    text.clear();
    const auto it = parent.find(key);
    if (it == parent.end()) return true;
    // A member that is present as JSON null is found but is not a string, so it fails here instead
    // of counting as missing.
    if (!it->is_string()) return false;
    text = it->get<std::string>();
    return true;
}

// The member's integer, nothing when missing; false when it is not an integer.
bool integerOf(const json& parent, const char* key, std::optional<long long>& value) {
    value.reset();
    const auto it = parent.find(key);
    if (it == parent.end()) return true;
    // 4 passes, but 4.0, "4" and true do not: the JSON library keeps integers apart from
    // floating-point numbers, texts and booleans.
    if (!it->is_number_integer()) return false;
    value = it->get<long long>();
    return true;
}

Outcome encipher(EvDebug& log, const char* what, const std::string& clear, std::string& stored) {
    if (const unsigned long rc = amhx::cloud::encipherSecret(clear, stored); rc != 0) {
        log.Error(kTag, "Error: Failed to encrypt %s. ErrorCode[%lu]", what, rc);
        return Outcome::kNotEnciphered;
    }
    return Outcome::kRead;
}

// The stored form of a text member in its form.
Outcome storedText(EvDebug& log, const TextMember& member, const std::string& text, std::string& stored) {
    if (member.form == Form::kPlain) {
        stored = text;
        return Outcome::kRead;
    }
    // Only the decoded form goes on past this line. Its Base64 text is checked before enciphering,
    // so a malformed secret ends as kInvalid and not as an enciphering error.
    if (member.form == Form::kEnciphered) return encipher(log, member.key, text, stored);
    std::string decoded;
    if (!ZKCloudAuthLib::base64decode(text, decoded)) return Outcome::kInvalid;
    return encipher(log, member.key, decoded, stored);
}

// Sets each non-empty text member on into.
Outcome readTexts(EvDebug& log, const json& object, std::span<const TextMember> members, VLMessageBase& into) {
    for (const TextMember& member : members) {
        std::string text, stored;
        if (!textOf(object, member.key, text)) return Outcome::kInvalid;
        // Skipping here leaves the field unset. Without it an empty secret would go on to be
        // enciphered and stored as if the document had given one.
        if (text.empty()) continue;
        if (Outcome outcome = storedText(log, member, text, stored); outcome != Outcome::kRead) return outcome;
        into.setText(member.field, std::move(stored));
    }
    return Outcome::kRead;
}

// Sets each text member on into, its fallback when missing or empty.
bool readDefaultedTexts(const json* object, std::span<const DefaultedText> members, VLMessageBase& into) {
    for (const DefaultedText& member : members) {
        std::string text;
        // Without an object the test stops at once, text stays empty and each row takes its
        // fallback. With an object, one member of a wrong type fails the whole group.
        if (object && !textOf(*object, member.key, text)) return false;
        into.setText(member.field, text.empty() ? member.fallback : text);
    }
    return true;
}

// The number member on into: its value, or fallback when missing (nothing set without one).
bool readNumber(const json& object, const char* key, std::optional<long long> fallback, VLMessageBase& into,
                FieldId field) {
    std::optional<long long> value;
    if (!integerOf(object, key, value)) return false;
    // The fallback replaces only a missing number: with a fallback of 2, an explicit 0 is stored
    // as 0 and a missing member as 2. With no fallback the field stays unset.
    if (!value) value = fallback;
    if (value) into.setNumber(field, *value);
    return true;
}

// Reads the login into a record of its own and hands it to info only at the end, so a bad password
// leaves info without a user record.
Outcome readUser(EvDebug& log, const json& record, App::CredentialRecordInfo& info) {
    auto user = std::make_unique<User>();
    std::string name, password;
    if (!textOf(record, "userName", name) || !textOf(record, "password", password)) return Outcome::kInvalid;
    // createCredential later builds the new record's name from this text, so a document without a
    // user name gives a name that begins with "N/A_".
    user->setText(User::kUserName, name.empty() ? kNoUserName : name);
    if (!password.empty()) {
        std::string decoded, stored;
        if (!ZKCloudAuthLib::base64decode(password, decoded)) return Outcome::kInvalid;
        if (Outcome outcome = encipher(log, "password", decoded, stored); outcome != Outcome::kRead) return outcome;
        // The password travels from Base64 text to its decoded form, to the enciphered form and
        // back to Base64 text. The encryption type is set only along with a password, so a record
        // without one carries neither field.
        user->setText(User::kPassword, ZKCloudAuthLib::base64encode(stored));
        user->setNumber(User::kPasswordEncryptType, User::kEncryptedPassword);
    }
    info.setRecord(App::CredentialRecordInfo::kUserPassword, std::move(user));
    return Outcome::kRead;
}

// Fills a local record and attaches it to additional as the last step, so any failure on the way
// drops the partly filled record.
Outcome readAzure(EvDebug& log, const json& azure, App::AdditionalCredInfo& additional) {
    auto info = std::make_unique<Azure>();
    if (!readNumber(azure, "authType", kDefaultAuthType, *info, Azure::kAuthType)) return Outcome::kInvalid;
    if (Outcome outcome = readTexts(log, azure, kAzureTexts, *info); outcome != Outcome::kRead) return outcome;
    std::string environment;
    if (!textOf(azure, "environment", environment)) return Outcome::kInvalid;
    info->setText(Azure::kEnvironment, environment.empty() ? kDefaultEnvironment : environment);
    const auto endpointsMember = azure.find("endpoints");
    const json* endpointsObject = objectOf(azure, "endpoints");
    // Missing endpoints are fine and give the three defaults. Endpoints that are present but not
    // an object, such as a text or null, make the document invalid, which objectOf alone could not
    // tell.
    if (endpointsMember != azure.end() && !endpointsObject) return Outcome::kInvalid;
    auto endpoints = std::make_unique<Endpoints>();
    if (!readDefaultedTexts(endpointsObject, kEndpointTexts, *endpoints)) return Outcome::kInvalid;
    info->setRecord(Azure::kEndpoints, std::move(endpoints));
    additional.setRecord(App::AdditionalCredInfo::kAzureCredInfo, std::move(info));
    return Outcome::kRead;
}

Outcome readTarnel(EvDebug& log, const json& tarnel, App::AdditionalCredInfo& additional) {
    auto info = std::make_unique<Tarnel>();
    // There is no default here: a document without cloudDeviceType leaves the field unset, so a
    // reader of the record can see that it was not given.
    if (!readNumber(tarnel, "cloudDeviceType", std::nullopt, *info, Tarnel::kCloudDeviceType))
        return Outcome::kInvalid;
    if (Outcome outcome = readTexts(log, tarnel, kTarnelTexts, *info); outcome != Outcome::kRead) return outcome;
    additional.setRecord(App::AdditionalCredInfo::kTarnelCredInfo, std::move(info));
    return Outcome::kRead;
}

// The record, azureCredInfo and tarnelCredInfo objects are all required. info is filled in steps:
// when the Azure part fails, the user record and the record type are already set, so a caller may
// use info only after success.
Outcome readDocument(EvDebug& log, const json& document, App::CredentialRecordInfo& info) {
    const json* record = objectOf(document, "record");
    if (!record) return Outcome::kInvalid;
    if (Outcome outcome = readUser(log, *record, info); outcome != Outcome::kRead) return outcome;
    if (!readNumber(document, "recordType", kDefaultRecordType, info, App::CredentialRecordInfo::kRecordType))
        return Outcome::kInvalid;
    const json* additional = objectOf(document, "additionalInformation");
    const json* azure = additional ? objectOf(*additional, "azureCredInfo") : nullptr;
    if (!azure) return Outcome::kInvalid;
    auto additionalInfo = std::make_unique<App::AdditionalCredInfo>();
    if (Outcome outcome = readAzure(log, *azure, *additionalInfo); outcome != Outcome::kRead) return outcome;
    // additional cannot be null here, because azure was found through it.
    const json* tarnel = objectOf(*additional, "tarnelCredInfo");
    if (!tarnel) return Outcome::kInvalid;
    if (Outcome outcome = readTarnel(log, *tarnel, *additionalInfo); outcome != Outcome::kRead) return outcome;
    info.setRecord(App::CredentialRecordInfo::kAdditionalInfo, std::move(additionalInfo));
    return Outcome::kRead;
}

}  // namespace

int AMTarnel::parseJSON(const std::string& text, App::CredentialRecordInfo& record) {
    // With exceptions switched off, malformed text comes back as a discarded value, which the next
    // line tests. Valid JSON that is not an object, such as an array, is also reported as
    // kNotJson.
    const json document = json::parse(text, nullptr, false);
    if (document.is_discarded() || !document.is_object()) return kNotJson;
    const Outcome outcome = readDocument(m_log, document, record);
    if (outcome == Outcome::kInvalid)
        m_log.Error(kTag, "Error: Invalid response received [%s]", amhx::cloud::kDocumentNotLogged);
    return outcome == Outcome::kRead ? kSuccess : kFailed;
}
