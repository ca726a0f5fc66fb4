#pragma once
// A list of content entries (paths) of a subclient, to add or to remove.
#include <string>
#include <vector>

class BackupContent {
public:
    void addToContent(const std::string& path) { m_entries.push_back(path); }
    const std::vector<std::string>& entries() const { return m_entries; }

private:
    std::vector<std::string> m_entries;
};
