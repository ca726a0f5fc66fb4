/*
 * Asks stat whether a path is a folder; any failure counts as no.
 */
#include "platform/files/FXFolder.h"

#include <sys/stat.h>

int FXFolder::DoesFolderExist(const std::string& path) {
    struct stat info {};
    return !path.empty() && ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode) ? 1 : 0;
}
