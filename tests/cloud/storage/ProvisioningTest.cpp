// Provisioning a container for an offered combination: the checks against
// the offer, the storage record and mount path it fills, and the container
// deleted again when its credential cannot be saved.
#include <gtest/gtest.h>

#include "platform/db/DBFaults.h"
#include "tests/cloud/requests/TarnelRequestFixture.h"
#include "tests/cloud/storage/StorageRecords.h"

namespace tarnel::test {
namespace {

// These tests run AMTarnel::provisionStorage against scripted service answers. A call first asks
// kInfoPath for the offer, checks the requested combination against it, posts the choice to
// kProvisionPath, saves the returned credential in the catalogue and then fills the storage and
// container records. The fixture queues good answers for both paths, and a test replaces an answer
// or injects a database fault to stop the sequence at one step. The stub's request lists show how
// far a call came, and a DELETE to kContainerPath is expected just when the credential could not
// be saved.
constexpr const char* kInfoPath = "/api/provision/storage/information";
constexpr const char* kProvisionPath = "/api/provision/storage";
constexpr const char* kContainerPath = "/api/storage/container";
// Type 100042 is listed twice on purpose: its first entry has just east, class 1 and replication
// 3, while the second also has west, class 2 and replication 2. A search that went on to the
// second entry would accept what the tests expect to be refused. Type 100043 has no class list,
// and its region names hold a quote and a # to test how names are written.
constexpr const char* kOffer = R"({"storageInformation":[
  {"type":100041,"region":[{"name":"east","displayName":"EAST"},{"name":"west","displayName":"WEST"}],
   "storageClass":[1,2,3],"replication":2},
  {"type":100042,"region":[{"name":"east","displayName":"EAST"}],"storageClass":[1],"replication":3},
  {"type":100042,"region":[{"name":"east","displayName":"EAST"},{"name":"west","displayName":"WEST"}],
   "storageClass":[1,2],"replication":2},
  {"type":100043,"region":[{"name":"ea\"st","displayName":"EA\"ST"},{"name":"south#1","displayName":"SOUTH"}],
   "replication":1}]})";
constexpr const char* kSecret = "container-secret-1";
// The answers carry the password in this form. SetUp registers both forms, so that the check after
// each test finds either one in a log line.
constexpr const char* kSecretBase64 = "Y26huGVdnaUxWKRjU5OczI6k";
// The credential documents of provisioned containers; each has a user name of
// its own, since credential records made in one second are told apart by it.
std::vector<TarnelServiceStub::Answer> provisionedAnswers() {
    std::vector<TarnelServiceStub::Answer> answers;
    // The raw string is closed and reopened around the number, giving user0 to user19. Twenty
    // answers are more than any test here uses; the longest table provisions five times.
    for (int i = 0; i < 20; ++i)
        answers.push_back({200, R"({"record":{"userName":"user)" + std::to_string(i) + R"(","password":")" +
                                    kSecretBase64 +
                                    R"("},"recordType":4,"additionalInformation":{"azureCredInfo":)"
                                    R"({"applicationId":"app1","storageAccountName":"acct1"},)"
                                    R"("tarnelCredInfo":{"container":"c1","cloudDeviceType":7}}})"});
    return answers;
}
// It differs from the 7 in the service's answers, so a test can tell the type moved to
// kPriorDeviceType from the new one.
constexpr long long kDeviceTypeOnEntry = 59;

// The storage record of a request: the user name, password and device type a caller gives.
std::unique_ptr<App::Storage> storageFor(const StorageSpec& spec) {
    auto storage = std::make_unique<App::Storage>();
    auto userPassword = std::make_unique<App::UserPassword>();
    // On success this name becomes the tail of the mount path, which then takes its place in the
    // same field. The password is expected to stay as it is.
    userPassword->setText(App::UserPassword::kUserName, "lib7");
    userPassword->setText(App::UserPassword::kPassword, "lib7-access");
    storage->setRecord(App::Storage::kUserPassword, std::move(userPassword));
    storage->setNumber(App::Storage::kCloudDeviceType, kDeviceTypeOnEntry);
    storage->setRecord(App::Storage::kRequestedStorage, storageInfo(spec));
    return storage;
}

// A missing record and an unset field both give a marker text, so a failed expectation prints it
// instead of following a null pointer.
std::string textOf(const VLMessageBase* record, VLMessageBase::FieldId field) {
    const std::string* text = record ? record->text(field) : nullptr;
    return text ? *text : "(unset)";
}

