#pragma once
// Reader of an INI file such as the AWS shared-credentials file: "[section]"
// lines, then "key = value" lines; blanks around names and values are
// dropped, lines starting with "#" or ";" are comments, and a later key of a
// section replaces an earlier one.
#include <map>
#include <string>

class INIFileReader {
public:
    // Reads the file; false when it cannot be read (the reader is then empty).
    bool setINIFileName(const std::string& path);
    bool sectionExists(const std::string& section) const;
    // The value, or "" when the section or key is missing.
    std::string getKeyValue(const std::string& key, const std::string& section) const;

private:
    std::map<std::string, std::map<std::string, std::string>> m_sections;
};
