#pragma once
// Settings read on hot paths (every lease of a connection, every log line):
// kept between calls and read again only after the settings changed.
#include <cstdint>
#include <optional>
#include <string>

#include "platform/settings/Settings.h"

namespace zk::settings {

// Advances on every set, erase, clear and reload: a reader that keeps a value
// between calls reads it again when the count has moved.
uint64_t changeCount();

// One setting read on a hot path: kept until the settings change. Not shared
// between threads: declare it thread_local.
class KeptSetting {
public:
    KeptSetting(const char* section, const char* key) : m_section(section), m_key(key) {}
    const std::optional<std::string>& get() {
        if (uint64_t changes = changeCount(); changes != m_readAt) {
            m_value = settings::get(m_section, m_key);
            m_readAt = changes;
        }
        return m_value;
    }

private:
    std::string m_section, m_key;
    uint64_t m_readAt = ~uint64_t{0};
    std::optional<std::string> m_value;
};

}  // namespace zk::settings