// Returns -1 for a missing record or an unset field; the test of the unsaved credential relies on
// that value.
long long numberOf(const VLMessageBase* record, VLMessageBase::FieldId field) {
    const long long* number = record ? record->number(field) : nullptr;
    return number ? *number : -1;
}

class TarnelProvisioning : public TarnelRequestFixture {
protected:
    void SetUp() override {
        extraSecrets = {kSecret, kSecretBase64};
        // The longest table asks for the offer 13 times, once for each case that is not
        // incomplete, so twenty answers suffice.
        stub.answer("POST", kInfoPath, std::vector<TarnelServiceStub::Answer>(20, {200, kOffer}));
        stub.answer("POST", kProvisionPath, provisionedAnswers());
    }

    // The catalogue and the stub belong to the base class and are therefore built before this
    // member and destroyed after it.
    TarnelEnvironment env{catalog};
};

TEST_F(TarnelProvisioning, OnlyOfferedCombinationsAreProvisioned) {
    // The verdict fixes the traffic of a case: kSent makes one information and one provision
    // request, kNotOffered stops after the information request, and kIncomplete stops before any
    // request.
    enum Verdict { kSent, kNotOffered, kIncomplete };
    using Classes = std::optional<std::vector<int>>;
    struct Case {
        const char* name;
        StorageSpec requested;
        Verdict verdict;
        const char* body = "";
    };
    // The wide type is 4295067337, which cut to 32 bits would be the offered 100041. Class 0 and
    // replication 1 pass although that type lists classes 1 to 3 and replication 2. Of the lists
    // {2, 4} and {2, 5} and the regions east and north, just the first entries are checked and
    // sent, so the unoffered ones do no harm. An absent list is sent as 0, but a list that is set
    // and empty makes the request incomplete.
    const Case cases[] = {
        {"type not offered", {100045, {"east"}}, kNotOffered},
        {"type offered only in its low 32 bits", {(1LL << 32) + 100041, {"east"}}, kNotOffered},
        {"region not offered", {100041, {"north"}}, kNotOffered},
        {"class 0 and replication 1 need no offer",
         {100041, {"west"}, Classes{{0}}, Classes{{1}}},
         kSent,
         R"({"storagePoolName":"Storage","type":100041,"region":"west","storageClass":0,"replication":1})"},
        {"offered class and replication; only the first entries count",
         {100041, {"east", "north"}, Classes{{2, 4}}, Classes{{2, 5}}},
         kSent,
         R"({"storagePoolName":"Storage","type":100041,"region":"east","storageClass":2,"replication":2})"},
        {"class not offered", {100041, {"east"}, Classes{{4}}}, kNotOffered},
        {"replication not offered", {100041, {"east"}, std::nullopt, Classes{{3}}}, kNotOffered},
        {"first entry of the type decides: region", {100042, {"west"}}, kNotOffered},
        {"first entry of the type decides: class", {100042, {"east"}, Classes{{2}}}, kNotOffered},
        {"first entry of the type decides: replication", {100042, {"east"}, std::nullopt, Classes{{2}}}, kNotOffered},
        {"no type: the first type; no lists: 0",
         {std::nullopt, {"west"}},
         kSent,
         R"({"storagePoolName":"Storage","type":100041,"region":"west","storageClass":0,"replication":0})"},
        {"region sent escaped",
         {100043, {"ea\"st"}},
         kSent,
         R"({"storagePoolName":"Storage","type":100043,"region":"ea\"st","storageClass":0,"replication":0})"},
        {"region sent with every byte of its name",
         {100043, {"south#1"}},
         kSent,
         R"({"storagePoolName":"Storage","type":100043,"region":"south#1","storageClass":0,"replication":0})"},
        {"no region", {100041, {}}, kIncomplete},
        {"class list set but empty", {100041, {"east"}, Classes{std::vector<int>{}}}, kIncomplete},
        {"replication list set but empty", {100041, {"east"}, std::nullopt, Classes{std::vector<int>{}}}, kIncomplete},
    };
    for (const auto& c : cases) {
        // The stub keeps the requests of earlier cases, so each case is judged by the difference
        // from these counts.
        const size_t infoBefore = requestsTo(kInfoPath).size();
        const size_t provisionBefore = requestsTo(kProvisionPath).size();
        // Otherwise the error line of an earlier refusal would still be found in a case that
        // succeeds.
        log.clear();
        AMTarnel tarnel;
        auto storage = storageFor(c.requested);
        App::TarnelStorageContainer container;
        EXPECT_EQ(tarnel.provisionStorage(*storage, container), c.verdict == kSent ? 0 : 186) << c.name;
        EXPECT_EQ(log.contains("Error: Invalid parameters passed for provisioning storage"), c.verdict != kSent)
            << c.name;
        EXPECT_EQ(requestsTo(kInfoPath).size() - infoBefore, c.verdict == kIncomplete ? 0u : 1u) << c.name;
        const auto provisions = requestsTo(kProvisionPath);
        // This must stop the test on a mismatch, because back() below needs at least one request.
        ASSERT_EQ(provisions.size() - provisionBefore, c.verdict == kSent ? 1u : 0u) << c.name;
        if (c.verdict == kSent) {
            EXPECT_EQ(provisions.back().body, c.body) << c.name;
        }
    }
}

