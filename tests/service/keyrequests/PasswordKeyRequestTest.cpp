// The password-encryption key through post: who may have it is decided on
// the session's authenticated peer, and every request gets one reply.
#include <gtest/gtest.h>

#include <string>

#include "frame/ArchiveManagerHX.h"
#include "platform/db/DBFaults.h"
#include "platform/net/InProcessNetwork.h"
#include "platform/net/ZkSessionSend.h"
#include "platform/net/zksDatabuf.h"
#include "service/keyrequests/PasswordKeyMsgs.h"
#include "tests/service/deploymentkeys/DeploymentKeysTestKit.h"

namespace {

constexpr uint64_t kRequest = 0x0D0001C2;

struct Answer {
    int replies = 0;
    int64_t status = -1;
    std::string key;  // "" for none
};

class PasswordKeyRequest : public zk::test::DeploymentKeysTest {
protected:
    void SetUp() override {
        DeploymentKeysTest::SetUp();
        zk::settings::set("Hubrix", "ARCHIVE_DIAGNOSTIC_LOGGING", "0");
        // Client 2 is the central server's own; 5 has package 252, 7 package 23, 6 neither.
        ASSERT_EQ(catalog.exec("INSERT INTO APP_Client (id, name, net_hostname) VALUES (2, 'central', 'cs'), "
                               "(5, 'client5', 'c5'), (6, 'client6', 'c6'), (7, 'client7', 'c7');"
                               "INSERT INTO simInstalledPackages (ClientId, simPackageID) VALUES (5, 252), (7, 23), "
                               "(6, 20)"),
                  0);
    }

    // The request from a peer that authenticated as peer and calls itself named.
    Answer ask(const std::string& peer, const char* named, bool failSends = false) {
        InProcessNetwork net(peer);
        net.setFailSends(failSends);
        ZkSessionSend session(&net);
        ArchiveManagerHX service(&session);
        Answer answer;
        net.setSink([&answer](uint64_t code, uint64_t group, const void* data, size_t length) {
            EXPECT_EQ(code, 0x0D0001C3u);
            EXPECT_EQ(group, 0x0D000000u);
            EXPECT_EQ(length, sizeof(ZKA_GetZkPwdV5EncKeyResp_t));
            const auto& reply = *static_cast<const ZKA_GetZkPwdV5EncKeyResp_t*>(data);
            ++answer.replies;
            answer.status = reply.status;
            answer.key = reply.encKey ? reply.encKey : "";
        });
        ZKA_GetZkPwdV5EncKeyReq_t request;
        request.clientName = const_cast<char*>(named);
        zksDatabuf buffer{sizeof(request), sizeof(request), 0, &request};
        service.post(kRequest, 0, &buffer);
        EXPECT_EQ(answer.replies, failSends ? 0 : 1);
        return answer;
    }
};

TEST_F(PasswordKeyRequest, GoesToTheCentralServerAndToClientsWithAPackageThatUsesIt) {
    const Answer first = ask("central", "central");  // the first request makes the key
    EXPECT_EQ(first.status, 0);
    EXPECT_EQ(first.key, passwordKey());  // as the catalogue keeps it
    for (const char* peer : {"client5", "client7"}) {
        const Answer answer = ask(peer, peer);
        EXPECT_EQ(answer.status, 0) << peer;
        EXPECT_EQ(answer.key, first.key) << peer;
    }
    EXPECT_TRUE(log.contains("Got request from [client5]"));
}

TEST_F(PasswordKeyRequest, RefusedPeers) {
    struct Case {
        const char* peer;
        const char* named;
        int64_t status;
    } cases[] = {
        {"client6", "client6", 197},  // neither package
        {"client6", "central", 197},  // the name it gives itself does not count
        {"stranger", "central", 2},   // a peer the catalogue does not know
        {"", "central", 2},
    };
    for (const Case& c : cases) {
        const Answer answer = ask(c.peer, c.named);
        EXPECT_EQ(answer.status, c.status) << c.peer;
        EXPECT_EQ(answer.key, "") << c.peer;
    }
    EXPECT_TRUE(log.contains("Error: Client [client6] doesn't has required pacakges. ErrorCode [100]"));
}

TEST_F(PasswordKeyRequest, MissingNameIsRefusedWithoutReadingTheCatalogue) {
    for (const char* named : {static_cast<const char*>(nullptr), ""}) {
        zk::db::faults::injectNext(zk::db::faults::Point::Fetch, 2011);
        EXPECT_EQ(ask("central", named).status, 33);
        EXPECT_EQ(zk::db::faults::take(zk::db::faults::Point::Fetch), 2011);  // still unread
    }
    EXPECT_TRUE(log.contains("Error: Caller client name is missing"));
}

TEST_F(PasswordKeyRequest, CatalogueFailuresMissingKeyAndAFailedSend) {
    zk::db::faults::injectNext(zk::db::faults::Point::Fetch, 2011);
    EXPECT_EQ(ask("client5", "client5").status, 197);  // its packages cannot be read
    EXPECT_TRUE(log.contains("Error: Client [client5] doesn't has required pacakges. ErrorCode [2011]"));
    ask("client5", "client5", true);
    EXPECT_TRUE(log.contains("Error: Failed send response. ErrorCode [0]"));

    ASSERT_EQ(catalog.exec("DELETE FROM ArchEncKeyProvider"), 0);  // no provider to make the key under
    const Answer missing = ask("central", "central");
    EXPECT_NE(missing.status, 0);
    EXPECT_EQ(missing.key, "");
    EXPECT_TRUE(log.contains("Error: Failed get ZKPassword V5 encryption key. ErrorCode ["));
}

}  // namespace
