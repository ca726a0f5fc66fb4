/*
 * Keeps the settings in one process-wide map behind a mutex and fills it from the file on first
 * use. Reads return copies of the values. set, erase, clear and reload advance a change count, by
 * which KeptSetting knows that its copy is old. The separate generation moves only with clear,
 * reload and resetOnceValues, so set and erase leave once-per-process values as they are.
 */
#include "platform/settings/Settings.h"

#include "platform/settings/KeptSetting.h"

#include <cstdlib>
#include <fstream>
#include <map>
#include <mutex>

namespace zk::settings {
namespace {

struct Store {
    std::mutex lock;
    bool loaded = false;
    std::map<std::pair<std::string, std::string>, std::string> values;
    // Both counters start away from all ones, the mark that KeptSetting and OncePerProcess begin
    // with, so their first get fetches the value.
    std::atomic<uint64_t> generation{1};
    std::atomic<uint64_t> changes{0};
};

Store& store() {
    static Store s;
    return s;
}

std::string trim(const std::string& text) {
    size_t begin = text.find_first_not_of(" \t\r\n");
    if (begin == std::string::npos) return "";
    size_t end = text.find_last_not_of(" \t\r\n");
    return text.substr(begin, end - begin + 1);
}

// The caller must hold the lock. A file that cannot be opened leaves an empty store that still
// counts as loaded, so it is not tried again before a reload.
void loadLocked(Store& s) {
    s.values.clear();
    std::ifstream in(filePath());
    std::string line, section;
    while (std::getline(in, line)) {
        line = trim(line);
        if (line.empty() || line[0] == '#' || line[0] == ';') continue;
        if (line.front() == '[' && line.back() == ']') {
            section = trim(line.substr(1, line.size() - 2));
            continue;
        }
        size_t eq = line.find('=');
        if (eq == std::string::npos) continue;
        // Keys ahead of the first header go under the empty section name, and a later duplicate
        // replaces the earlier value.
        s.values[{section, trim(line.substr(0, eq))}] = trim(line.substr(eq + 1));
    }
    s.loaded = true;
}

void ensureLoaded(Store& s) {
    if (!s.loaded) loadLocked(s);
}

}  // namespace

std::string filePath() {
    const char* path = std::getenv("ARCHMGR_SETTINGS");
    return path && *path ? path : "/etc/archmgr/archmgr.conf";
}

std::optional<std::string> get(const std::string& section, const std::string& key) {
    Store& s = store();
    std::lock_guard<std::mutex> guard(s.lock);
    ensureLoaded(s);
    auto it = s.values.find({section, key});
    if (it == s.values.end()) return std::nullopt;
    return it->second;
}

void set(const std::string& section, const std::string& key, const std::string& value) {
    Store& s = store();
    std::lock_guard<std::mutex> guard(s.lock);
    // The file must be loaded before the change; otherwise the next get would load it and wipe out
    // the value just set.
    ensureLoaded(s);
    s.values[{section, key}] = value;
    // Advanced after the map has changed, so a reader that sees the new count and then calls get
    // does not find the old value.
    s.changes.fetch_add(1, std::memory_order_acq_rel);
}

void erase(const std::string& section, const std::string& key) {
    Store& s = store();
    std::lock_guard<std::mutex> guard(s.lock);
    ensureLoaded(s);
    s.values.erase({section, key});
    s.changes.fetch_add(1, std::memory_order_acq_rel);
}

void clear() {
    Store& s = store();
    {
        std::lock_guard<std::mutex> guard(s.lock);
        s.values.clear();
        // Marking the emptied store as loaded keeps the next get from bringing the file's values
        // back.
        s.loaded = true;
        s.changes.fetch_add(1, std::memory_order_acq_rel);
    }
    resetOnceValues();
}

void reload() {
    Store& s = store();
    {
        std::lock_guard<std::mutex> guard(s.lock);
        loadLocked(s);
        s.changes.fetch_add(1, std::memory_order_acq_rel);
    }
    // The generation moves after the new values are in place, so a once-per-process reader that
    // sees it reads from the reloaded store.
    resetOnceValues();
}

uint64_t changeCount() { return store().changes.load(std::memory_order_acquire); }

uint64_t generation() { return store().generation.load(std::memory_order_acquire); }

void resetOnceValues() { store().generation.fetch_add(1, std::memory_order_acq_rel); }

}  // namespace zk::settings
