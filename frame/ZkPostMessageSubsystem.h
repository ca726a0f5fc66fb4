#pragma once
// Base of the objects that serve the messages of one session.
#include <cstdint>

class ZkSessionSend;
struct zksDatabuf;

class ZkPostMessageSubsystem {
public:
    explicit ZkPostMessageSubsystem(ZkSessionSend* session) : m_session(session) {}
    ZkPostMessageSubsystem(const ZkPostMessageSubsystem&) = delete;
    ZkPostMessageSubsystem& operator=(const ZkPostMessageSubsystem&) = delete;

    // Serves one request; the buffer stays the host's.
    virtual int post(uint64_t code, uint64_t second, zksDatabuf* buffer) {
        cleanBuffer(code, buffer);
        return 1;
    }
    virtual int close(uint64_t, uint64_t, zksDatabuf*) { return 1; }
    virtual int abort(uint64_t, uint64_t, zksDatabuf*) { return 1; }

    // The request buffer belongs to the host: nothing to release here.
    void cleanBuffer(uint64_t, zksDatabuf*) {}

protected:
    // Not virtual: an object is destroyed through its own type, never through this base.
    ~ZkPostMessageSubsystem() = default;

    ZkSessionSend* m_session;  // null in in-process mode
};
