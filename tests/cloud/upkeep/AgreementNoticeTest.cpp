// The agreement notice: the user's login and e-mail address read from the
// catalogue and sent escaped.
#include <gtest/gtest.h>

#include <string>

#include "tests/cloud/upkeep/UpkeepFixture.h"

namespace zk::test::upkeep {
namespace {

constexpr const char* kEulaPath = "/api/eula";

using AgreementNoticeWithoutDeploymentTest = UpkeepFixture;

TEST_F(AgreementNoticeWithoutDeploymentTest, AUserIdOfZeroIsRefusedBeforeInitialising) {
    AMTarnel client;
    // Zero and negative ids give the same code. The client has not been initialised here, so the
    // absent "tarnel info id" line and the empty request list show that the id is checked first.
    EXPECT_EQ(client.sendEulaInfo(0, "10.0.0.1"), 186);
    EXPECT_EQ(client.sendEulaInfo(-3, "10.0.0.1"), 186);
    EXPECT_TRUE(log.contains("Error: Invalid UserId"));
    EXPECT_FALSE(log.contains("tarnel info id"));
    EXPECT_TRUE(stub.requests().empty());
}

class AgreementNoticeTest : public ReadiedUpkeepFixture {
protected:
    void SetUp() override {
        ReadiedUpkeepFixture::SetUp();
        // The login holds a quote, a backslash and a slash. The address ends in the control
        // characters 10, 1 and 9, added with char() in SQL.
        ASSERT_EQ(catalog.exec("INSERT INTO UMUsers (id, login, email, password) VALUES "
                               "(5, 'a\"b\\c/d', 'x@y.example' || char(10) || char(1) || char(9), 'hidden-pw')"),
                  0);
        extraSecrets = {"hidden-pw"};
    }
};

TEST_F(AgreementNoticeTest, SendsTheEscapedTexts) {
    ASSERT_EQ(client.sendEulaInfo(5, "10.0.0.1\b\f\r"), 0);
    const auto sent = requestsTo(kEulaPath);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].method, "POST");
    EXPECT_EQ(sent[0].body,
              R"({"userName":"a\"b\\c\/d","emailId":"x@y.example\n\u0001\t","ipAddress":"10.0.0.1\b\f\r"})");
    EXPECT_TRUE(sent[0].headersPresent && sent[0].signatureMatches) << sent[0].fault;
    EXPECT_TRUE(log.contains("Successfully sent EULA acceptance to Tarnel"));
}

TEST_F(AgreementNoticeTest, Failures) {
    // User 6 does not exist: the caller gets the general code 2, while the database's own code 100
    // appears only in the log.
    EXPECT_EQ(client.sendEulaInfo(6, "10.0.0.1"), 2);
    EXPECT_TRUE(log.contains("Failed to fetch details of user id [6], errCode[100]"));
    stub.answer("POST", kEulaPath, {{507, "{}"}});
    EXPECT_EQ(client.sendEulaInfo(5, "10.0.0.1"), 20208);
    // The log shows the login unescaped, unlike the request body. The line is checked in two
    // pieces because the address has control characters between them.
    EXPECT_TRUE(log.contains("Error: EULA acceptance failed for userName [a\"b\\c/d], emailId [x@y.example"));
    EXPECT_TRUE(log.contains("ipAddress [10.0.0.1]. Error[20208 : ]"));
}

TEST(AgreementNoticeInitialisation, AFailedInitialisationIsReturned) {
    TestCatalog catalog;
    KeyFiles keys(catalog);
    TarnelEnvironment environment(catalog, {.setParameter = false});
    // The user exists, so the result 2 can only come from the initialisation, which has no
    // credential id to work with.
    ASSERT_EQ(catalog.exec("INSERT INTO UMUsers (id, login, email) VALUES (5, 'u', 'e')"), 0);
    zk::log::Capture log;
    EXPECT_EQ(AMTarnel().sendEulaInfo(5, "10.0.0.1"), 2);
    EXPECT_TRUE(log.contains("Error: Failed to initialize Tarnel context. ErrorCode[2]"));
}

}  // namespace
}  // namespace zk::test::upkeep