TEST_F(TarnelProvisioning, StorageRecordReceivesTheContainerItsCredentialAndTheMountPath) {
    using Classes = std::optional<std::vector<int>>;
    struct Case {
        Classes classes;
        const char* mountPath;
    };
    // The path joins the host, an optional @ part, the account from the answer and the caller's
    // user name. The number after @ is not the class itself: class 3 gives @5 and class 2 gives
    // @2, while class 0 and an absent list give no @ part at all.
    const Case cases[] = {
        {Classes{{3}}, "blob.core.windows.net@5//acct1|-|__ZKCREDID__lib7"},
        {Classes{{2}}, "blob.core.windows.net@2//acct1|-|__ZKCREDID__lib7"},
        {Classes{{0}}, "blob.core.windows.net//acct1|-|__ZKCREDID__lib7"},
        {std::nullopt, "blob.core.windows.net//acct1|-|__ZKCREDID__lib7"},
    };
    for (const auto& c : cases) {
        AMTarnel tarnel;
        auto storage = storageFor({100041, {"east"}, c.classes});
        App::TarnelStorageContainer container;
        ASSERT_EQ(tarnel.provisionStorage(*storage, container), 0) << c.mountPath;

        // Each round saves one more credential, so the highest id is taken as that of the row just
        // written. The container record and the storage record must both name it.
        const long long credentialId = catalog.scalar("SELECT MAX(id) FROM APP_CredentialRecord");
        EXPECT_GT(credentialId, 0);
        EXPECT_EQ(textOf(&container, App::TarnelStorageContainer::kStorageAccountName), "acct1");
        EXPECT_EQ(textOf(&container, App::TarnelStorageContainer::kContainerName), "c1");
        EXPECT_EQ(textOf(&container, App::TarnelStorageContainer::kApplicationId), "app1");
        EXPECT_EQ(numberOf(&container, App::TarnelStorageContainer::kCredentialId), credentialId);
        EXPECT_EQ(numberOf(storage->record(App::Storage::kCredential), ZkEntities::CredentialEntity::kCredentialId),
                  credentialId);
        // The type given by the caller moves to the prior field before the 7 from the answer takes
        // its place.
        EXPECT_EQ(numberOf(storage.get(), App::Storage::kPriorDeviceType), kDeviceTypeOnEntry);
        EXPECT_EQ(numberOf(storage.get(), App::Storage::kCloudDeviceType), 7);
        EXPECT_EQ(textOf(storage.get(), App::Storage::kContainerName), "c1");
        EXPECT_EQ(textOf(storage->record(App::Storage::kUserPassword), App::UserPassword::kUserName), c.mountPath);
        EXPECT_TRUE(log.contains("Successfully provisioned storage"));
        // The caller reads the record by its numbers: record kinds and field pairs.
        std::string xml;
        storage->serializeXml(xml);
        const std::string filled = "<r type=\"30.3183\"><t f=\"2.2\">c1</t><r f=\"3.3\" type=\"20.0\"><t f=\"1.1\">" +
                                   std::string(c.mountPath) +
                                   "</t><t f=\"2.2\">lib7-access</t></r><r f=\"4.4\" type=\"18.149\"><n f=\"0.0\">" +
                                   std::to_string(credentialId) +
                                   "</n></r><n f=\"5.5\">7</n><n f=\"8.8\">59</n><r f=\"9.9\" type=\"30.3179\">";
        // Just the beginning is compared, up to the opening tag of field 9, because the requested
        // storage inside it differs from case to case.
        EXPECT_EQ(xml.substr(0, filled.size()), filled);
    }
    EXPECT_TRUE(requestsTo(kContainerPath).empty());
}

