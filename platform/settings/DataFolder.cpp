/*
 * Builds the path from HOME, treating an empty HOME like an unset one.
 */
#include "platform/settings/DataFolder.h"

#include <cstdlib>

namespace zk::settings {

std::string dataFolder() {
    const char* home = std::getenv("HOME");
    if (home && *home) return std::string(home) + "/.local/share/archmgr";
    return "/var/lib/archmgr";
}

}  // namespace zk::settings
