// For which client a request may act: the one its session's peer
// authenticated as; any, for the other host process or a caller in the process.
#include <gtest/gtest.h>

#include <string>

#include "frame/ArchiveManagerHX.h"
#include "platform/db/DBFaults.h"
#include "platform/net/InProcessNetwork.h"
#include "platform/net/ZkSessionSend.h"
#include "platform/log/LogCapture.h"
#include "service/common/CopyDataPathPeer.h"
#include "tests/support/TestCatalog.h"

namespace {

using Access = ArchiveManagerHX::PeerAccess;

// Runs against a fresh client table, with a session whose network peer is faked by name and kind,
// so the verdicts depend on the rows below and the peer alone.
class RequestPeer : public zk::test::CatalogTest {
protected:
    void SetUp() override {
        // The name twin is client 7's name and client 8's host name, so it matches two rows. Ids 1
        // and 0 mark the edge between a real client and a row that counts as none.
        ASSERT_EQ(catalog.exec("INSERT INTO APP_Client (id, name, net_hostname) VALUES (5, 'client5', "
                               "'c5.example.com'), (6, 'client6', 'c6.example.com'), (7, 'twin', 'a.example.com'), "
                               "(8, 'other', 'twin'), (1, 'client1', 'c1.example.com'), (0, 'client0', 'c0.example.com')"),
                  0);
    }

    // Builds a new network, session and manager for each question, so no peer identity can carry
    // over from one case to the next. The peer is remote unless a case says otherwise.
    Access actsFor(const std::string& peer, const char* named, InProcessPeer kind = InProcessPeer::Remote) {
        InProcessNetwork net(peer, kind);
        ZkSessionSend session(&net);
        ArchiveManagerHX hx(&session);
        return hx.peerActsFor(named);
    }
};

TEST_F(RequestPeer, ActsOnlyForTheClientItAuthenticatedAs) {
    struct Case {
        const char* peer;
        const char* named;
        Access expected;
    } cases[] = {
        {"client5", "client5", Access::Allowed},
        {"client1", "client1", Access::Allowed},  // the lowest client id
        {"client5", "c5.example.com", Access::Allowed},  // the client's host name names it too
        {"c5.example.com", "client5", Access::Allowed},
        {"client5", "client6", Access::Refused},
        {"client5", "nobody", Access::Refused},
        {"client5", nullptr, Access::Refused},
        {"client5", "", Access::Refused},
        {"", "client5", Access::Refused},
        {"stranger", "client5", Access::Refused},
        {"twin", "twin", Access::Refused},  // a name two clients answer to proves nobody
        {"client0", "client0", Access::Refused},  // a row of id 0 is no client
        {"client5", "client0", Access::Refused},
    };
    for (const Case& c : cases) EXPECT_EQ(actsFor(c.peer, c.named), c.expected) << c.peer << " for " << c.named;
}

TEST_F(RequestPeer, HostProcessAndInProcessCallersActForAnyClient) {
    // No client row is called zkd, so the access comes from the kind of the peer and not from a
    // name match.
    EXPECT_EQ(actsFor("zkd", "client6", InProcessPeer::LocalHostProcess), Access::Allowed);
    // A null session is how a caller inside the process appears: there is no peer to check.
    ArchiveManagerHX inProcess(nullptr);
    EXPECT_TRUE(inProcess.requestFromHostProcess());
    EXPECT_EQ(inProcess.peerActsFor("client6"), Access::Allowed);
    int peer = -1;  // but it has no peer of its own to name
    EXPECT_EQ(inProcess.peerClientId(peer), Access::Refused);
    EXPECT_EQ(peer, -1);
    // The counter-case: with a session whose peer is remote, the request is not taken for the host
    // process.
    InProcessNetwork net("client5");
    ZkSessionSend session(&net);
    EXPECT_FALSE(ArchiveManagerHX(&session).requestFromHostProcess());
}

TEST_F(RequestPeer, UnreadableCatalogueIsNeitherAllowedNorRefused) {
    // The same question is allowed in the first test, so the failed read alone makes the
    // difference. Callers must keep Failed apart from Refused.
    zk::db::faults::injectNext(zk::db::faults::Point::Fetch, 2011);
    EXPECT_EQ(actsFor("client5", "client5"), Access::Failed);
}

TEST_F(RequestPeer, OnlyAMediaAgentOfTheCopysDataPathsServesTheCopy) {
    // Client 5 hosts the data path of copy 12, client 6 that of copy 13.
    ASSERT_EQ(catalog.exec("INSERT INTO MMDataPath (DataPathId, CopyId, HostClientId) VALUES (1, 12, 5), (2, 13, 6)"), 0);
    const auto serves = [](const std::string& peer, int copyId, InProcessPeer kind = InProcessPeer::Remote) {
        InProcessNetwork net(peer, kind);
        ZkSessionSend session(&net);
        ArchiveManagerHX hx(&session);
        return amhx::common::peerServesCopy(hx, "test", 1, copyId);
    };
    EXPECT_EQ(serves("client5", 12), Access::Allowed);
    EXPECT_EQ(serves("c5.example.com", 12), Access::Allowed);
    // Client 5 is a known client, but the only data path of copy 13 belongs to client 6.
    EXPECT_EQ(serves("client5", 13), Access::Refused);
    EXPECT_EQ(serves("stranger", 12), Access::Refused);
    EXPECT_EQ(serves("zkd", 13, InProcessPeer::LocalHostProcess), Access::Allowed);
    ArchiveManagerHX inProcess(nullptr);
    EXPECT_EQ(amhx::common::peerServesCopy(inProcess, "test", 1, 13), Access::Allowed);
    // Here the very first fetch fails, and the check asks only that access is not granted.
    zk::db::faults::injectNext(zk::db::faults::Point::Fetch, 2011);
    EXPECT_NE(serves("client5", 12), Access::Allowed);
    // The peer is known, the copy's data paths cannot be read.
    zk::log::Capture capture;
    // One fetch goes through and the next one fails, which puts the error after the peer's lookup
    // and in the read of the data paths.
    zk::db::faults::injectAfter(zk::db::faults::Point::Fetch, 1, 2011);
    EXPECT_EQ(serves("client5", 12), Access::Failed);
    zk::db::faults::clearAll();
    EXPECT_TRUE(capture.contains("Failed to read the data paths of copy [12]: "));
}

}  // namespace
