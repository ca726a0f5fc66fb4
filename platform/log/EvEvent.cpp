#include "platform/log/EvEvent.h"

#include <cstdint>

namespace {

// Little-endian bytes of a number.
template <class T>
std::string littleEndian(T value) {
    std::string bytes;
    auto raw = static_cast<std::make_unsigned_t<T>>(value);
    for (size_t i = 0; i < sizeof(T); ++i) bytes.push_back(static_cast<char>((raw >> (8 * i)) & 0xFF));
    return bytes;
}

}  // namespace

EvEvent& EvEvent::operator<<(int value) {
    m_args.push_back({5, littleEndian<int32_t>(value)});
    return *this;
}

EvEvent& EvEvent::operator<<(unsigned long value) {
    m_args.push_back({10, littleEndian<uint64_t>(value)});
    return *this;
}

EvEvent& EvEvent::operator<<(long long value) {
    m_args.push_back({10, littleEndian<int64_t>(value)});
    return *this;
}

EvEvent& EvEvent::operator<<(const char* text) {
    m_args.push_back({11, text ? text : ""});
    return *this;
}

void EvEvent::raise(const char* severity, int messageId, long long jobId, int flags) {
    zk::log::Event event{severity, messageId, jobId, flags, std::move(m_args)};
    m_args.clear();
    DebugJob("EvEvent", jobId, "%s event 0x%08X with %zu argument(s)", severity, static_cast<unsigned>(messageId),
             event.args.size());
    zk::log::raiseEvent(event);
}

void EvEvent::CriticalEvent(int messageId, long long jobId, int flags) { raise("Critical", messageId, jobId, flags); }
void EvEvent::MajorEvent(int messageId, long long jobId, int flags) { raise("Major", messageId, jobId, flags); }
void EvEvent::MinorEvent(int messageId, long long jobId, int flags) { raise("Minor", messageId, jobId, flags); }
void EvEvent::InfoEvent(int messageId, long long jobId, int flags) { raise("Info", messageId, jobId, flags); }
