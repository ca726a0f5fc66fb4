#pragma once
// The client tool's log: one line per step, appended to the log file (mode
// 0600) and, unless the tool runs stealthily, to standard error. Lines say
// what the tool did and with which key id; key material and pass-phrases
// never reach it.
#include <cstdio>
#include <string>

namespace kmip {

class ToolLog {
public:
    // An empty path logs to the file nowhere.
    ToolLog(const std::string& path, std::string section, bool stealth);
    ~ToolLog();
    ToolLog(const ToolLog&) = delete;
    ToolLog& operator=(const ToolLog&) = delete;

    void write(const std::string& text);

private:
    std::FILE* file = nullptr;
    std::string section;
    bool stealth;
};

}  // namespace kmip
