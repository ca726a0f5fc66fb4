#pragma once
// The client tool's configuration file: "[section]" lines, each followed by
// "key = value" lines ('#' or ';' starts a comment line). A section names one
// KMIP server connection with the keys hostname, port, cert, key, ca and,
// optionally, timeout (seconds to connect and for each read or write).
#include <string>

#include "keys/kmipclient/ClientOptions.h"

namespace kmip {

// Fills connection from the section of the file; false with a reason when the
// file cannot be read, lacks the section or a key, or holds a bad value.
bool readConfigSection(const std::string& path, const std::string& section, Connection& connection,
                       std::string& error);

}  // namespace kmip
