/*
 * Delivers a send synchronously: the sink sees the sender's own bytes first, then a copy joins the
 * replies.
 */
#include "platform/net/InProcessNetwork.h"

#include "platform/net/zksDatabuf_v2.h"

COxError InProcessNetwork::SendXDRMessage(uint64_t code, uint64_t group, zksDatabuf_v2& buffer, int, int,
                                          bool& sent) {
    sent = false;
    if (m_failSends) return COxError(kNetworkSendFailed);
    const auto* data = static_cast<const unsigned char*>(buffer.data());
    size_t length = data ? buffer.length() : 0;
    if (m_sink) m_sink(code, group, data, length);
    // The flag is kept apart from the bytes to tell a reply without data from one of length zero.
    SentReply reply{code, group, data != nullptr, {}};
    if (data) reply.bytes.assign(data, data + length);
    m_replies.push_back(std::move(reply));
    sent = true;
    return COxError();
}

COxError InProcessNetwork::GetRemoteClientName(COxString& name) {
    name = m_peer.c_str();
    return COxError();
}
