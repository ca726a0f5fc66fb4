#pragma once
// A network inside the process: every reply is handed, inside the send, to the
// sink (so a test reads the record while the pointers in it are still valid)
// and a copy of its bytes is kept in order.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "platform/net/CZkNetwork.h"

struct SentReply {
    uint64_t code = 0;
    uint64_t group = 0;
    bool hasData = false;
    std::vector<unsigned char> bytes;

    // The record as sent; bytes it lacks stay zero.
    template <class Record>
    Record as() const {
        Record record{};
        std::memcpy(static_cast<void*>(&record), bytes.data(), std::min(bytes.size(), sizeof(Record)));
        return record;
    }
};

// Who is at the other end of an in-process session.
enum class InProcessPeer {
    Remote,            // a client or media agent
    LocalHostProcess,  // the server's other archive-manager host process
};

class InProcessNetwork : public CZkNetwork {
public:
    // data is the sender's record, valid only during the call.
    using Sink = std::function<void(uint64_t code, uint64_t group, const void* data, size_t length)>;

    explicit InProcessNetwork(std::string peerClientName = "", InProcessPeer peerKind = InProcessPeer::Remote)
        : m_peer(std::move(peerClientName)), m_peerKind(peerKind) {}

    void setSink(Sink sink) { m_sink = std::move(sink); }
    // While set, every send fails with an error and nothing is delivered.
    void setFailSends(bool fail) { m_failSends = fail; }

    const std::vector<SentReply>& replies() const { return m_replies; }
    void clearReplies() { m_replies.clear(); }

    COxError SendXDRMessage(uint64_t code, uint64_t group, zksDatabuf_v2& buffer, int flags, int timeoutSeconds,
                            bool& sent) override;
    COxError GetRemoteClientName(COxString& name) override;
    bool IsPeerLocalHostProcess() override { return m_peerKind == InProcessPeer::LocalHostProcess; }

private:
    std::string m_peer;
    InProcessPeer m_peerKind;
    Sink m_sink;
    bool m_failSends = false;
    std::vector<SentReply> m_replies;
};
