#pragma once
// The mangled host name of a client: the form in which a network address and
// its ports travel to the data movers, "<network host>*<host>*<port>*<port2>".
#include <string>

std::string MangleHostName(const char* networkHostName, const char* hostName, int port, int port2);
// The host of a mangled name: its second part, or the whole text when it has
// no "*".
std::string HostOfMangledName(const std::string& mangled);
