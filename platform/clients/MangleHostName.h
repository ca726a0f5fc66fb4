#pragma once
// The mangled host name of a client: the form in which a network address and
// its ports travel to the data movers, "<network host>*<host>*<port>*<port2>".
#include <string>

std::string MangleHostName(const char* networkHostName, const char* hostName, int port, int port2);
