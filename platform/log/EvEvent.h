#pragma once
// Operator events: arguments are appended with operator<< and the event is
// raised with a numeric message id. An EvEvent is also a debug log: objects
// without a session write their debug lines to their own event log.
#include <vector>

#include "platform/log/ArgumentInfo.h"
#include "platform/log/EvDebug.h"

class EvEvent : public EvDebug {
public:
    EvEvent() = default;

    EvEvent& operator<<(int value);            // argument kind 5
    EvEvent& operator<<(long long value);      // argument kind 9
    EvEvent& operator<<(unsigned long value);  // argument kind 10
    EvEvent& operator<<(const char* text);     // argument kind 11

    // Each raises the event with the arguments appended so far, then clears them.
    void CriticalEvent(int messageId, long long jobId, int flags);
    void MajorEvent(int messageId, long long jobId, int flags);
    void MinorEvent(int messageId, long long jobId, int flags);
    void InfoEvent(int messageId, long long jobId, int flags);

    // The event catalogue's text of a message id, cut to size - 1 characters:
    // 0, or -1 when there is no buffer. The platform's catalogue of texts is
    // not here, so the text names the id.
    static int evPrintf(int messageId, char* buffer, int size, int flags);
    // The catalogue's text of a message id with the arguments appended so far
    // in place of %1, %2, ... (numbers as decimals), cut to size - 1
    // characters; the arguments are then cleared. 0, or -1 when there is no
    // buffer. Ids without a text of ours read as evPrintf gives them.
    int formatMessage(int messageId, char* buffer, int size);

    const std::vector<zk::log::EventArg>& pendingArgs() const { return m_args.arguments(); }

private:
    void raise(const char* severity, int messageId, long long jobId, int flags);

    ArgumentInfo m_args;
};
