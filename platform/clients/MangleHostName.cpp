/*
 * Builds and takes apart mangled host names; null names become empty parts, so there are always
 * three "*". For "net*alpha*10*20" the stars at 3 and 9 give "alpha", and "net*alpha" gives
 * "alpha" too.
 */
#include "platform/clients/MangleHostName.h"

std::string MangleHostName(const char* networkHostName, const char* hostName, int port, int port2) {
    return std::string(networkHostName ? networkHostName : "") + "*" + (hostName ? hostName : "") + "*" +
           std::to_string(port) + "*" + std::to_string(port2);
}

std::string HostOfMangledName(const std::string& mangled) {
    const size_t first = mangled.find('*');
    if (first == std::string::npos) return mangled;
    const size_t second = mangled.find('*', first + 1);
    return mangled.substr(first + 1, second == std::string::npos ? std::string::npos : second - first - 1);
}
