/*
 * Wraps the buffer-based lookup in a string; names beyond 255 bytes are cut.
 */
#include "platform/settings/ZKPI_Hubrix.h"

#include "platform/settings/ZKPlatformInfo.h"

std::string ZKPI_Hubrix::getHubrixHostName() const {
    char name[256] = "";
    return ZKPlatformInfo::findHubrixHostName(name, sizeof name) ? std::string(name) : std::string();
}
