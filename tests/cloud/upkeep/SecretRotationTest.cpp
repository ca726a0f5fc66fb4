// The secret rotation: the applications sent, the new secrets stored enciphered.
#include <gtest/gtest.h>

#include <string>

#include "cloud/TarnelSecret.h"
#include "platform/cloudauth/ZKCloudAuthLib.h"
#include "platform/db/DBFaults.h"
#include "platform/db/DBtran.h"
#include "tests/cloud/upkeep/UpkeepFixture.h"
#include "tests/support/ProcedureStandIn.h"

namespace zk::test::upkeep {
namespace {

// Drives the client's secret rotation against a stubbed service and a test catalogue. A test
// queues the service's replies for this path, calls rotateContainerAppSecret, then checks the
// return code, the request sent, the log and the passwords in the credential records. Those
// records start as "old", so a password that still reads "old" shows that no new secret was kept.
// Replies carry the secrets in Base64, while the catalogue holds them enciphered, so stored values
// are deciphered before they are compared.
constexpr const char* kApplicationsPath = "/api/storage/container/application";

class SecretRotationTest : public ReadiedUpkeepFixture {
protected:
    void SetUp() override {
        ReadiedUpkeepFixture::SetUp();
        addProvisioned(catalog, {7, 70, "c7", "acct7", "app7"});
        // The quote in this application id has to be escaped in the request's JSON, where it
        // appears as app\"8@east.
        addProvisioned(catalog, {8, 80, "c8", "acct8", "app\"8@east"});  // sent with every byte
        // The order matters: reply() takes index 2 for credential 70, and the tests pass index 3
        // for credential 80. Clear and Base64 forms are both listed because either one in the log
        // would give the secret away.
        extraSecrets = {"new-secret-7", "new-secret-8", ZKCloudAuthLib::base64encode("new-secret-7"),
                        ZKCloudAuthLib::base64encode("new-secret-8")};
    }
    // Only the second secret can be chosen. The first is good throughout, so a test can make the
    // reply fail after a valid entry.
    std::string reply(const std::string& secondSecret) const {
        return R"({"applications":[{"credentialId":70,"secret":")" + extraSecrets[2] +
               R"("},{"credentialId":80,"secret":")" + secondSecret + R"("}]})";
    }
    // EXPECT is used because gtest's ASSERT macros cannot be used in a function that returns a
    // value. After a failed decipher the test is marked failed but still goes on.
    std::string clearPassword(int credentialId) const {
        std::string clear;
        EXPECT_EQ(amhx::cloud::decipherSecret(password(catalog, credentialId), clear), 0);
        return clear;
    }
};

TEST_F(SecretRotationTest, PutsEveryApplicationAndStoresTheNewSecrets) {
    addProvisioned(catalog, {9, 90, "c9", "acct9", ""});  // no application: no secret to rotate
    stub.answer("PUT", kApplicationsPath, {{200, reply(extraSecrets[3])}});
    ASSERT_EQ(client.rotateContainerAppSecret(), 0);
    const auto sent = requestsTo(kApplicationsPath);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].method, "PUT");
    EXPECT_EQ(sent[0].body, R"({"applications":[{"applicationId":"app7","credentialId":70},)"
                            R"({"applicationId":"app\"8@east","credentialId":80}]})");
    EXPECT_TRUE(sent[0].headersPresent && sent[0].signatureMatches) << sent[0].fault;
    // A match here needs both steps to work: the Base64 from the reply decoded, and the result
    // enciphered in a form that decipherSecret can read back.
    EXPECT_EQ(clearPassword(70), "new-secret-7");
    EXPECT_EQ(clearPassword(80), "new-secret-8");
}

TEST_F(SecretRotationTest, TheProcedureGetsTheCredentialsXmlThenZeroAndZero) {
    ProcedureStandIn standIn("MMUpdateTarnelStorage", &recordingBody);
    stub.answer("PUT", kApplicationsPath, {{200, reply(extraSecrets[3])}});
    ASSERT_EQ(client.rotateContainerAppSecret(), 0);
    ASSERT_EQ(g_recordedInputs.size(), 1u);
    const auto& inputs = g_recordedInputs[0];
    ASSERT_EQ(inputs.size(), 4u);
    EXPECT_EQ(zk::db::asText(inputs[0]), "");
    // Searching backwards from position 0 can match only at the very start, so a result of 0 means
    // the text has this prefix. What follows the prefix is enciphered and is not compared.
    EXPECT_EQ(zk::db::asText(inputs[1]).rfind("<Credentials><credential credentialId=\"70\" password=\"ZKP1:", 0), 0u);
    EXPECT_EQ(zk::db::asInt64(inputs[2]), 0);
    EXPECT_EQ(zk::db::asInt64(inputs[3]), 0);
}

