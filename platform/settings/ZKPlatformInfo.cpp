#include "platform/settings/ZKPlatformInfo.h"

#include <cerrno>
#include <cstdlib>

#include "platform/settings/Settings.h"

namespace {

// Parses a whole decimal (or 0x hexadecimal) number; negative texts wrap as the
// platform's registry does when a signed value is read as unsigned.
bool parseNumber(const std::string& text, unsigned long long& out) {
    if (text.empty()) return false;
    errno = 0;
    char* end = nullptr;
    if (text[0] == '-') {
        long long v = std::strtoll(text.c_str(), &end, 0);
        if (errno || *end) return false;
        out = static_cast<unsigned long long>(v);
        return true;
    }
    unsigned long long v = std::strtoull(text.c_str(), &end, 0);
    if (errno || *end) return false;
    out = v;
    return true;
}

}  // namespace

int ZKPlatformInfo::getNumber(const char* section, const char* key, unsigned long long* out) {
    auto text = zk::settings::get(section, key);
    unsigned long long value = 0;
    if (!text || !parseNumber(*text, value)) return 0;
    *out = value;
    return 1;
}

int ZKPlatformInfo::getNumber(const char* section, const char* key, unsigned long* out) {
    unsigned long long value = 0;
    int found = getNumber(section, key, &value);
    if (found) *out = static_cast<unsigned long>(value);
    return found;
}

int ZKPlatformInfo::getNumber(const char* section, const char* key, unsigned int* out) {
    unsigned long long value = 0;
    int found = getNumber(section, key, &value);
    if (found) *out = static_cast<unsigned int>(value & 0xFFFFFFFFu);
    return found;
}

int ZKPlatformInfo::getLongLong(const char* section, const char* key, long long* out) {
    unsigned long long value = 0;
    int found = getNumber(section, key, &value);
    if (found) *out = static_cast<long long>(value);
    return found;
}

int ZKPlatformInfo::setLongLong(const char* section, const char* key, long long value) {
    zk::settings::set(section, key, std::to_string(value));
    return 1;
}

int ZKPlatformInfo::getString(const char* section, const char* key, std::string& out) {
    auto text = zk::settings::get(section, key);
    if (!text) return 0;
    out = *text;
    return 1;
}
