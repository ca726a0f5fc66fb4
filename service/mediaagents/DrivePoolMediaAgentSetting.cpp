/*
 * Joins a settings read, a text test and a per-process cache: useDrivePoolMediaAgent calls
 * readSetting through the cache, and readSetting leaves the test to parseUseDrivePoolMA. A setting
 * that cannot be read counts as off.
 */
#include "service/mediaagents/DrivePoolMediaAgentSetting.h"

#include "platform/settings/Settings.h"
#include "platform/settings/ZKPlatformInfo.h"

namespace amhx::mediaagents {
namespace {
constexpr int kBufferSize = 16;

bool readSetting() {
    char buffer[kBufferSize] = "";
    int length = kBufferSize;
    ZKPlatformInfo info;
    if (!info.getString("EventManager", "sUseDrivePoolMA", buffer, &length)) return false;
    return parseUseDrivePoolMA(buffer);
}
}  // namespace

// Null and empty text are off, and so are "1" and "true": only the first letter counts.
bool parseUseDrivePoolMA(const char* text) { return text && (text[0] == 'y' || text[0] == 'Y'); }

bool useDrivePoolMediaAgent() {
    static zk::settings::OncePerProcess<bool> value;
    return value.get(readSetting);
}

}  // namespace amhx::mediaagents
