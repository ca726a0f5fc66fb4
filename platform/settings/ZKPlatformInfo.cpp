/*
 * Offers C-style access to settings and host names, with results in the caller's variables and 1
 * or 0 as the return value. The narrower getNumber forms and the fallback of getLongLong go
 * through the 64-bit getNumber, which looks up the text and parses it. The host name functions
 * share copyName, which cuts a name to fit, whereas getString refuses a text that is too long.
 */
#include "platform/settings/ZKPlatformInfo.h"

#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "platform/clients/MangleHostName.h"
#include "platform/settings/MachineValues.h"
#include "platform/settings/SettingValue.h"
#include "platform/settings/Settings.h"

int ZKPlatformInfo::getNumber(const char* section, const char* key, unsigned long long* out) {
    if (!section || !key || !out) return 0;
    auto text = zk::settings::get(section, key);
    unsigned long long value = 0;
    if (!text || !zk::settings::parseNumber(*text, value)) return 0;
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
    // "4294967297" gives 1, and "-1" gives 4294967295.
    if (found) *out = static_cast<unsigned int>(value & 0xFFFFFFFFu);
    return found;
}

int ZKPlatformInfo::getLongLong(const char* section, const char* key, long long* out) {
    if (!section || !key || !out) return 0;
    // The shared value comes first, so a number stored by setLongLong hides the one in the
    // settings.
    if (auto shared = zk::settings::machine::read(section, key)) {
        *out = *shared;
        return 1;
    }
    unsigned long long value = 0;
    int found = getNumber(section, key, &value);
    // Brings a negative setting back from its two's complement: "-1" was parsed to all ones and
    // becomes -1 again.
    if (found) *out = static_cast<long long>(value);
    return found;
}

int ZKPlatformInfo::setLongLong(const char* section, const char* key, long long value) {
    if (!section || !key) return 0;
    return zk::settings::machine::write(section, key, value) ? 1 : 0;
}

int ZKPlatformInfo::getString(const char* section, const char* key, char* buffer, int* length) {
    if (!section || !key || !length) return 0;
    auto text = zk::settings::get(section, key);
    if (!text) return 0;
    // Counts the ending zero, which the length reported on success leaves out. For "abc" a null or
    // 3-byte buffer gets 0 with *length 4; a second call with 4 bytes copies the text and reports
    // 3.
    int needed = static_cast<int>(text->size()) + 1;
    if (!buffer || *length < needed) {
        *length = needed;
        return 0;
    }
    std::memcpy(buffer, text->c_str(), text->size() + 1);
    *length = needed - 1;
    return 1;
}

namespace {

int copyName(const std::string& name, char* buffer, int size) {
    if (buffer == nullptr || size <= 0) return 0;
    // Holds back one byte for the ending zero: "server" in a buffer of 4 becomes "ser".
    const size_t length = std::min(name.size(), static_cast<size_t>(size - 1));
    name.copy(buffer, length);
    buffer[length] = '\0';
    return 1;
}

std::string machineName() {
    // gethostname may leave a cut name without an ending zero; the zero-filled array and the byte
    // held back supply it.
    char name[256] = {};
    if (gethostname(name, sizeof name - 1) != 0) return std::string();
    return name;
}

}  // namespace

int ZKPlatformInfo::getPhysicalMachine(char* buffer, int size) {
    const std::string name = machineName();
    return name.empty() ? 0 : copyName(name, buffer, size);
}

int ZKPlatformInfo::findHubrixHostName(char* buffer, int size) {
    // The machine's name stands in only for an absent setting; a HOST_NAME that is present but
    // empty stays empty and gives 0.
    const std::string name = zk::settings::get("Platform", "HOST_NAME").value_or(machineName());
    return name.empty() ? 0 : copyName(name, buffer, size);
}

int ZKPlatformInfo::findHubrixHostNameMangled(char* buffer, int size) {
    char name[256] = "";
    // The name is cut to 255 bytes here, before mangling, and the mangled result is cut again to
    // the caller's size.
    if (!findHubrixHostName(name, sizeof name)) return 0;
    return copyName(MangleHostName(name, name, 0, 0), buffer, size);
}

int ZKPlatformInfo::getClientHostNameMangled(const char* mangled, std::string& host) {
    // A null pointer counts as empty text. host is assigned before the check, so it changes even
    // when the result is 0.
    host = HostOfMangledName(mangled ? mangled : "");
    return host.empty() ? 0 : 1;
}
