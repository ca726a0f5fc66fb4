/*
 * Carries KMIP messages over a TLS connection on which both sides show certificates. Opening runs
 * three steps that build on each other: the context gets the credentials, the socket connects, and
 * the session joins the two in a handshake. After that, exchange sends one request and reads one
 * reply, using the length in the reply's header to know where it ends. Context, socket and session
 * are members shared by these steps and released with the channel.
 */
#include "keys/kmipclient/TlsChannel.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "keys/kmipclient/Refuse.h"
#include "keys/kmipclient/Ttlv.h"

namespace kmip {

namespace {

// Reports the oldest queued OpenSSL error and empties the rest of the queue, so that a later
// failure isn't explained by a leftover. With nothing queued, the plain text stands alone.
std::string openSslError(const char* what) {
    const unsigned long code = ERR_get_error();
    ERR_clear_error();
    if (code == 0) return what;
    char text[256];
    ERR_error_string_n(code, text, sizeof text);
    return std::string(what) + ": " + text;
}

// OpenSSL calls this when the key file is encrypted. It wants the length as the result and no
// terminating zero; returning 0 makes loading the key fail, which happens for a pass-phrase that
// is absent, empty or longer than the buffer.
int givePassPhrase(char* buffer, int size, int, void* userData) {
    const auto* passPhrase = static_cast<const std::string*>(userData);
    if (passPhrase == nullptr || passPhrase->empty() || passPhrase->size() > static_cast<size_t>(size)) return 0;
    std::memcpy(buffer, passPhrase->data(), passPhrase->size());
    return static_cast<int>(passPhrase->size());
}

bool isIpAddress(const std::string& host) {
    // Sized for an IPv6 address, which also leaves room for the shorter IPv4 one. Only the success
    // of the parsing matters; the bytes are dropped.
    unsigned char address[sizeof(in6_addr)];
    return inet_pton(AF_INET, host.c_str(), address) == 1 || inet_pton(AF_INET6, host.c_str(), address) == 1;
}

// Connects within the time-out; the socket stays non-blocking until then.
bool connectWithin(int fd, const addrinfo& address, int timeoutMs) {
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
    if (connect(fd, address.ai_addr, address.ai_addrlen) != 0) {
        if (errno != EINPROGRESS) return false;
        pollfd wait{fd, POLLOUT, 0};
        if (poll(&wait, 1, timeoutMs) != 1) {
            errno = ETIMEDOUT;
            return false;
        }
        // A socket also becomes writable when its connection attempt fails, so poll alone proves
        // nothing. SO_ERROR tells the outcome, and copying it to errno lets connectSocket report
        // it like a direct failure.
        int failure = 0;
        socklen_t size = sizeof failure;
        if (getsockopt(fd, SOL_SOCKET, SO_ERROR, &failure, &size) != 0 || failure != 0) {
            errno = failure;
            return false;
        }
    }
    // Back to blocking mode, in which the socket's send and receive time-outs apply and the TLS
    // calls wait for data by themselves.
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return true;
}

}  // namespace

void TlsChannel::ContextFree::operator()(ssl_ctx_st* context) const { SSL_CTX_free(context); }
void TlsChannel::SessionFree::operator()(ssl_st* session) const { SSL_free(session); }

TlsChannel::TlsChannel() = default;

// The order matters: SSL_shutdown sends its closing notice through the socket, so the descriptor
// must still be open then and is closed last.
TlsChannel::~TlsChannel() {
    if (session) SSL_shutdown(session.get());
    session.reset();
    if (socket >= 0) close(socket);
}

// The && chain stops at the first step that fails, and that step has set the error.
bool TlsChannel::open(const Connection& connection, const std::string& passPhrase, std::string& error) {
    return loadCredentials(connection, passPhrase, error) && connectSocket(connection, error) &&
           handshake(connection, error);
}

bool TlsChannel::loadCredentials(const Connection& connection, const std::string& passPhrase, std::string& error) {
    context.reset(SSL_CTX_new(TLS_client_method()));
    if (!context) return refuse(error, openSslError("cannot make a TLS context"));
    SSL_CTX_set_min_proto_version(context.get(), TLS1_2_VERSION);
    // Never asks on a terminal: an encrypted key opens with the given pass-phrase or not at all.
    SSL_CTX_set_default_passwd_cb(context.get(), givePassPhrase);
    // The callback gets a pointer to the caller's string and only reads it, so casting away const
    // does no harm. The pointer is cleared once the key is loaded, because the context outlives
    // this call and perhaps the string.
    SSL_CTX_set_default_passwd_cb_userdata(context.get(), const_cast<std::string*>(&passPhrase));
    // The certificate is loaded before the key, and the last check confirms that the two belong
    // together.
    const bool loaded = SSL_CTX_use_certificate_chain_file(context.get(), connection.cert.c_str()) == 1 &&
                        SSL_CTX_use_PrivateKey_file(context.get(), connection.key.c_str(), SSL_FILETYPE_PEM) == 1 &&
                        SSL_CTX_check_private_key(context.get()) == 1;
    SSL_CTX_set_default_passwd_cb_userdata(context.get(), nullptr);
    if (!loaded) return refuse(error, openSslError("cannot load the client certificate and key"));
    if (SSL_CTX_load_verify_locations(context.get(), connection.ca.c_str(), nullptr) != 1)
        return refuse(error, openSslError("cannot load the CA certificate"));
    // With peer verification on, the handshake itself fails when the server's certificate doesn't
    // lead to the given CA.
    SSL_CTX_set_verify(context.get(), SSL_VERIFY_PEER, nullptr);
    return true;
}

bool TlsChannel::connectSocket(const Connection& connection, std::string& error) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    const std::string port = std::to_string(connection.port);
    if (const int failure = getaddrinfo(connection.hostname.c_str(), port.c_str(), &hints, &found); failure != 0)
        return refuse(error, "cannot resolve [" + connection.hostname + "]: " + gai_strerror(failure));
    std::string reason = "no address";
    // Tries the resolved addresses, IPv4 or IPv6, in turn until one connects. Each gets the full
    // time-out, so two silent addresses at 30 seconds take up to 60. If all fail, the error gives
    // the last one's reason.
    for (const addrinfo* address = found; address != nullptr; address = address->ai_next) {
        socket = ::socket(address->ai_family, address->ai_socktype | SOCK_CLOEXEC, address->ai_protocol);
        if (socket >= 0 && connectWithin(socket, *address, connection.timeoutSeconds * 1000)) break;
        // Taken before close, which may change errno.
        reason = std::strerror(errno);
        if (socket >= 0) close(socket);
        socket = -1;
    }
    freeaddrinfo(found);
    if (socket < 0)
        return refuse(error, "cannot connect to " + connection.hostname + ":" + port + ": " + reason);
    // The limit holds for each single read or write on the socket, not for a whole message, so a
    // reply that arrives slowly in pieces may take longer.
    const timeval limit{connection.timeoutSeconds, 0};
    setsockopt(socket, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    setsockopt(socket, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
    return true;
}

bool TlsChannel::handshake(const Connection& connection, std::string& error) {
    session.reset(SSL_new(context.get()));
    if (!session || SSL_set_fd(session.get(), socket) != 1) return refuse(error, openSslError("cannot start TLS"));
    const std::string& host = connection.hostname;
    // Sets what the certificate must match: an address is compared with its IP entries, a name
    // with its host names. A name is also sent to the server as SNI, which has no form for
    // addresses. This has to come before SSL_connect, where the check is made.
    const bool named = isIpAddress(host) ? X509_VERIFY_PARAM_set1_ip_asc(SSL_get0_param(session.get()), host.c_str()) == 1
                                         : SSL_set1_host(session.get(), host.c_str()) == 1 &&
                                               SSL_set_tlsext_host_name(session.get(), host.c_str()) == 1;
    if (!named) return refuse(error, openSslError("cannot set the host name to verify"));
    if (SSL_connect(session.get()) == 1) return true;
    // The verification result is looked at first, as it says more than the general handshake error
    // that OpenSSL would report for a refused certificate.
    const long verified = SSL_get_verify_result(session.get());
    if (verified != X509_V_OK)
        error = std::string("the server's certificate is refused: ") + X509_verify_cert_error_string(verified);
    else if (errno == EAGAIN || errno == EWOULDBLOCK)
        error = "the TLS handshake timed out";
    else
        error = openSslError("the TLS handshake failed");
    return false;
}

// SSL_read returns at most one TLS record's data, so a reply may need several reads. Clearing
// errno before each one keeps an old EAGAIN from being mistaken for a time-out.
bool TlsChannel::readExactly(char* into, size_t size, std::string& error) {
    size_t done = 0;
    while (done < size) {
        errno = 0;
        const int got = SSL_read(session.get(), into + done, static_cast<int>(size - done));
        if (got <= 0) {
            error = errno == EAGAIN || errno == EWOULDBLOCK ? "no reply within the time-out"
                                                            : openSslError("the server closed the connection");
            return false;
        }
        done += static_cast<size_t>(got);
    }
    return true;
}

bool TlsChannel::exchange(const std::string& request, std::string& reply, std::string& error) {
    // On a blocking socket and without partial writes enabled, SSL_write returns only when the
    // whole request is sent or has failed, so no loop is needed.
    if (SSL_write(session.get(), request.data(), static_cast<int>(request.size())) != static_cast<int>(request.size()))
        return refuse(error, openSslError("cannot send the request"));
    char header[kHeaderSize];
    if (!readExactly(header, sizeof header, error)) return false;
    const size_t length = announcedLength(std::string_view(header, sizeof header));
    // Checked before the buffer grows, so that a false length can't make the tool allocate without
    // limit. Subtracting the header size from the constant avoids an overflow that adding it to
    // the announced length could cause.
    if (length > kMaxMessageSize - kHeaderSize)
        return refuse(error, "the reply announces " + std::to_string(length) + " bytes, more than the tool accepts");
    reply.assign(header, sizeof header);
    // The reply keeps its header in front because decode gets the whole message; the body is read
    // in right behind it.
    reply.resize(kHeaderSize + length);
    return readExactly(reply.data() + kHeaderSize, length, error);
}

}  // namespace kmip
