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

// The same for a folder whose path others could otherwise change: walks the
// path from / (a relative one from the current folder), never through a link,
// making missing folders with mode 0700, and refuses a folder on the way that
// belongs to neither this user nor root, or that others may write to without
// its sticky bit (as /tmp has); in such a folder another user could rename
// the folder below and put a fresh one in its place.
int openOwnFolderOnSafePath(const std::string& path, mode_t refused, std::string& error);

}  // namespace zk::files
