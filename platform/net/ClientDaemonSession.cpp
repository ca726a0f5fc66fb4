/*
 * Connects sessions to daemon handlers through a process-wide map keyed by host and port.
 * Attaching copies the handler into the session, sending runs it at once and stores its answer,
 * and receiving parses that answer. One mutex guards the map and the recorded time-outs; a
 * session's own reply state has no lock.
 */
#include "platform/net/ClientDaemonSession.h"

#include <map>
#include <mutex>
#include <strings.h>

namespace {

struct Address {
    std::string host;
    int port;
    // Host names match without regard to case.
    bool operator<(const Address& other) const {
        // "NodeA" and "nodea" on one port are the same key; the port decides only between equal
        // hosts.
        const int byHost = strcasecmp(host.c_str(), other.host.c_str());
        return byHost != 0 ? byHost < 0 : port < other.port;
    }
};

std::mutex g_mutex;
std::map<Address, zk::net::ClientDaemon> g_daemons;
zk::net::ClientDaemonTimeouts g_timeouts;

}  // namespace

namespace zk::net {

void listenClientDaemon(const std::string& host, int port, ClientDaemon daemon) {
    std::lock_guard<std::mutex> lock(g_mutex);
    // Replaces a handler already at this address; sessions attached earlier keep their own copy of
    // the old one.
    g_daemons[{host, port}] = std::move(daemon);
}

void stopClientDaemon(const std::string& host, int port) {
    std::lock_guard<std::mutex> lock(g_mutex);
    g_daemons.erase({host, port});
}

ClientDaemonTimeouts lastClientDaemonTimeouts() {
    std::lock_guard<std::mutex> lock(g_mutex);
    return g_timeouts;
}

}  // namespace zk::net

COxError CZkClientSession::Attach_RemotePort(const std::string& host, int port, const std::string& localName,
                                             int timeoutSeconds, std::unique_ptr<CZkClientSession>& session) {
    std::lock_guard<std::mutex> lock(g_mutex);
    // Stored before the lookup, so a refused attach is recorded too.
    g_timeouts.attach = timeoutSeconds;
    const auto found = g_daemons.find({host, port});
    if (found == g_daemons.end())
        return COxError(kErrorNoDaemon, "Connection to [" + host + ":" + std::to_string(port) + "] refused.");
    session.reset(new CZkClientSession(found->second, localName));
    return COxError();
}

COxError CZkClientSession::SendXMLMessage(const VLMessageBase& message, int, int) {
    std::string request;
    message.serializeXml(request);
    // Runs on the caller's thread without g_mutex, so a handler may itself use the functions that
    // take that lock.
    m_reply = m_daemon(request, m_localName);
    m_replied = !m_reply.empty();
    return COxError();
}

COxError CZkClientSession::ReceiveXMLMessage(VLMessageBase& reply, int timeoutSeconds) {
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        g_timeouts.receive = timeoutSeconds;
    }
    if (!m_replied) return COxError(kErrorNoReply, "No reply from the client daemon.");
    // Cleared before parsing: an answer can be read once, even when it turns out unreadable.
    m_replied = false;
    if (reply.unserializeXml(m_reply) != 0) return COxError(kErrorBadReply, "The client daemon's reply is not readable.");
    return COxError();
}
