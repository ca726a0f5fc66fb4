#pragma once
// The connection under a session: sends one record by message code and knows
// the authenticated client name of its peer and whether the peer is the
// server's other host process.
#include <cstdint>

#include "platform/base/COxError.h"
#include "platform/base/COxString.h"

class zksDatabuf_v2;

class CZkNetwork {
public:
    virtual ~CZkNetwork() = default;

    // Encodes the record by its message code and sends it. The group code
    // travels with the message; timeoutSeconds bounds the send; sent reports
    // whether the bytes left (callers do not rely on it).
    virtual COxError SendXDRMessage(uint64_t code, uint64_t group, zksDatabuf_v2& buffer, int flags,
                                    int timeoutSeconds, bool& sent) = 0;

    // The client name that the peer authenticated with.
    virtual COxError GetRemoteClientName(COxString& name) = 0;

    // Whether the peer is the server's other archive-manager host process on
    // this machine (the client daemon or the media-management process), as
    // the connection proves it, never as the peer claims it.
    virtual bool IsPeerLocalHostProcess() = 0;
};

// Error code of a send that the network could not make.
constexpr uint32_t kNetworkSendFailed = 0x80000001u;
