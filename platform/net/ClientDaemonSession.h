#pragma once
// A session to the client daemon of a client computer, carrying tagged
// records (ICCSGenericMessage and others) in their XML form. This platform's
// network to client daemons is in-process: a daemon is a handler that listens
// under a host name and port (listenClientDaemon); attaching where none
// listens fails as a refused connection does.
#include <functional>
#include <memory>
#include <string>

#include "platform/base/COxError.h"
#include "platform/msg/VLMessageBase.h"

class CZkClientSession {
public:
    static constexpr uint32_t kErrorNoDaemon = COxError::kErrorBit | 0x101;
    static constexpr uint32_t kErrorNoReply = COxError::kErrorBit | 0x102;
    static constexpr uint32_t kErrorBadReply = COxError::kErrorBit | 0x103;

    // Opens a session to the daemon at host and port; localName names this
    // machine to it.
    static COxError Attach_RemotePort(const std::string& host, int port, const std::string& localName,
                                      int timeoutSeconds, std::unique_ptr<CZkClientSession>& session);

    // Sends the record; the daemon's answer waits for ReceiveXMLMessage.
    COxError SendXMLMessage(const VLMessageBase& message, int flags, int timeoutSeconds);
    // Reads the answer to the last record sent into reply.
    COxError ReceiveXMLMessage(VLMessageBase& reply, int timeoutSeconds);

private:
    using Daemon = std::function<std::string(const std::string& requestXml, const std::string& peerName)>;
    CZkClientSession(Daemon daemon, std::string localName) : m_daemon(std::move(daemon)), m_localName(std::move(localName)) {}

    Daemon m_daemon;
    std::string m_localName;
    std::string m_reply;
    bool m_replied = false;
};

namespace zk::net {

// A client daemon: the XML form of a request and the name its peer gave, to
// the XML form of its answer ("" for none).
using ClientDaemon = std::function<std::string(const std::string& requestXml, const std::string& peerName)>;
void listenClientDaemon(const std::string& host, int port, ClientDaemon daemon);
void stopClientDaemon(const std::string& host, int port);

// The time-outs, in seconds, that the last session was opened with and that
// its caller last waited for an answer with: this network never waits, so
// they are kept for callers' tests to read.
struct ClientDaemonTimeouts {
    int attach = 0;
    int receive = 0;
};
ClientDaemonTimeouts lastClientDaemonTimeouts();

}  // namespace zk::net
