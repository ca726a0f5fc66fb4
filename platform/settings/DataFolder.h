#pragma once
#include <string>

namespace zk::settings {

// The folder of the library's own files when no setting names one:
// $HOME/.local/share/archmgr, or /var/lib/archmgr without a home folder.
std::string dataFolder();

}  // namespace zk::settings
