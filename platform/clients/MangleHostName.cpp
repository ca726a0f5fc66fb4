#include "platform/clients/MangleHostName.h"

std::string MangleHostName(const char* networkHostName, const char* hostName, int port, int port2) {
    return std::string(networkHostName ? networkHostName : "") + "*" + (hostName ? hostName : "") + "*" +
           std::to_string(port) + "*" + std::to_string(port2);
}
