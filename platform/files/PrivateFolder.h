#pragma once
// Folders that hold the library's own files (catalogue, keys, logs, lock
// files): made with mode 0700 whatever the umask, and used only when they are
// a real folder (not a link) of this process's user that others cannot
// change.
#include <sys/types.h>

#include <string>

namespace zk::files {

// Creates the folder and its missing parents with mode 0700; folders that
// exist are left as they are. false with error set when one cannot be made.
bool makePrivateFolders(const std::string& path, std::string& error);

// Opens the folder itself (never through a link) and checks it: it must
// belong to this process's user and have none of the mode bits in refused
// (077: private; 022: nobody else may write). The descriptor (the caller
// closes it), or -1 with error set.
int openOwnFolder(const std::string& path, mode_t refused, std::string& error);

}  // namespace zk::files
