/*
 * Checks how a session hands messages to its connection, using an in-process network that records
 * replies and can pass them to a sink. A send answers 1 on success and 0 on failure, and the tests
 * compare that answer with what the network recorded. The same connection supplies the peer's name
 * and whether the peer is the local host process; a session built on a null connection answers 0
 * or false to these calls.
 */
#include <gtest/gtest.h>

#include <cstdint>

#include "platform/net/InProcessNetwork.h"
#include "platform/net/ZkSessionSend.h"
#include "platform/net/zksDatabuf.h"

namespace {

TEST(ZkSessionSend, SendsTheRecordWithoutCopyingIt) {
    InProcessNetwork net;
    ZkSessionSend session(&net);
    uint64_t record[2] = {7, 9};
    const void* seenData = nullptr;
    net.setSink([&](uint64_t code, uint64_t group, const void* data, size_t length) {
        EXPECT_EQ(code, 0x0D000044u);
        EXPECT_EQ(group, 0x0D000000u);
        EXPECT_EQ(length, sizeof(record));
        // Only the address is kept, because comparing addresses is what tells the caller's own
        // record from an equal copy.
        seenData = data;
    });
    zksDatabuf buffer{sizeof(record), sizeof(record), 0, record};
    EXPECT_EQ(session.sendMessage(0x0D000044, 0x0D000000, &buffer), 1);
    EXPECT_EQ(seenData, record);
    ASSERT_EQ(net.replies().size(), 1u);
    // The recorded reply is read as one uint64_t, which yields the first element of the record, 7,
    // not the 9 after it.
    EXPECT_EQ(net.replies()[0].as<uint64_t>(), 7u);
}

TEST(ZkSessionSend, NullBufferSendsAReplyWithoutData) {
    InProcessNetwork net;
    ZkSessionSend session(&net);
    EXPECT_EQ(session.sendMessage(0x0D0000B2, 0x0D000000, nullptr), 1);
    ASSERT_EQ(net.replies().size(), 1u);
    // A reply is still recorded for a null buffer; hasData is what marks it as having none.
    EXPECT_FALSE(net.replies()[0].hasData);
    EXPECT_TRUE(net.replies()[0].bytes.empty());
}

TEST(ZkSessionSend, FailedOrImpossibleSendReturnsZero) {
    InProcessNetwork net;
    ZkSessionSend session(&net);
    net.setFailSends(true);
    EXPECT_EQ(session.sendMessage(0x0D0000B2, 0x0D000000, nullptr), 0);
    // A failed send must leave no trace among the replies, or a caller would see both an error and
    // a delivery.
    EXPECT_TRUE(net.replies().empty());

    ZkSessionSend unconnected(nullptr);
    EXPECT_EQ(unconnected.sendMessage(0x0D0000B2, 0x0D000000, nullptr), 0);
}

TEST(ZkSessionSend, RemoteClientNameComesFromTheConnection) {
    InProcessNetwork net("client7");
    ZkSessionSend session(&net);
    COxString name("unchanged");
    EXPECT_EQ(session.getRemoteClientInfo(name), 1);
    EXPECT_STREQ(name.c_str(), "client7");

    ZkSessionSend unconnected(nullptr);
    // The failing call must not write to its argument, so the earlier text has to survive.
    COxString kept("unchanged");
    EXPECT_EQ(unconnected.getRemoteClientInfo(kept), 0);
    EXPECT_STREQ(kept.c_str(), "unchanged");
}

TEST(ZkSessionSend, OnlyAConnectionFromTheOtherHostProcessIsALocalHostPeer) {
    InProcessNetwork client("client7");
    InProcessNetwork host("zkd", InProcessPeer::LocalHostProcess);
    InProcessNetwork claimsHost("RuderAdurare");  // a name alone proves nothing
    EXPECT_FALSE(ZkSessionSend(&client).peerIsLocalHostProcess());
    EXPECT_TRUE(ZkSessionSend(&host).peerIsLocalHostProcess());
    EXPECT_FALSE(ZkSessionSend(&claimsHost).peerIsLocalHostProcess());
    EXPECT_FALSE(ZkSessionSend(nullptr).peerIsLocalHostProcess());
}

}  // namespace