TEST_F(TarnelProvisioning, ContainerWhoseCredentialCannotBeSavedIsDeletedAgain) {
    // The deletion fails as well: provisioning still answers the credential's status.
    stub.answer("DELETE", kContainerPath, {{500, "{}"}, {500, "{}"}, {500, "{}"}});
    // The fault hits the saving of the credential, after the service has already provisioned the
    // container. Without the deletion that follows, the container would stay on the service with
    // no record of its credential.
    zk::db::faults::injectNext(zk::db::faults::Point::Call, 2019, "AppAddCMCredentials");
    AMTarnel tarnel;
    auto storage = storageFor({100041, {"east"}});
    App::TarnelStorageContainer container;
    EXPECT_EQ(tarnel.provisionStorage(*storage, container), 2);
    EXPECT_TRUE(log.contains("Error: Failed to save provision storage response. ErrorCode[2]"));
    const auto deletions = requestsTo(kContainerPath);
    // The number of deletion requests is left open, since the failing answers may lead to repeats;
    // the first one must name the container from the provision answer.
    ASSERT_FALSE(deletions.empty());
    EXPECT_EQ(deletions.front().body,
              R"({"containers":[{"storageAccountName":"acct1","container":"c1","applicationId":"app1"}]})");
    EXPECT_EQ(numberOf(&container, App::TarnelStorageContainer::kCredentialId), -1) << "no credential to name";
    // The environment keeps a credential row of its own, which is left out of the count.
    EXPECT_EQ(catalog.scalar("SELECT COUNT(*) FROM APP_CredentialRecord WHERE id <> " +
                             std::to_string(env.credentialId())),
              0);
    // The caller's user name is still in place: the mount path is not written when the credential
    // could not be saved.
    EXPECT_EQ(textOf(storage->record(App::Storage::kUserPassword), App::UserPassword::kUserName), "lib7");
}

TEST_F(TarnelProvisioning, FailedStepsAreLoggedAndPassedOn) {
    struct Case {
        const char* path;
        TarnelServiceStub::Answer answer;
        int code;
        const char* line;
    };
    // The cases fail one step later each time: the offer, the provision request, and the reading
    // of its answer. The last answer has status 200 but cannot be parsed, which gives 189.
    const Case cases[] = {
        {kInfoPath, {507, "{}"}, 20208, "Error: Failed to get storage info. ErrorCode[20208]"},
        {kProvisionPath, {507, "{}"}, 20208, "Error: Failed to provision storage. ErrorCode[20208]"},
        {kProvisionPath, {200, "no document"}, 189,
         "Error: Failed to unserialize provision storage response. ErrorCode[189]"},
    };
    for (const auto& c : cases) {
        // The first case works only if this answer comes ahead of the offers queued in SetUp, so
        // setting an answer has to displace the earlier ones for that path.
        stub.answer("POST", c.path, {c.answer});
        AMTarnel tarnel;
        auto storage = storageFor({100041, {"east"}});
        App::TarnelStorageContainer container;
        EXPECT_EQ(tarnel.provisionStorage(*storage, container), c.code) << c.line;
        EXPECT_TRUE(log.contains(c.line)) << c.line;
        // Puts a good offer back after the first case has replaced it, so that the later cases get
        // as far as the provision request.
        stub.answer("POST", kInfoPath, {{200, kOffer}});
    }
    // No deletion is sent even in the last case, where the unreadable answer gives no container to
    // name.
    EXPECT_TRUE(requestsTo(kContainerPath).empty());
}

// Builds its own objects because the fixture's environment comes with the parameter set.
TEST(TarnelProvisioningUninitialised, AClientThatCannotStartProvisionsNothing) {
    zk::test::TestCatalog catalog;
    TarnelServiceStub stub;
    zk::log::Capture log;
    TarnelEnvironment env(catalog, {.setParameter = false});
    AMTarnel tarnel;
    auto storage = storageFor({100041, {"east"}});
    App::TarnelStorageContainer container;
    // The request is complete and offered, so the 2 comes from the initialisation and not from the
    // parameter checks, which give 186.
    EXPECT_EQ(tarnel.provisionStorage(*storage, container), 2);
    EXPECT_TRUE(log.contains("Error: Failed to initialize Tarnel context. ErrorCode[2]"));
    EXPECT_TRUE(stub.requests().empty());
}

}  // namespace
}  // namespace tarnel::test
