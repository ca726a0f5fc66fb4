/*
 * Gathers typed arguments through operator<< and raises them as one operator event. The four
 * severity methods differ only in the word they pass to raise, which writes a debug line about the
 * event before handing it to the sink.
 */
#include "platform/log/EvEvent.h"

#include <cstdio>

#include "platform/log/LogSink.h"

EvEvent& EvEvent::operator<<(int value) {
    m_args.AddArgument(&value, 5);
    return *this;
}

// EvMessageContainer stores the same C++ type as kind 7, so the kinds of the two classes are not
// interchangeable.
EvEvent& EvEvent::operator<<(long long value) {
    m_args.AddArgument(&value, 9);
    return *this;
}

EvEvent& EvEvent::operator<<(unsigned long value) {
    m_args.AddArgument(&value, 10);
    return *this;
}

EvEvent& EvEvent::operator<<(const char* text) {
    m_args.AddArgument(text, 11);
    return *this;
}

void EvEvent::raise(const char* severity, int messageId, long long jobId, int flags) {
    // The event is built before the arguments are cleared, so the next event raised through this
    // object starts empty.
    zk::log::Event event{severity, messageId, jobId, flags, m_args.arguments()};
    m_args.clear();
    DebugJob("EvEvent", jobId, "%s event 0x%08X with %zu argument(s)", severity, static_cast<unsigned>(messageId),
             event.args.size());
    zk::log::raiseEvent(event);
}

void EvEvent::CriticalEvent(int messageId, long long jobId, int flags) { raise("Critical", messageId, jobId, flags); }
void EvEvent::MajorEvent(int messageId, long long jobId, int flags) { raise("Major", messageId, jobId, flags); }
void EvEvent::MinorEvent(int messageId, long long jobId, int flags) { raise("Minor", messageId, jobId, flags); }
void EvEvent::InfoEvent(int messageId, long long jobId, int flags) { raise("Info", messageId, jobId, flags); }

int EvEvent::evPrintf(int messageId, char* buffer, int size, int) {
    if (!buffer || size <= 0) return -1;
    // A text that does not fit is cut and still returns 0.
    std::snprintf(buffer, static_cast<size_t>(size), "Event message [0x%08X]", static_cast<unsigned>(messageId));
    return 0;
}
