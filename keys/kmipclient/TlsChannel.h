#pragma once
// A TLS connection to a KMIP server: the tool's certificate and key identify
// it, the server's certificate must chain to the given CA and name the host
// it was reached by, and connecting, each read and each write give up after
// the connection's time-out. One message goes out, one comes back.
#include <memory>
#include <string>

#include "keys/kmipclient/ClientOptions.h"

struct ssl_ctx_st;
struct ssl_st;

namespace kmip {

class TlsChannel {
public:
    TlsChannel();
    ~TlsChannel();
    TlsChannel(const TlsChannel&) = delete;
    TlsChannel& operator=(const TlsChannel&) = delete;

    // passPhrase unlocks an encrypted private key (empty: the key is not encrypted).
    bool open(const Connection& connection, const std::string& passPhrase, std::string& error);
    // Sends one encoded request and reads one whole reply (bounded by kMaxMessageSize).
    bool exchange(const std::string& request, std::string& reply, std::string& error);

private:
    bool loadCredentials(const Connection& connection, const std::string& passPhrase, std::string& error);
    bool connectSocket(const Connection& connection, std::string& error);
    bool handshake(const Connection& connection, std::string& error);
    bool readExactly(char* into, size_t size, std::string& error);

    struct ContextFree {
        void operator()(ssl_ctx_st* context) const;
    };
    struct SessionFree {
        void operator()(ssl_st* session) const;
    };
    std::unique_ptr<ssl_ctx_st, ContextFree> context;
    std::unique_ptr<ssl_st, SessionFree> session;
    int socket = -1;
};

}  // namespace kmip
