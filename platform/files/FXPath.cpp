/*
 * Joins two path parts by the characters that meet: "a/" and "/b" give "a/b", as do "a" and "b".
 */
#include "platform/files/FXPath.h"

std::string FXPath::Append(const std::string& folder, const std::string& name) {
    if (folder.empty()) return name;
    if (name.empty()) return folder;
    const bool folderSlash = folder.back() == '/';
    const bool nameSlash = name.front() == '/';
    if (folderSlash && nameSlash) return folder + name.substr(1);
    if (folderSlash || nameSlash) return folder + name;
    return folder + "/" + name;
}
