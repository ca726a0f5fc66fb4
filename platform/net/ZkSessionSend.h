#pragma once
#include <cstdint>

#include "platform/base/COxString.h"

class CZkNetwork;
struct zksDatabuf;

// A session on which requests arrive and replies go back.
class ZkSessionSend {
public:
    explicit ZkSessionSend(CZkNetwork* network) : m_network(network) {}

    // Sends one reply; a null buffer sends a reply without data. 1 when sent,
    // 0 when the network reports an error or the session has no connection.
    int sendMessage(uint64_t replyCode, uint64_t groupCode, zksDatabuf* buffer);

    // Puts the peer's authenticated client name into name and returns 1;
    // returns 0 and leaves name alone when the session has no connection.
    int getRemoteClientInfo(COxString& name);

    // True when the peer is the server's other archive-manager host process
    // on this machine; false for any other peer and without a connection.
    bool peerIsLocalHostProcess();

    CZkNetwork* m_network;
};
