/*
 * Loads one server connection from an INI-style text file in two passes. The first pass reads the
 * whole file and gathers the wanted section's entries in a map; the second checks each entry and
 * copies it into the caller's connection. The connection stays untouched while the file is parsed,
 * but a bad setting in the second pass can leave it partly filled, so it is usable only after a
 * true result.
 */
#include "keys/kmipclient/ConfigFile.h"

#include <fstream>
#include <map>

namespace kmip {

namespace {

// Drops carriage returns along with blanks, because getline removes only the line feed and a file
// with CRLF line ends would otherwise keep one at the end of each value.
std::string trimmed(const std::string& text) {
    const size_t begin = text.find_first_not_of(" \t\r");
    if (begin == std::string::npos) return "";
    return text.substr(begin, text.find_last_not_of(" \t\r") - begin + 1);
}

// The key = value lines of the section, in a map; false with a reason for a line that is neither.
bool sectionValues(std::istream& in, const std::string& section, std::map<std::string, std::string>& values,
                   bool& found, std::string& error) {
    bool inSection = false;
    int number = 0;
    for (std::string raw; std::getline(in, raw);) {
        ++number;
        const std::string line = trimmed(raw);
        if (line.empty() || line[0] == '#' || line[0] == ';') continue;
        if (line.front() == '[' && line.back() == ']') {
            // Blanks inside the brackets don't count: "[ main ]" selects section "main". A section
            // that appears twice is read both times into the same map.
            inSection = trimmed(line.substr(1, line.size() - 2)) == section;
            found = found || inSection;
            continue;
        }
        // The first equals sign splits the line, so "cert = a=b" gives the value "a=b". Lines of
        // other sections must have this form too, or the whole file is refused.
        const size_t equals = line.find('=');
        if (equals == std::string::npos) {
            error = "line " + std::to_string(number) + " is neither a [section] nor a key = value line";
            return false;
        }
        // A repeated key overwrites the earlier value, so the last one in the file wins.
        if (inSection) values[trimmed(line.substr(0, equals))] = trimmed(line.substr(equals + 1));
    }
    return true;
}

}  // namespace

bool readConfigSection(const std::string& path, const std::string& section, Connection& connection,
                       std::string& error) {
    std::ifstream in(path);
    if (!in) {
        error = "cannot read the configuration file [" + path + "]";
        return false;
    }
    std::map<std::string, std::string> values;
    bool found = false;
    if (!sectionValues(in, section, values, found, error)) {
        error = "[" + path + "]: " + error;
        return false;
    }
    if (!found) {
        error = "the configuration file [" + path + "] has no section [" + section + "]";
        return false;
    }
    const std::map<std::string, std::string*> texts = {{"hostname", &connection.hostname},
                                                       {"cert", &connection.cert},
                                                       {"key", &connection.key},
                                                       {"ca", &connection.ca}};
    // The map iterates in key order, so with several bad settings the error names the
    // alphabetically first one, not the first in the file.
    for (const auto& [key, value] : values) {
        long long number = 0;
        // A text setting with an empty value fails this test and both number tests, and so ends in
        // the error branch.
        if (const auto text = texts.find(key); text != texts.end() && !value.empty()) {
            *text->second = value;
        } else if (key == "port" && parseNumber(value, 1, 65535, number)) {
            connection.port = static_cast<int>(number);
        } else if (key == "timeout" && parseNumber(value, 1, 3600, number)) {
            connection.timeoutSeconds = static_cast<int>(number);
        } else {
            error = "section [" + section + "] of [" + path + "]: bad or unknown setting [" + key + "]";
            return false;
        }
    }
    // The timeout is not required here because Connection starts it at 30 seconds.
    if (connection.hostname.empty() || connection.port == 0 || connection.cert.empty() || connection.key.empty() ||
        connection.ca.empty()) {
        error = "section [" + section + "] of [" + path + "] needs hostname, port, cert, key and ca";
        return false;
    }
    return true;
}

}  // namespace kmip
