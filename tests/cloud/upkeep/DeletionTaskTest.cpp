// Deleting a device's container: the task queued with the container record,
// and the task run against the service.
#include <gtest/gtest.h>

#include <string>

#include "platform/db/DBFaults.h"
#include "platform/mm/MMTaskDB.h"
#include "tests/cloud/upkeep/UpkeepFixture.h"

namespace zk::test::upkeep {
namespace {

constexpr const char* kContainerPath = "/api/storage/container";

class DeletionTaskTest : public ReadiedUpkeepFixture {
protected:
    void SetUp() override {
        ReadiedUpkeepFixture::SetUp();
        // Device 7 has credential 70, and its container texts differ from one another, so a
        // swapped field is noticed in the task and in the request.
        addProvisioned(catalog, {7, 70, "c7", "acct7", "app7"});
    }
    long long tasks() const { return catalog.scalar("SELECT count(*) FROM MMTask"); }
    std::string taskText() const { return catalog.text("SELECT TaskText FROM MMTask WHERE TaskType = 3"); }
    long long credentials(int id) const {
        return catalog.scalar("SELECT count(*) FROM APP_CredentialRecord WHERE id = " + std::to_string(id));
    }
};

TEST_F(DeletionTaskTest, QueuingStoresTheContainerRecordInATaskOfType3) {
    // A device without provisioned storage is no error: the call returns 0, queues nothing and
    // leaves just an information line.
    EXPECT_EQ(client.deleteStorage(8), 0);
    EXPECT_EQ(tasks(), 0);
    EXPECT_TRUE(log.contains("Info: No Tarnel Storage found"));

    ASSERT_EQ(client.deleteStorage(7), 0);
    ASSERT_EQ(tasks(), 1);
    App::TarnelStorageContainer queued;
    ASSERT_EQ(queued.unserializeXml(taskText()), 0) << taskText();
    // Whatever runs the task reads the container by the record's own field
    // numbers: texts shown quoted, the credential id a number.
    struct Field {
        const char* name;
        int index;
        int tag;
        std::string value;
    };
    // The indexes and tags are written out as numbers and not taken from the record's constants,
    // so renumbering a field breaks this test. Tasks that are already queued would become
    // unreadable in the same way.
    const Field fields[] = {
        {"storage account name", 1, 1, "'acct7'"},
        {"container name", 2, 2, "'c7'"},
        {"application id", 3, 3, "'app7'"},
        {"credential id", 4, 4, "70"},
    };
    for (const Field& f : fields) {
        std::string value = "-";
        // The number is tried first and texts are put in quotes, so a credential id stored as text
        // would come out as '70' and not match 70. A field of neither kind stays "-".
        if (const long long* number = queued.number({f.index, f.tag})) {
            value = std::to_string(*number);
        } else if (const std::string* text = queued.text({f.index, f.tag})) {
            value = "'" + *text + "'";
        }
        EXPECT_EQ(value, f.value) << f.name << " in " << taskText();
    }
    // Queuing works on the catalogue alone; the service is first contacted when the task runs.
    EXPECT_TRUE(stub.requests().empty());
}

TEST_F(DeletionTaskTest, QueuingFailures) {
    // Both failures return 2 and the specific code goes to the log only. The injected fault
    // applies to one call, so the second deleteStorage gets past the read and fails at the insert.
    zk::db::faults::injectNext(zk::db::faults::Point::Call, 2001, "MMGetTarnelStorage");
    EXPECT_EQ(client.deleteStorage(7), 2);
    EXPECT_TRUE(log.contains("Error: Failed to get Tarnel storage info for device[7]. ErrorCode[2001]"));
    MMTaskDB::failNextInsert(1025, "busy");
    EXPECT_EQ(client.deleteStorage(7), 2);
    EXPECT_TRUE(log.contains("Error: Failed to submit task to cleanup Tarnel storage. ErrorCode[1025]."));
    EXPECT_EQ(tasks(), 0);
}

TEST_F(DeletionTaskTest, TheTaskDeletesTheContainerThenItsCredential) {
    ASSERT_EQ(client.deleteStorage(7), 0);
    // A new client runs the task, so everything it needs has to come from the task text and its
    // own initialisation, not from the client that queued it.
    const MMTaskReturn result = AMTarnel().cleanupTarnelStorage(taskText());
    EXPECT_EQ(result.errorCode, 0);
    EXPECT_EQ(result.status, 1);
    // Success is errorCode 0 together with status 1, whereas the unreadable text in TaskFailures
    // gives an error code with status 0.
    EXPECT_EQ(result.value, 0);
    const auto sent = requestsTo(kContainerPath);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].method, "DELETE");
    EXPECT_EQ(sent[0].body,
              R"({"containers":[{"storageAccountName":"acct7","container":"c7","applicationId":"app7"}]})");
    EXPECT_TRUE(sent[0].signatureMatches) << sent[0].fault;
    // The credential goes along with the container.
    EXPECT_EQ(credentials(70), 0);
}

TEST_F(DeletionTaskTest, TaskFailures) {
    const MMTaskReturn unreadable = client.cleanupTarnelStorage("{30.3182|1.1=\"acct7\";}");
    EXPECT_EQ(unreadable.errorCode, 44023);
    EXPECT_EQ(unreadable.status, 0);
    EXPECT_TRUE(
        log.contains("Failed to unserialize App::TarnelStorageContainer. Input XML:[{30.3182|1.1=\"acct7\";}]."));

    ASSERT_EQ(client.deleteStorage(7), 0);
    // Three refusals are queued for the container path; once they are used up the stub answers 200
    // again.
    stub.answer("DELETE", kContainerPath, {{500, "{}"}, {500, "{}"}, {500, "{}"}});
    EXPECT_EQ(client.cleanupTarnelStorage(taskText()).errorCode, 261);
    EXPECT_TRUE(log.contains("Failed to delete Tarnel Storage with error [44220]"));
    // The credential must outlive a failed deletion, because a later run of the task still has the
    // container to delete.
    EXPECT_EQ(credentials(70), 1);

    // Now the service accepts the deletion and removing the credential fails. The task reports the
    // same 261, so the code alone does not tell which of the two steps failed.
    zk::db::faults::injectNext(zk::db::faults::Point::Call, 2001, "AppDeleteCMCredentials");
    EXPECT_EQ(client.cleanupTarnelStorage(taskText()).errorCode, 261);
    // Of the four requests over both runs, three were answered with 500 and the last with the
    // stub's default 200.
    EXPECT_EQ(requestsTo(kContainerPath).size(), 4u);
    EXPECT_EQ(credentials(70), 1);
}

}  // namespace
}  // namespace zk::test::upkeep
