/*
 * Turns the network's error objects into 1 or 0 for the session's callers, and answers 0 or false
 * when the session has no network.
 */
#include "platform/net/ZkSessionSend.h"

#include "platform/net/CZkNetwork.h"
#include "platform/net/zksDatabuf.h"
#include "platform/net/zksDatabuf_v2.h"

namespace {
constexpr int kSendTimeoutSeconds = 300;
}

int ZkSessionSend::sendMessage(uint64_t replyCode, uint64_t groupCode, zksDatabuf* buffer) {
    if (!m_network) return 0;
    zksDatabuf_v2 out;
    // Only points at the caller's bytes, which must stay valid until SendXDRMessage returns.
    if (buffer) out.setExternalBuffer(buffer->data, buffer->length);
    bool sent = false;
    COxError error = m_network->SendXDRMessage(replyCode, groupCode, out, 0, kSendTimeoutSeconds, sent);
    return error.IsError() ? 0 : 1;
}

int ZkSessionSend::getRemoteClientInfo(COxString& name) {
    if (!m_network) return 0;
    // Read into a local so that an error leaves name unchanged.
    COxString peer;
    if (m_network->GetRemoteClientName(peer).IsError()) return 0;
    name = peer.c_str();
    return 1;
}

bool ZkSessionSend::peerIsLocalHostProcess() { return m_network && m_network->IsPeerLocalHostProcess(); }