TEST_F(SecretRotationTest, NothingIsWrittenWhenASecretCannotBeStored) {
    // Credential 70 gets a good secret and credential 80 one of 1200 bytes, which is refused. That
    // 70 still reads "old" shows that one bad entry stops the write for the whole reply.
    stub.answer("PUT", kApplicationsPath, {{200, reply(ZKCloudAuthLib::base64encode(std::string(1200, 'k')))}});
    EXPECT_EQ(client.rotateContainerAppSecret(), 2);
    EXPECT_TRUE(log.contains("Error: Failed to parse app secret response. ErrorCode[2]"));
    EXPECT_EQ(password(catalog, 70), "old");
    EXPECT_EQ(password(catalog, 80), "old");
}

TEST_F(SecretRotationTest, FailuresBeforeAndAfterTheRequest) {
    // The caller gets the general code 2, while the database's own code, 2010, appears only in the
    // log.
    zk::db::faults::injectNext(zk::db::faults::Point::Fetch, 2010);
    EXPECT_EQ(client.rotateContainerAppSecret(), 2);
    EXPECT_TRUE(log.contains("Error: Failed to get Tarnel storage info. ErrorCode[2010]"));
    EXPECT_TRUE(stub.requests().empty());

    // Two replies for two calls: the 507 ends the first as 20208, and the 200 lets the second get
    // as far as the catalogue write.
    stub.answer("PUT", kApplicationsPath, {{507, "{}"}, {200, reply(extraSecrets[3])}});
    EXPECT_EQ(client.rotateContainerAppSecret(), 20208);
    EXPECT_TRUE(log.contains("Error: Failed to rotate app secret. Error[20208 : ]"));
    zk::db::faults::injectNext(zk::db::faults::Point::Call, 2001, "MMUpdateTarnelStorage");
    EXPECT_EQ(client.rotateContainerAppSecret(), 2);
    EXPECT_TRUE(
        log.contains("Error: Failed to update tarnel storage credentials [(document not logged)]. ErrorCode[2001]"));
    EXPECT_EQ(password(catalog, 70), "old");
    stub.answer("PUT", kApplicationsPath, {{200, reply(extraSecrets[3])}});
    // Here the procedure itself runs and the commit after it fails, so the old password shows that
    // the write did not outlast the failed commit.
    zk::db::faults::injectNext(zk::db::faults::Point::Commit, 2002);
    EXPECT_EQ(client.rotateContainerAppSecret(), 2);
    EXPECT_TRUE(
        log.contains("Error: Failed to update tarnel storage credentials [(document not logged)]. ErrorCode[2002]"));
    EXPECT_EQ(password(catalog, 70), "old");
}

TEST_F(SecretRotationTest, ACallersTransactionIsLeftToTheCaller) {
    stub.answer("PUT", kApplicationsPath, {{200, reply(extraSecrets[3])}});
    DBtran tran;
    ASSERT_EQ(tran.startTran(), 0);
    ASSERT_EQ(client.rotateContainerAppSecret(&tran), 0);
    EXPECT_TRUE(tran.isActive());
    // The rotation reported success, yet rolling back brings both old passwords back, so its
    // writes belonged to this transaction and were not committed on their own.
    tran.rollbackTran();
    EXPECT_EQ(password(catalog, 70), "old");
    EXPECT_EQ(password(catalog, 80), "old");
}

TEST_F(SecretRotationTest, NothingProvisionedSendsNothing) {
    ASSERT_EQ(catalog.exec("DELETE FROM MMTarnelStorage"), 0);
    EXPECT_EQ(client.rotateContainerAppSecret(), 0);
    EXPECT_TRUE(log.contains("Info: No Tarnel Storage found"));
    EXPECT_TRUE(stub.requests().empty());
}

}  // namespace
}  // namespace zk::test::upkeep
