#pragma once
// The settings store behind ZKPlatformInfo and ZKGlobalParam: values by section
// and key, read from a plain file ("[Section]" lines, then "KEY=VALUE" lines).
// The file is named by the environment variable ARCHMGR_SETTINGS, else
// /etc/archmgr/archmgr.conf; a missing file is an empty store.
// Tests set values in memory with set() and start over with clear().
#include <atomic>
#include <cstdint>
#include <optional>
#include <string>

namespace zk::settings {

std::optional<std::string> get(const std::string& section, const std::string& key);
void set(const std::string& section, const std::string& key, const std::string& value);
void erase(const std::string& section, const std::string& key);
// Forgets every value (also the file's) and every once-per-process reading.
void clear();
// Reads the settings file again (replacing what was read before).
void reload();
// The path of the settings file.
std::string filePath();

// Values read once per process compare this generation with the one they read
// under; clear() and resetOnceValues() advance it so tests can read again.
uint64_t generation();
void resetOnceValues();

// A value read once per process (per generation): call get(reader).
template <class T>
class OncePerProcess {
public:
    template <class Reader>
    T get(Reader reader) {
        uint64_t now = generation();
        if (m_readAt.load(std::memory_order_acquire) != now) {
            T value = reader();
            m_value.store(value, std::memory_order_relaxed);
            m_readAt.store(now, std::memory_order_release);
            return value;
        }
        return m_value.load(std::memory_order_relaxed);
    }

private:
    std::atomic<T> m_value{};
    std::atomic<uint64_t> m_readAt{~uint64_t{0}};
};

}  // namespace zk::settings
