/*
 * Parses an INI file once into nested maps, which the lookups then search without reading the file
 * again; loading empties the maps first, so nothing of an earlier file survives a failed open.
 */
#include "platform/settings/INIFileReader.h"

#include <fstream>

namespace {

std::string trim(const std::string& text) {
    const char* blanks = " \t\r";
    size_t start = text.find_first_not_of(blanks);
    if (start == std::string::npos) return "";
    return text.substr(start, text.find_last_not_of(blanks) - start + 1);
}

}  // namespace

bool INIFileReader::setINIFileName(const std::string& path) {
    m_sections.clear();
    std::ifstream in(path);
    if (!in) return false;
    std::string line;
    std::map<std::string, std::string>* section = nullptr;
    while (std::getline(in, line)) {
        line = trim(line);
        if (line.empty() || line[0] == '#' || line[0] == ';') continue;
        if (line.front() == '[' && line.back() == ']') {
            // The lookup creates the section even when no key follows, so sectionExists finds it;
            // a repeated header continues the same section. Adding map entries does not move
            // existing ones, so the pointer stays valid.
            section = &m_sections[trim(line.substr(1, line.size() - 2))];
            continue;
        }
        size_t equals = line.find('=');
        // Keys before the first header are dropped. Only the first "=" splits, so "a = b=c" stores
        // "b=c" under "a".
        if (section && equals != std::string::npos)
            (*section)[trim(line.substr(0, equals))] = trim(line.substr(equals + 1));
    }
    return true;
}

bool INIFileReader::sectionExists(const std::string& section) const { return m_sections.count(section) != 0; }

std::string INIFileReader::getKeyValue(const std::string& key, const std::string& section) const {
    auto s = m_sections.find(section);
    if (s == m_sections.end()) return "";
    auto k = s->second.find(key);
    return k == s->second.end() ? "" : k->second;
}
