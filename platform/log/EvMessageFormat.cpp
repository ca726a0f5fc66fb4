// Message texts of the event catalogue that are formatted with arguments
// into other texts (the audit trail's details). Ours holds only those.
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/log/EvEvent.h"

namespace {

struct MessageText {
    int messageId;
    const char* text;
};

constexpr MessageText kTexts[] = {
    {0x5500059C, "Client: %1"},
    {0x5500059B, "Agent: %1, Backup Set: %2, Subclient: %3"},
};

std::string argumentText(const zk::log::EventArg& arg) {
    if (arg.kind == 11) return arg.bytes;
    uint64_t raw = 0;
    for (size_t i = 0; i < arg.bytes.size(); ++i)
        raw |= static_cast<uint64_t>(static_cast<unsigned char>(arg.bytes[i])) << (8 * i);
    if (arg.kind == 5) return std::to_string(static_cast<int32_t>(raw));
    return arg.kind == 10 ? std::to_string(raw) : std::to_string(static_cast<int64_t>(raw));
}

// The text with %n (1 to 9) replaced by the n-th argument ("" when missing).
std::string substituted(const char* text, const std::vector<zk::log::EventArg>& args) {
    std::string out;
    for (const char* p = text; *p; ++p) {
        if (p[0] == '%' && p[1] >= '1' && p[1] <= '9') {
            const size_t index = static_cast<size_t>(p[1] - '1');
            if (index < args.size()) out += argumentText(args[index]);
            ++p;
        } else {
            out += *p;
        }
    }
    return out;
}

}  // namespace

int EvEvent::formatMessage(int messageId, char* buffer, int size) {
    if (!buffer || size <= 0) return -1;
    const char* text = nullptr;
    for (const MessageText& known : kTexts)
        if (known.messageId == messageId) text = known.text;
    if (text)
        std::snprintf(buffer, static_cast<size_t>(size), "%s", substituted(text, m_args.arguments()).c_str());
    else
        evPrintf(messageId, buffer, size, 0);
    m_args.clear();
    return 0;
}
