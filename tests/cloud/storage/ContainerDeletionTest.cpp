// Deleting a provisioned container: on the service first, then its credential
// record, which stays when the service call fails.
#include <gtest/gtest.h>

#include "platform/db/DBFaults.h"
#include "tests/cloud/requests/TarnelRequestFixture.h"

namespace tarnel::test {
namespace {

// These tests run AMTarnel::deleteStorage and then look at the returned code, the log, the
// requests the stub received and the row left in APP_CredentialRecord. Most insert a row with
// addCredentialRecord, pass its id to container(), which builds the record to delete, and count
// the row afterwards. Together they pin the order of the work: check the record, initialise the
// client, send the DELETE, remove the credential row. A step that fails must leave the later ones
// undone.
constexpr const char* kContainerPath = "/api/storage/container";

// The credential id is a long long, though addCredentialRecord returns an int, so that a test can
// pass a value too wide for the column.
std::unique_ptr<App::TarnelStorageContainer> container(const std::string& account, const std::string& name,
                                                       long long credentialId) {
    auto record = std::make_unique<App::TarnelStorageContainer>();
    record->setText(App::TarnelStorageContainer::kStorageAccountName, account);
    record->setText(App::TarnelStorageContainer::kContainerName, name);
    record->setText(App::TarnelStorageContainer::kApplicationId, "app1");
    record->setNumber(App::TarnelStorageContainer::kCredentialId, credentialId);
    return record;
}

class TarnelContainerDeletion : public TarnelRequestFixture {
protected:
    // The new id is read back by name, so each name must be new to the catalogue. The name is
    // pasted into the SQL text and must hold no single quote.
    int addCredentialRecord(const std::string& name) {
        EXPECT_EQ(catalog.exec("INSERT INTO APP_CredentialRecord (name, userName) VALUES ('" + name + "', 'u')"), 0);
        return static_cast<int>(catalog.scalar("SELECT id FROM APP_CredentialRecord WHERE name = '" + name + "'"));
    }
    long long credentialRecords(int id) {
        return catalog.scalar("SELECT COUNT(*) FROM APP_CredentialRecord WHERE id = " + std::to_string(id));
    }
};

// So is one whose credential id does not fit its column.
TEST_F(TarnelContainerDeletion, ContainerWithoutNameIsRefusedBeforeTheClientInitialises) {
    // Without the parameter the client cannot initialise, and a complete record then gives 2.
    // Getting 186 here shows that the record is checked first.
    TarnelEnvironment env(catalog, {.setParameter = false});
    AMTarnel tarnel;
    EXPECT_EQ(tarnel.deleteStorage(*container("acct1", "", 4)), 186);
    EXPECT_EQ(tarnel.deleteStorage(App::TarnelStorageContainer()), 186);
    EXPECT_TRUE(log.contains("Error: Missing storage details"));
    // A credential too wide for its column names no record: never the record of its low half.
    const int credentialId = addCredentialRecord("cred-kept");
    // For a row with id 5 the value is 4294967301, whose low 32 bits are 5 again. Cut to an int,
    // it would pick the row just added, so that row is counted next.
    EXPECT_EQ(tarnel.deleteStorage(*container("acct1", "c1", (1LL << 32) + credentialId)), 186);
    EXPECT_EQ(credentialRecords(credentialId), 1);
    EXPECT_TRUE(log.contains("does not fit its column"));
    EXPECT_FALSE(log.contains("tarnel info id")) << "initialised";
    EXPECT_TRUE(stub.requests().empty());
}

TEST_F(TarnelContainerDeletion, CredentialGoesOnlyAfterTheServiceDeletedTheContainer) {
    struct Case {
        const char* name;
        std::vector<TarnelServiceStub::Answer> answers;
        bool credentialFails;
        int code;
        bool credentialKept;
        std::string line;  // {id} stands for the credential id
    };
    // A 507 gives 20208 and keeps the row. In the last case the service has already deleted the
    // container when the row's removal fails, so the result is 2 and the row stays.
    const Case cases[] = {
        {"deleted", {{200, R"({"deleted":1})"}}, false, 0, false,
         "Successfully deleted Tarnel storage for storageAccount [acct\"1], container [c1]"},
        {"service out of storage", {{507, R"({"message":"busy"})"}}, false, 20208, true,
         "Error: Failed to delete storage for storageAccount [acct\"1], container [c1]. Error[20208 : ]"},
        {"credential cannot be deleted", {{200, "{}"}}, true, 2, true,
         "Error: Failed to delete credentail [{id}]. ErrorCode[2]"},
    };
    TarnelEnvironment env(catalog);
    for (const auto& c : cases) {
        const int credentialId = addCredentialRecord(std::string("cred-") + c.name);
        stub.answer("DELETE", kContainerPath, c.answers);
        if (c.credentialFails) zk::db::faults::injectNext(zk::db::faults::Point::Call, 2019, "AppDeleteCMCredentials");
        AMTarnel tarnel;
        EXPECT_EQ(tarnel.deleteStorage(*container("acct\"1", "c1", credentialId)), c.code) << c.name;
        EXPECT_EQ(credentialRecords(credentialId), c.credentialKept ? 1 : 0) << c.name;
        std::string line = c.line;
        // The id exists only after the insert, so it replaces the four characters of the
        // placeholder here.
        if (auto at = line.find("{id}"); at != std::string::npos) line.replace(at, 4, std::to_string(credentialId));
        EXPECT_TRUE(log.contains(line)) << c.name;
    }
    const auto requests = requestsTo(kContainerPath);
    // Three cases make exactly three requests: the 507 is not tried again, and the failing
    // credential removal comes after its request.
    ASSERT_EQ(requests.size(), std::size(cases));
    for (const auto& request : requests) {
        EXPECT_EQ(request.method, "DELETE");
        // The quote in the account name arrives escaped in the JSON body, while the expected log
        // lines above hold it bare.
        EXPECT_EQ(request.body,
                  R"({"containers":[{"storageAccountName":"acct\"1","container":"c1","applicationId":"app1"}]})");
        EXPECT_TRUE(request.headersPresent && request.signatureMatches) << request.fault;
    }
}

// The service finds the container only by its names as stored: none of their bytes is replaced.
TEST_F(TarnelContainerDeletion, NamesReachTheServiceAsStored) {
    TarnelEnvironment env(catalog);
    auto record = container("acct#1", "c@1!", addCredentialRecord("cred-names"));
    record->setText(App::TarnelStorageContainer::kApplicationId, "app~1\xc3\xa9");
    AMTarnel tarnel;
    EXPECT_EQ(tarnel.deleteStorage(*record), 0);
    const auto requests = requestsTo(kContainerPath);
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].body, "{\"containers\":[{\"storageAccountName\":\"acct#1\",\"container\":\"c@1!\","
                                "\"applicationId\":\"app~1\xc3\xa9\"}]}");
}

TEST_F(TarnelContainerDeletion, AClientThatCannotInitialiseKeepsContainerAndCredential) {
    TarnelEnvironment env(catalog, {.setParameter = false});
    const int credentialId = addCredentialRecord("cred-uninitialised");
    AMTarnel tarnel;
    // This record is complete, so it passes the check that gives 186 and stops at the
    // initialisation with 2.
    EXPECT_EQ(tarnel.deleteStorage(*container("acct1", "c1", credentialId)), 2);
    EXPECT_EQ(credentialRecords(credentialId), 1);
    EXPECT_TRUE(stub.requests().empty());
}

}  // namespace
}  // namespace tarnel::test
